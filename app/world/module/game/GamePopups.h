#pragma once
// The machine's result popups (big and mega win, free-spin total, level-up) and the leave popup. Each
// dims the screen, centres its layout, swallows every touch and closes by its own window name; the
// machine controller's close function hands the result back to the machine window.
#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/utils/int64.h"
#include "app/world/module/game/GameWindows.h"

namespace game_popups {
// The dim layer (alpha 205) and the layout centred on the screen, kept in wnd.csb; false (logged) when
// the layout is missing.
bool buildPopup(BaseWnd& wnd, const char* layout, std::string_view who);
// A control of the popup's layout by name, or null.
engine::NodePtr control(const BaseWnd& wnd, std::string_view name);
// The widget `name` calls `action` when a touch ends on it (the popup is kept alive meanwhile).
void onRelease(BaseWnd& wnd, std::string_view name, std::function<void()> action);
// Hides the window name through the window manager.
void hideByName(std::string_view name);
// Wires the share row (Panel_share, CheckBox_share, the confirm button) through the lobby, with the
// share template's text filled with the user name and `values`; the confirm closes through `close`.
void wireShare(BaseWnd& wnd, std::string_view button, int templateId, std::vector<std::string> values,
               std::function<void()> close);
// The special bonus of a level: 100 + 30 x X x (1 + X) / 2 with X = floor((level - 1) / 5).
std::int64_t specialBonus(int level);
// The status points of a level-up: ceil(level / 30).
int statusPoints(int level);
// The machine name of the current machine, else of the first machine row.
std::string machineName();
// Installs the four popups' and the paytable's factories where none is installed.
void install();
}  // namespace game_popups

class BigWinWnd : public FramePopupWnd {
public:
    static constexpr const char* kLayout = "ui/Game/game_big_win.csb";
    static constexpr double TIME_STAY = 3.5;

    // `name` "big-win" or "mega-win"; `win` the amount to count up to.
    BigWinWnd(std::string name, const int64::Int64& win);
    void init() override;
    void updateFrame(std::int64_t now) override;
    void onCloseWnd();
    // A touch's end closes the popup only once isActionFinished is set (nothing sets it).
    void addTouchEvent(TouchEndCallback callback = {}) override;
    void updatePayout(const int64::Int64& step);

    std::string eventName;
    int64::Int64 gold_aim, gold_per_frame, last_gold;
    double start_time = 0;
    std::optional<std::int64_t> lastTime;
    bool isActionFinished = false;
    engine::NodePtr Node_space;

private:
    void showCount();
    bool closed_ = false;
};

class FreeSpinWnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/Game/game_free_end.csb";
    FreeSpinWnd(const int64::Int64& coins, int counts);
    void init() override;
    void eventCallback();
    void onCloseWnd();

    int64::Int64 free_coins;
    int free_counts = 0;
};

class LevelUpWnd : public FramePopupWnd {
public:
    static constexpr const char* kLayout = "ui/Game/level_up.csb";
    static constexpr double TIME_STAY = 4.0;
    static constexpr double kShowAfter = 0.8;

    explicit LevelUpWnd(int level);
    void init() override;
    void updateFrame(std::int64_t now) override;
    void showAction();
    void addTouchEvent(TouchEndCallback callback = {}) override;
    void eventCallback();
    void onCloseWnd();

    int level = 0;
    double start_time = 0;
    std::optional<std::int64_t> lastTime;
    bool isActionFinished = false;
    engine::NodePtr panel;

private:
    bool closed_ = false;
};

class GameLeaveWnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/Game/game_leave.csb";
    void init() override;
    void onCloseWnd();
};
