#pragma once
// The tournament manager (Global::raceMgr): the tournament table, the tournament messages, and the two
// windows it owns, the tournament lobby and the win popup, ticked once a second by one job that starts
// with the first window and stays for the life of the manager. Only one window is ticked per run, the
// lobby first. Every close of either window refreshes the lobby, whether a window was open or not.
#include <cstdint>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/world/base/BaseManager.h"
#include "app/world/base/KeptWnd.h"
#include "app/world/base/WndArgs.h"
#include "app/world/manager/LifeToken.h"
#include "app/world/manager/RunJob.h"
#include "app/world/module/tournament/RaceData.h"
#include "app/world/module/tournament/RaceManagerInterface.h"
#include "app/world/module/tournament/RacePacket.h"

class BaseWnd;
class RaceLobbyWnd;
class RaceWinWnd;
class RaceMoreWnd;

class RaceManager : public BaseManager, public RaceManagerInterface {
public:
    static constexpr double kJobMs = 1000;

    // Reads the table, registers the six replies and the three windows' open and close functions.
    RaceManager();
    ~RaceManager() override;

    const RaceData& m_data() const { return data_; }

    // The tournament lobby on the current scene's window layer, made once; the job starts with it.
    std::shared_ptr<BaseWnd> _openRaceLobbyWnd(const WndArgs& args = {});
    // Destroys the open lobby, then refreshes the lobby screen.
    void _closeRaceLobbyWnd(const WndArgs& args = {});
    std::shared_ptr<BaseWnd> _openRaceWinWnd(const WndArgs& args = {});
    void _closeRaceWinWnd(const WndArgs& args = {});
    // The details popup; the first argument, when a number, is the machine's bottom-bar height.
    std::shared_ptr<BaseWnd> _openRaceMoreWnd(const WndArgs& args = {});
    void _closeRaceMoreWnd(const WndArgs& args = {});

    // The once-a-second job: the lobby's tick, else the win popup's.
    void onUpdate(float duration, std::int64_t now);

    // Sends 101 (an empty record, locked, game endpoint); false when it was dropped.
    bool send_query_tournament_info_c2s();
    void recv_query_tournament_info_success_s2c(const nlohmann::json& msg);
    void recv_query_tournament_info_failed_s2c(const nlohmann::json& msg);
    // The four replies no window uses yet: logged.
    void recv_notify_tournament_info_s2c(const nlohmann::json& msg);
    void recv_notify_tournament_prize_info_s2c(const nlohmann::json& msg);
    void recv_query_tournament_prize_info_success_s2c(const nlohmann::json& msg);
    void recv_query_tournament_prize_info_failed_s2c(const nlohmann::json& msg);

    // The top bar's lobby button in tournament mode.
    void closeRaceLobby() override;

    // ---- state, read by tests and the top bar ----
    std::shared_ptr<RaceLobbyWnd> m_racelobbywnd() { return lobby_.get(); }
    std::shared_ptr<RaceWinWnd> m_racewinwnd() { return win_.get(); }
    std::shared_ptr<RaceMoreWnd> raceMoreWnd() { return more_.get(); }
    bool jobRunning() const { return job_.started(); }

private:
    void startJob();

    LifeToken life_;
    RaceData data_;
    std::unique_ptr<RacePacket> m_packet;
    KeptWnd<RaceLobbyWnd> lobby_;
    KeptWnd<RaceWinWnd> win_;
    KeptWnd<RaceMoreWnd> more_;
    RunJob job_;
};
