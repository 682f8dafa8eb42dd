#pragma once
// The language the client runs in (Global::lanMgr): the saved choice, or else the system language,
// and the two-letter codes of the language ids.
#include <optional>
#include <string>
#include <string_view>

#include "app/world/base/BaseManager.h"

class LanguageManager : public BaseManager {
public:
    // Chooses the current language: the saved "INT_LANGUAGE", or the system language when none is saved.
    LanguageManager();

    // The language id of a system language code ("ko" and so on); LANGUAGE_EN for any other.
    static int convertSystemLan2MorvelLan(std::string_view systemLanguage);
    int lan() const { return m_curLanguage; }
    // Makes `id` current and saves it; the current id changes nothing.
    void setLan(int id);
    // Called after a change of language.
    virtual void switchLanHook() {}
    // The code of a language, the current one when none is given; "en" for an id without a code.
    std::string getLanStr(std::optional<int> id = std::nullopt) const;

private:
    int m_curLanguage;
};
