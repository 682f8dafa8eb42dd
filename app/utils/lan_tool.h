#pragma once
// The text lookups (Global::lan_tool): the text for a key, which is the key itself, and the
// per-language field of a data row. Creating it loads the localisation table for the current language.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/data/DataTable.h"

class LanTool {
public:
    // Loads the localisation table in the language of Global::lanMgr ("en" without one).
    LanTool();

    // The key itself; further arguments are accepted and ignored.
    template <class... Args>
    std::string getStr(std::string_view key, const Args&...) const {
        return std::string(key);
    }
    // The row's member named field + "_language_" + the language's code (the current language when
    // none is given); null when the row has no such member.
    nlohmann::json str(const nlohmann::json& row, std::string_view field, std::optional<int> lan = std::nullopt) const;
    // An empty hook.
    template <class... Args>
    void format(std::string_view, const Args&...) const {}

    const DataTable& localization() const { return localization_; }

private:
    DataTable localization_;
};
