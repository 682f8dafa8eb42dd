#pragma once
// The lobby controller (Global::uicenterMgr): owns the lobby data and the lobby's messages, registers
// the ten lobby windows, builds the lobby when its scene is entered and tears it down when it is left,
// runs the two lobby jobs (1000 ms: lobby screen, unlock popup, bottom bar; 20 ms: the top bar) in the
// lobby and in a machine, and wires the share row of the reward popups.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/bridge/FacebookHelper.h"
#include "app/world/base/BaseManager.h"
#include "app/world/base/KeptWnd.h"
#include "app/world/base/WndArgs.h"
#include "app/world/manager/LifeToken.h"
#include "app/world/manager/RunJob.h"
#include "app/world/module/main_ui/LobbyWindows.h"
#include "app/world/module/main_ui/MainUIData.h"
#include "app/world/module/main_ui/MainUIPacket.h"
#include "app/world/module/main_ui/TopWnd.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"

class UICenterManager : public BaseManager, public UICenterManagerInterface {
public:
    static constexpr double kScreenJobMs = 1000;
    static constexpr double kTopBarJobMs = 20;

    // Loads the lobby tables, registers the lobby's replies and windows, and picks the social bridge
    // by the platform name.
    UICenterManager();
    ~UICenterManager() override;

    // ---- UICenterManagerInterface ----
    void setData(SceneData sceneData) override { data = std::move(sceneData); }
    void initUI() override;
    void doClean() override;
    std::shared_ptr<TopWndInterface> m_topwnd() const override;
    void refresh() override;
    void send_user_enter_theme_c2s(int themeid) override;
    void send_query_lottery_info_c2s(nlohmann::json record) override;
    void addShareListener(const std::shared_ptr<engine::Node>& Panel, const std::shared_ptr<engine::Node>& Button,
                          const std::shared_ptr<engine::Node>& CheckBox, int info_Id, const std::string& sharemsg,
                          std::function<void()> callback) override;
    MainUIData* m_data() override { return &data_; }
    // Status points through the lobby data (the purchase road's credit).
    void modifyVip(int points) override { data_.modifyVip(points); }
    std::shared_ptr<LobbyBottomBar> m_mainUIBottom() const override;

    // Posts a share through the social bridge; nothing without one.
    void Card_share(const std::string& actionType, const std::string& title, const std::string& img,
                    const std::string& desc);
    // The bridge's answer: "0" failed, anything else posted; only logged.
    void facebook_share_callback(const std::string& cbStr);

    // ---- replies ----
    void recv_user_enter_theme_success_s2c(const nlohmann::json& msg);
    void recv_user_enter_theme_failed_s2c(const nlohmann::json& msg);
    void recv_user_theme_unlock_success_s2c(const nlohmann::json& msg);
    void recv_user_theme_unlock_failed_s2c(const nlohmann::json& msg);
    void recv_query_lottery_info_success_s2c(const nlohmann::json& msg);
    void recv_query_lottery_info_failed_s2c(const nlohmann::json& msg);
    void recv_notify_user_msg_s2c(const nlohmann::json& msg);

    // ---- the lobby jobs ----
    void onUpdate(float frameSeconds, std::int64_t nowMs);
    void onUpdate_gold(float frameSeconds, std::int64_t nowMs);
    bool jobsRunning() const { return m_schedulerHandle.started(); }

    // ---- state ----
    std::shared_ptr<TopWnd> topBar() const { return m_topwnd_.get(); }
    std::shared_ptr<LobbyScreen> lobbyScreen() const { return m_mainUI.get(); }
    std::shared_ptr<UnlockPopup> unlockPopup() const { return m_unlockwnd.get(); }
    const SceneData& sceneData() const { return data; }
    std::optional<int> curEnterID;

private:
    // Without a lobby screen, what it would do when built: the coins and the level bar on the top
    // bar, and the start of the notice banner.
    void startWithoutScreen();
    void showPlayerOnTopBar();
    void _startTimer();
    void _stopTimer();
    void registerWindows();
    // The lobby screen's and the unlock popup's factories, unless something else installed its own.
    static void installLobbyWindows();
    std::shared_ptr<BaseWnd> openTop(const WndArgs& args);
    void closeTop();
    std::shared_ptr<BaseWnd> openBottom();
    std::shared_ptr<BaseWnd> openUnlock(const WndArgs& args);
    void closeUnlock();

    mutable KeptWnd<LobbyScreen> m_mainUI;
    mutable KeptWnd<TopWnd> m_topwnd_;
    mutable KeptWnd<LobbyBottomBar> m_mainUIBottom_;
    RunJob m_schedulerHandle;
    SceneData data;
    MainUIData data_;
    mutable KeptWnd<UnlockPopup> m_unlockwnd;
    bool devWindowOpened_ = false;  // the developer switch acts at the first lobby arrival only
    // The plain lobby windows (tutorial, coming soon, settings, sign-out, first-login bonus, status,
    // up-down) by name.
    std::map<std::string, KeptWnd<BaseWnd>, std::less<>> m_plainwnds;
    RunJob m_schedulerHandle_gold;
    LifeToken life_;
    std::unique_ptr<MainUIPacket> m_packet;
    std::shared_ptr<bridge::FacebookHelperInterface> facebook_;
};
