#pragma once
// The slot machine's controller: the machine tables, the machine messages, the machine window and its
// eight popups (opened and closed only by name through the window manager), the scene record of the
// machine being played and the frame job that drives the window and the two timed popups.
#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/utils/int64.h"
#include "app/world/base/BaseManager.h"
#include "app/world/base/KeptWnd.h"
#include "app/world/base/WndArgs.h"
#include "app/world/manager/LifeToken.h"
#include "app/world/manager/RunJob.h"
#include "app/world/module/game/GameData.h"
#include "app/world/module/game/GameManagerInterface.h"
#include "app/world/module/game/GamePacket.h"
#include "app/world/module/game/GameWindows.h"

class GameManager : public BaseManager, public GameManagerInterface {
public:
    // Registers the eight reply handlers, reads the tables and registers the nine windows; installs the
    // machine window's factory unless one is installed.
    GameManager();
    ~GameManager() override;

    // ---- GameManagerInterface ----
    // Keeps the machine's scene record; its race record goes into the game data too.
    void setData(SceneParams params) override {
        if (m_data_) m_data_->tournamentinfo = params.tournamentinfo;
        data = std::move(params);
    }
    void startEnterGame() override;
    void doClean() override;
    void _closeWnd() override;
    void refresh() override;
    bool hasGameWnd() const override { return m_wnd.exists(); }
    std::optional<int> machineId() const override { return data ? data->tag : std::nullopt; }
    void hideSpinAutoBtn() override;
    const GameData& m_data() const override { return *m_data_; }

    // ---- senders, all with the lock flag and the game endpoint ----
    // 34. A paid spin's total bet (`gold` with `isfree` 0) is remembered until its reply.
    void send_user_theme_spin_c2s(nlohmann::json record);
    // 46; keeps record.gameid in data.minigameid first.
    void send_query_mini_game_info_c2s(nlohmann::json record);
    // 49.
    void send_play_mini_game_c2s(nlohmann::json record);
    // 120 and the big-win report built on it: nothing calls them.
    void send_notify_user_win_c2s(nlohmann::json record);
    void send_notify(const int64::Int64& winCurr, int type);

    // ---- reply handlers ----
    void recv_user_theme_spin_success_s2c(const nlohmann::json& msg);
    void recv_user_theme_spin_failed_s2c(const nlohmann::json& msg);
    void recv_query_mini_game_info_success_s2c(const nlohmann::json& msg);
    void recv_query_mini_game_info_failed_s2c(const nlohmann::json& msg);
    void recv_play_mini_game_success_s2c(const nlohmann::json& msg);
    void recv_play_mini_game_failed_s2c(const nlohmann::json& msg);
    void recv_notify_user_win_success_s2c(const nlohmann::json&) {}
    void recv_notify_user_win_failed_s2c(const nlohmann::json&) {}

    // The frame job: the machine window, then the big-win popup, then the level-up popup.
    void onUpdate(float duration, std::int64_t currenttime);

    // ---- state ----
    std::shared_ptr<GameWndBase> gameWnd() { return m_wnd.get(); }
    std::shared_ptr<MiniGameWndBase> miniGameWnd() { return m_minigamewnd.get(); }
    bool jobRunning() const { return m_schedulerHandle.started(); }
    int jobHandle() const { return m_schedulerHandle.handle(); }
    // The total bet of the paid spin awaiting its reply.
    const std::optional<int64::Int64>& pendingDebit() const { return pendingDebit_; }

    // The scene record of the machine entered last.
    std::optional<SceneParams> data;
    // Shared by every machine window and set by each one's construction: the line step (10 on
    // machines of 50 lines or more, else 1) and the machine's wild, scatter and bonus ids.
    int LINE_DELTA = 1;
    SpecialSymbols symbolIds;

private:
    void registerWindows();
    // Hands control back to the machine window like a popup closed without a result.
    void handBack();
    // Starts the frame job unless it runs.
    void startJob();
    // Keeps a new window in `kept` on `layer` of the current scene; false (logged) when there is none.
    template <class W>
    bool place(KeptWnd<W>& kept, const std::shared_ptr<W>& wnd, int layer, std::string_view name);
    // The window held in `kept`, else one made by `make(args...)` and placed; none (logged) when this
    // client has no factory for it.
    template <class W, class Factory, class... Args>
    std::shared_ptr<W> openKept(KeptWnd<W>& kept, const Factory& make, int layer, std::string_view name,
                                Args&&... args);
    template <class W, class Factory>
    std::shared_ptr<W> openResultPopup(KeptWnd<W>& kept, const Factory& make, int layer, std::string_view name,
                                       const WndArgs& args);

    std::shared_ptr<BaseWnd> openGameWnd();
    std::shared_ptr<BaseWnd> openBigWin(const WndArgs& args);
    std::shared_ptr<BaseWnd> openFreeSpin(const WndArgs& args);
    std::shared_ptr<BaseWnd> openPaytable();
    std::shared_ptr<BaseWnd> openLevelUp(const WndArgs& args);
    std::shared_ptr<BaseWnd> openMiniGame(const WndArgs& args);
    std::shared_ptr<BaseWnd> openMiniGameStart();
    std::shared_ptr<BaseWnd> openMiniGameEnd(const WndArgs& args);
    std::shared_ptr<BaseWnd> openGameLeave();

    LifeToken life_;
    std::unique_ptr<GamePacket> m_packet;
    std::unique_ptr<GameData> m_data_;
    KeptWnd<GameWndBase> m_wnd;
    KeptWnd<FramePopupWnd> m_bigwinwnd;
    KeptWnd<BaseWnd> m_freespinwnd;
    KeptWnd<BaseWnd> m_paytablewnd;
    KeptWnd<FramePopupWnd> m_levelupwnd;
    KeptWnd<MiniGameWndBase> m_minigamewnd;
    KeptWnd<BaseWnd> m_minigamestartwnd;
    KeptWnd<BaseWnd> m_minigameendwnd;
    KeptWnd<BaseWnd> m_gameleavewnd;
    RunJob m_schedulerHandle;
    std::optional<int64::Int64> pendingDebit_;
};
