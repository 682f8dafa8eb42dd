#pragma once
// What the rest of the client calls on the lobby controller (Global::uicenterMgr).
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/scenes/SceneParams.h"
#include "app/world/module/main_ui/TopWndInterface.h"

class MainUIData;
class LobbyBottomBar;
namespace engine {
class Node;
}

class UICenterManagerInterface {
public:
    virtual ~UICenterManagerInterface() = default;
    // The record the lobby scene hands over when it is entered, read once by the lobby screen.
    virtual void setData(SceneData data) = 0;
    // Opens the top and bottom bars, builds the lobby screen and starts the lobby's jobs.
    virtual void initUI() = 0;
    // The lobby scene's exit: hides both bars, stops the lobby's jobs and forgets the screen.
    virtual void doClean() = 0;
    // The top bar while it is open; none until the lobby builds one.
    virtual std::shared_ptr<TopWndInterface> m_topwnd() const { return nullptr; }
    // Adds status points to the player record through the lobby data; the tier may rise by one.
    virtual void modifyVip(int /*points*/) {}

    // The lobby screen's refresh, when the screen exists.
    virtual void refresh() {}
    // Enters machine `themeid` (message 31); the reply leads through the loading scene.
    virtual void send_user_enter_theme_c2s(int /*themeid*/) {}
    // Asks for the bonus readiness (message 61); the reply goes to the bottom bar.
    virtual void send_query_lottery_info_c2s(nlohmann::json /*record*/) {}
    // Wires a reward popup's share row: the panel flips the checkbox, the button shares (when ticked)
    // and then runs `callback`.
    virtual void addShareListener(const std::shared_ptr<engine::Node>& /*Panel*/,
                                  const std::shared_ptr<engine::Node>& /*Button*/,
                                  const std::shared_ptr<engine::Node>& /*CheckBox*/, int /*info_Id*/,
                                  const std::string& /*sharemsg*/, std::function<void()> /*callback*/) {}
    // The lobby data; null without a lobby controller's tables.
    virtual MainUIData* m_data() { return nullptr; }
    // The bottom bar while it is open.
    virtual std::shared_ptr<LobbyBottomBar> m_mainUIBottom() const { return nullptr; }
};
