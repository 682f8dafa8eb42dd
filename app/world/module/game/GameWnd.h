#pragma once
// The machine window: the reels, the bottom bar with its bet, line, Max Bet, paytable, Spin and Stop
// controls and the autospin panel, the spin cycle and its state machine, the handling of the spin
// result with the level bar, the result event queue, and the resume of a free-spin run or bonus game
// left unfinished. It is driven by the machine controller's frame job (updateFrame with the time in
// milliseconds), so every timer runs on the clock the job hands in.
//
// The payline drawings, the win frames and their display cycles, the stop anticipation, what a
// finished spin queues and what a taken event opens are members that the win presentation, the
// anticipation and the result popups fill in; here they do nothing.
#include <any>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/utils/int64.h"
#include "app/world/manager/LifeToken.h"
#include "app/world/module/game/GameData.h"
#include "app/world/module/game/GameWindows.h"
#include "app/world/module/game/game_util.h"
#include "engine/skeleton/skeleton_data.h"

class GameManager;
class WheelCell;
namespace engine::ui {
class Button;
class Text;
class Widget;
}  // namespace engine::ui

class GameWnd : public GameWndBase {
public:
    static constexpr const char* kLayout = "ui/Game/game_theme.csb";
    static constexpr const char* kBottomLayout = "ui/Game/game_bottom.csb";
    static constexpr const char* kCommonSheet = "ui/csdResources/game_common/game_common.plist";
    static constexpr std::int64_t kLongPressMs = 700;
    static constexpr float kSwipeUnits = 3;
    static constexpr double kWildDelay = 1.0;
    static constexpr double STOP_TIME = 0.5;
    static constexpr double STOP_LONG_TIME = 1.2;
    static constexpr int kUntilBonus = 2147483647;

    // The window of the machine the controller entered last, or none (logged) when its payline table
    // is missing or fails its check: the player then goes back to the lobby.
    static std::shared_ptr<GameWndBase> create();
    // Installs create() as the controller's machine-window factory unless one is installed.
    static void install();

    explicit GameWnd(std::vector<PaylineRecord> lines);
    void init() override;
    void onExit() override;

    // ---- GameWndBase ----
    void updateFrame(std::int64_t now) override;
    void onSuccess(const nlohmann::json& msg) override;
    void onFail(const nlohmann::json& msg) override;
    void eventCallback(std::optional<std::string_view> name, const std::any& value) override;
    void hideSpinAutoBtn() override;

    // ---- the spin cycle ----
    void setGameState(std::string_view state);
    void pauseGame();
    // The Spin button was pressed (touch began).
    void OnSpinClick();
    // A request to spin, with an autospin count or none.
    void OnSpinButtonClick(std::optional<int> times = std::nullopt);
    // One spin, free or paid, or the sale window for want of coins.
    void startSpin();
    void OnStopButtonClick();
    void stopSpin();
    void onSpinComplete();
    void setButtonStatus(bool status);

    // ---- the spin result and the level bar ----
    int64::Int64 getDelta() const;
    int setExpProcess(const int64::Int64& delta);
    int computeExp();
    void onSpinExp();
    // The balance on the top bar at once, and winCurr on the win text.
    void updateCredits();
    void initData();

    // ---- bets, lines and the autospin panel ----
    int getMaxLine() const;
    void showSpinAutoBtn();
    void maxBet();
    void toggleCoins(int delta);
    void togglePaylines(bool isNum, int delta);
    void updateBet();
    void openPaytable();
    // Leaves the machine for the lobby through the loading scene.
    void onCloseWnd();
    void modifyDataByLast();
    // The saved bet position, brought within 1 to the smaller of max_bet and the ladder's length (and
    // saved when that changed it).
    int betPosition();
    // The ladder's bet at the saved position (0 with an empty ladder).
    std::int64_t lineBet();

    // ---- the payout state (the win counter, the mode and its timing) ----
    void createNumbers();
    void updatePayout(double deltaTime);
    bool automaticMode() const;

    // ---- the event queue ----
    struct Event {
        std::string name;
        std::any params;
    };
    void fireEvent(bool order, std::string name, std::any params);
    // Queues "mega-win" (20 times the total bet or more) or "big-win" (5 times or more) for winCurr.
    void judgeBigWin();
    // Queues "open-theme" at the head for the first opening machine that unlocks at `level`.
    void openNewTheme(int level);

    // ---- filled in by the win presentation, the anticipation and the result popups ----
    virtual void addAnimation(int reel, double interval);
    virtual void removeAllAni();
    virtual void checkSpecialIcons();
    virtual void processEvent(const Event& e);
    virtual void createPayoutLines();
    virtual void createWinRect();
    virtual void showWinLinesLooped();
    virtual void showScatterLooped();
    void hideAllLines();

    // ---- paylines and win presentation ----
    // Where the reel area begins inside the reel background: game_map's x minus game_bg's.
    float mapSpace() const;
    // Fills `vertexs` with payline position `i`'s vertices from its line button.
    void initLineByBtn(int i, std::vector<engine::Vec2>& vertexs);
    // The cell animations of a win's cells (machines up to 1004): "score1" to "score5", "wild", "bonus".
    void playSymbolAnimations(const std::vector<int>& cells);
    // Plays `name` on every cell of `cells` that lies in the grid.
    void playCellAnimation(const std::vector<int>& cells, const std::string& name);
    std::vector<std::vector<engine::Vec2>> rectlines;  // per payline: its 7 vertices

    // ---- stop anticipation ----
    bool isSpcial(int index, int num) const;
    void sctAnimation(int index);
    void bonusAnimation(int index, int num);
    void loopAnimation(int index);
    void removesctAni();
    void removebonusAni();
    // A looping effect (kind 1 scatter, 2 bonus) on reel `index` in "Wheel_1".
    engine::NodePtr makeEffect(int index, int kind);
    // Runs `drop` 0.6 s later as an action of the window.
    void afterDrop(std::function<void()> drop);
    std::vector<engine::NodePtr> sct, bos;  // the running scatter and bonus effects
    int sctcount = 0, bonuscount = 0, timecount = 0;
    std::array<engine::SkeletonDataPtr, 2> effectData;  // scatter, bonus: loaded with the first effect
    bool effectsLoaded = false;

    // ---- fields ----
    int themeid = 0;
    std::vector<PaylineRecord> config_line;
    RowColumn config;
    std::vector<BetRecord> config_bet;
    int lines = 0;
    int max_bet = 1;
    int64::Int64 totalBet;
    int numFreeSpin = 0;
    int freeCounts = 0;
    int64::Int64 freeCoins;
    int gameid = 0;
    int BIG_WIN_TIMES = 5;
    int MEGA_WIN_TIMES = 20;
    double stop_time = STOP_TIME;
    int64::Int64 winCurr;
    std::optional<double> winDynamics;
    int64::Int64 winLevel;
    bool eventState = false;
    std::deque<Event> events;  // the head is the front
    // Per reel column, its three symbol ids from the top row down; 0 where no result named the cell.
    std::vector<std::array<int, 3>> result;

    std::string_view gameState;
    int numAutoSpin = 0;
    bool isUnit = false;
    bool isFreeSpin = false;
    nlohmann::json rewardinfo;  // null when the last result had none
    std::vector<int> cardids;
    std::vector<int> winLine_ids;
    std::vector<std::vector<int>> winIndex, scatter, bonus;
    struct Replacement {
        int index = 0;
        int symbolid = 0;
    };
    std::vector<Replacement> replaces;
    double replaceTimer = 0;
    bool getResultFromRemote = false;
    double spinTimer = 0;
    double stopSpinTimer = 0;
    int stopSpinCount = 1;
    bool lastReelOrdered = false;
    double winLineTimer = 0;
    double autoSpinTimer = 0;
    std::optional<std::int64_t> lastTime;
    bool pressAutoSpin = false;
    std::optional<std::int64_t> time1;
    bool isEndClick = false;
    int process = 0;
    int current = 0;
    static inline int scattertime = 0;

    // ---- nodes ----
    engine::NodePtr csb, bottom;
    engine::NodePtr game_bg, game_map, wheelEffects;
    std::vector<engine::NodePtr> Buttons;
    std::vector<std::shared_ptr<WheelCell>> wheels;
    std::vector<engine::NodePtr> payoutLines, rect_all;
    std::shared_ptr<engine::ui::Button> Button_Spin, Button_Stop, Button_MaxBet, Button_PayTable;
    std::shared_ptr<engine::ui::Button> Button_addLine, Button_subLine, Button_addbet, Button_subbet;
    std::shared_ptr<engine::ui::Text> Text_autospin, Text_wins, Text_lines, Text_bets, Text_totalbets;
    engine::NodePtr Image_stop, Panel_spin, Panel_spin_border;
    float bottomBarHeight = 0;
    engine::Vec2 stopPicture;  // where the Stop picture sits without the counter

private:
    GameManager* manager() const;
    void buildMachine();
    void buildSideFrames();
    void buildBottomBar();
    void attachControls();
    void buildReels();
    void attachSwipe();
    void stopSequence(double dt);
    void stepSpinning(double dt);
    void applyReplacements();
    void takeResultGrid(const nlohmann::json& msg);
    void takeWins(const nlohmann::json& msg);
    void takeReward(const nlohmann::json& msg);
    void takeReplacements(const nlohmann::json& msg);
    // Stop button shown and enabled (bright) or disabled (dimmed); the counter and picture follow.
    void showStopButton(bool shown, bool enabled);
    void showAutoSpinCounter();
    void showSpinButton(bool shown, bool enabled);
    void showTotals();
    // A cell index of a reply, or none (logged) when it is not a whole number inside the grid.
    std::optional<int> cellIndex(const nlohmann::json& value, const char* what) const;
    void holdForBonusGame();
    // The level-up loop of a finished spin: rewards, max bet and bar for each level gained.
    void queueLevelUps();
    // The bonus symbols' animation, then the bonus query 2 s later while this window lives.
    void askBonusGame();
    // Opens an event's window; a window that does not open hands back at once (logged).
    void openEventWnd(std::string_view name, WndArgs args);
    // Claims a completed card set; its reward popup opens when the reply carries the coins.
    void claimCardSet(int set);

    LifeToken life_;
    float swipeBegan_ = 0, swipeLast_ = 0;
};
