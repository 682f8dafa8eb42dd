#pragma once
// The activity manager (Global::activityMgr): the two server-drawn bonuses, the daily wheel (game id
// 1001) and the treasure machine (1002) with its result popup and help. It registers the four bonus
// windows, ticks one open bonus window per frame (the wheel, else the machine, else the popup), sends
// the play request 64 and hands its answer to the window that asked.
//
// One play is outstanding at a time (the request is locked): the manager remembers its game id, so a
// refusal (65) or an answer it cannot read reaches that window, which ends the play without a prize.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/world/base/BaseManager.h"
#include "app/world/base/KeptWnd.h"
#include "app/world/base/WndArgs.h"
#include "app/world/manager/LifeToken.h"
#include "app/world/manager/RunJob.h"
#include "app/world/module/activity/ActivityPacket.h"

class BaseWnd;
class ActivityDailyWnd;
class ActivityTreasureWnd;
class ActivityIntroWnd;
class ActivityShareWnd;

class ActivityManager : public BaseManager {
public:
    // Makes the packet (registering 65 and 66) and registers the four windows.
    ActivityManager();
    ~ActivityManager() override;

    // Sends 64 (locked, game endpoint) with the record's `gameid` and `params`. True when it was queued:
    // the answer then goes to the window of that game id. False when it was dropped.
    bool send_play_lottery_c2s(nlohmann::json record);
    void recv_play_lottery_success_s2c(const nlohmann::json& msg);
    void recv_play_lottery_failed_s2c(const nlohmann::json& msg);
    // The per-frame job: ticks the first open of the wheel, the machine and the result popup.
    void onUpdate(float duration, std::int64_t now);

    // ---- the windows' open and close functions (called by the window manager) ----
    std::shared_ptr<BaseWnd> _openActivityWnd(const WndArgs& args);
    void _closeActivityWnd(const WndArgs& args);
    std::shared_ptr<BaseWnd> _openTreasureWnd(const WndArgs& args);
    void _closeTreasureWnd(const WndArgs& args);
    std::shared_ptr<BaseWnd> _openIntroWnd(const WndArgs& args);
    void _closeIntroWnd(const WndArgs& args);
    // The first argument is the prize the popup shows (a whole number).
    std::shared_ptr<BaseWnd> _openShareWnd(const WndArgs& args);
    void _closeShareWnd(const WndArgs& args);

    // ---- state, read by tests ----
    std::shared_ptr<ActivityDailyWnd> dailyWnd() { return m_dailyWnd.get(); }
    std::shared_ptr<ActivityTreasureWnd> treasureWnd() { return m_treasureWnd.get(); }
    std::shared_ptr<ActivityIntroWnd> introWnd() { return m_introWnd.get(); }
    std::shared_ptr<ActivityShareWnd> shareWnd() { return m_shareWnd.get(); }
    // The game id of the play waiting for its answer.
    std::optional<int> pendingGame() const { return m_pendingGame; }
    bool jobRunning() const { return m_job.started(); }

private:
    void startJob();
    // The kept window, else the one `make` builds on MSG_LAYER; the per-frame job starts with it.
    template <class W, class Make>
    std::shared_ptr<W> openTicked(KeptWnd<W>& slot, std::string_view name, Make&& make);
    // Ends the outstanding play's window as refused, with the reason in the log.
    void refusePending(const std::string& why);

    LifeToken life_;
    std::unique_ptr<ActivityPacket> m_packet;
    KeptWnd<ActivityDailyWnd> m_dailyWnd;
    KeptWnd<ActivityTreasureWnd> m_treasureWnd;
    KeptWnd<ActivityIntroWnd> m_introWnd;
    KeptWnd<ActivityShareWnd> m_shareWnd;
    RunJob m_job;
    std::optional<int> m_pendingGame;
};
