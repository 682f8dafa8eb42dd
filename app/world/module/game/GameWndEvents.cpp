// The machine window's result events: what a finished spin queues, what a taken event opens, and how
// each popup's hand-back is applied.
#include <limits>

#include "app/Global.h"
#include "app/define/game_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/string_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/CollectCard/CollectCardManagerInterface.h"
#include "app/world/module/game/GameEvents.h"
#include "app/world/module/game/GameManager.h"
#include "app/world/module/game/GameWnd.h"
#include "app/world/module/game/WheelCell.h"
#include "app/world/module/main_ui/MainUIData.h"
#include "app/world/module/main_ui/TopWndInterface.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "engine/actions/instant_actions.h"
#include "engine/actions/interval_actions.h"
#include "engine/base/log.h"

using nlohmann::json;

namespace game_events {

// Amounts below zero become 0, so a bad reply can never take coins away through here. The value is
// split into a high and a low 32-bit half: 4294967301 gives high 1 and low 5.
int64::Int64 fromInt(std::int64_t value) {
    const auto u = static_cast<std::uint64_t>(value < 0 ? 0 : value);
    return int64::i64_ax(static_cast<std::int64_t>(u >> 32), static_cast<std::uint32_t>(u & 0xffffffffu));
}

// The pointer form of any_cast matches the exact type and yields null instead of throwing, so each
// accepted type needs its own test. An empty value or a type not tested here, such as a double,
// counts as 0.
int64::Int64 amountOf(const std::any& value) {
    if (const auto* a = std::any_cast<int64::Int64>(&value)) return *a;
    if (const auto* n = std::any_cast<std::int64_t>(&value)) return fromInt(*n);
    if (const auto* n = std::any_cast<int>(&value)) return fromInt(*n);
    return int64::i64(0);
}

// An int64 outside the int range is not cut down: it falls through to the last test and ends as no
// value. An empty optional inside the value also comes back as no value, so callers need a single
// check.
std::optional<int> wholeOf(const std::any& value) {
    if (const auto* n = std::any_cast<int>(&value)) return *n;
    if (const auto* n = std::any_cast<std::int64_t>(&value))
        if (*n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max()) return static_cast<int>(*n);
    if (const auto* n = std::any_cast<std::optional<int>>(&value)) return *n;
    return std::nullopt;
}

// Negative factors are refused before multiplying. Overflow is tested after each step, so a x b
// must fit even when c is 0. Example: 2, 3 and 4 give 6, then 24.
std::optional<std::int64_t> product(std::int64_t a, std::int64_t b, std::int64_t c) {
    if (a < 0 || b < 0 || c < 0) return std::nullopt;
    std::int64_t ab = 0, abc = 0;
    if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc)) return std::nullopt;
    return abc;
}

}  // namespace game_events

namespace {

// The empty pointer is the fallback handed to callMgr, so callers test the result before using it.
std::shared_ptr<TopWndInterface> machineTopBar() {
    return callMgr(
        global().uicenterMgr, "uicenterMgr:m_topwnd", [](UICenterManagerInterface& m) { return m.m_topwnd(); },
        std::shared_ptr<TopWndInterface>());
}

// Whole levels' reward: (level - 1) x 100 coins.
int64::Int64 levelReward(int level) { return game_events::fromInt((static_cast<std::int64_t>(level) - 1) * 100); }

// The loop stops here whatever the experience table says, so a broken table cannot hold the frame.
constexpr int kMaxLevelsPerSpin = 1000;

}  // namespace

// A win equal to a threshold already counts. The zero bet is excluded because its threshold is 0
// and any win would reach it. Both thresholds come from totalBet, and the mega one is looked at
// only once the big one is met. It reads winCurr, so callers must set that first.
void GameWnd::judgeBigWin() {
    const int64::Int64 big = int64::i64_by(totalBet, BIG_WIN_TIMES);
    if (int64::i64_lt(winCurr, big) || int64::i64_eq(totalBet, int64::i64(0))) return;
    const int64::Int64 mega = int64::i64_by(totalBet, MEGA_WIN_TIMES);
    fireEvent(false, int64::i64_ge(winCurr, mega) ? game_events::MEGA_WIN : game_events::BIG_WIN, winCurr);
}

// The match is on the exact unlock level, and the first open row wins: at most one theme event is
// queued per call. Without lobby data nothing is queued.
void GameWnd::openNewTheme(int level) {
    const MainUIData* lobby = callMgr(
        global().uicenterMgr, "uicenterMgr:m_data", [](UICenterManagerInterface& m) { return m.m_data(); },
        static_cast<MainUIData*>(nullptr));
    if (!lobby) return;
    for (const ThemeRecord& row : lobby->m_ConfigDataInfo) {
        if (row.unlock_lv == level && row.opening == 1) {
            fireEvent(true, game_events::OPEN_THEME, row.themeID);
            return;
        }
    }
}

// Runs the checks for a finished spin in a fixed order: end of free spins, level-ups, bonus game,
// cards, big win. The free-spin totals travel inside the event, while the members themselves are
// cleared later, in the FREE_SPIN_WND branch of eventCallback.
void GameWnd::checkSpecialIcons() {
    if (isFreeSpin && numFreeSpin == 0)
        fireEvent(false, game_events::FREE_SPIN_END, FreeSpinTotal{freeCoins, freeCounts});
    queueLevelUps();
    if (gameid != 0) fireEvent(false, game_events::MINI_GAME, gameid);
    if (!cardids.empty()) fireEvent(false, game_events::WIN_CARDS, cardids);
    judgeBigWin();
}

// Each pass turns full hundreds of process into levels, credits the reward and queues the popup,
// then works out process again for the new level. The reward goes to role.gold here, before the
// popup opens, so the popup's hand-back must not add it again. Reaching level 5 credits 400.
void GameWnd::queueLevelUps() {
    GameManager* mgr = manager();
    Role& role = global().role;
    for (int guard = 0; process / 100 >= 1; ++guard) {
        // The missing manager is tested here, ahead of its first use below. Setting process to 0
        // drops the leftover progress, so the next call does not start in the same loop.
        if (guard == kMaxLevelsPerSpin || !mgr) {
            engine::logWarning("GameWnd: the level-up loop stops at level " + std::to_string(role.lv));
            process = 0;
            break;
        }
        winDynamics = int64::i64_toInt(winCurr) + 1;  // the win is shown at once, not counted up
        updateCredits();
        // The level has to rise first: the maximum bet, the reward, the next threshold and both
        // events below are read for the new level.
        role.lv += process / 100;
        max_bet = mgr->m_data().getMaxBet();
        role.gold = int64::i64_add(role.gold, levelReward(role.lv));
        // When the experience already reaches the new level's threshold, process is set to exactly
        // 100, which makes the loop run once more for one further level. Otherwise the bar is set
        // from getDelta().
        const int64::Int64 high = game_events::fromInt(static_cast<std::int64_t>(mgr->m_data().getRoleExp(role.lv)));
        if (int64::i64_le(high, role.exp))
            process = 100;
        else
            setExpProcess(getDelta());
        fireEvent(true, game_events::LEVEL_UP, role.lv);
        openNewTheme(role.lv);
    }
}

// opened turns true only if the lambda ran and the manager confirms the window. In any other case
// the hand-back is made at once, because no popup exists that could make it and eventState would
// stay set.
void GameWnd::openEventWnd(std::string_view name, WndArgs args) {
    bool opened = false;
    callMgr(global().popwndMgr, "popwndMgr:open", [&](PopWindowManager& w) {
        w.open(name, std::move(args));
        opened = w.isOpen(name);
    });
    if (opened) return;
    engine::logWarning("GameWnd: the " + std::string(name) + " window did not open; the machine goes on");
    // An empty name matches no branch of eventCallback, so nothing is credited and just the
    // closing steps run.
    eventCallback(std::nullopt, std::any());
}

// Opens the popup that belongs to the event and gives it the callback through which eventCallback
// learns of its end. Each path has to lead to that callback sooner or later, or the machine stays
// in its event state.
void GameWnd::processEvent(const Event& e) {
    WndResultFunc back = life_.guard(
        [this](std::optional<std::string_view> name, const std::any& value) { eventCallback(name, value); });
    if (e.name == game_events::BIG_WIN || e.name == game_events::MEGA_WIN) {
        // Big and mega wins share one window, so the whole event is passed and its name tells them
        // apart. The other popups get just the parameters.
        openEventWnd(WND_NAME::BIG_WIN_WND, {back, std::any(e)});
    } else if (e.name == game_events::FREE_SPIN_END) {
        openEventWnd(WND_NAME::FREE_SPIN_WND, {back, e.params});
    } else if (e.name == game_events::WIN_CARDS) {
        openEventWnd(WND_NAME::CARDWIN_WND, {back, e.params, handle()});
    } else if (e.name == game_events::LEVEL_UP) {
        openEventWnd(WND_NAME::LEVELUP_WND, {back, e.params});
    } else if (e.name == game_events::OPEN_THEME) {
        // The lobby controller keeps a plain callback and calls it with nothing when the popup closes.
        std::function<void()> unlocked = [back] { back(WND_NAME::UNLOCKNEWTHEME, std::any()); };
        openEventWnd(WND_NAME::UNLOCKNEWTHEME, {unlocked, e.params});
    } else if (e.name == game_events::MINI_GAME) {
        // No popup opens and no hand-back is made here: the bonus game is asked from the server,
        // and the event ends when its windows report back.
        askBonusGame();
    } else {
        engine::logWarning("GameWnd: an event named " + e.name + " opens nothing");
        eventCallback(std::nullopt, std::any());
    }
}

// Marks the bonus cells on machines up to 1004, then asks for the bonus game after a delay.
// Columns and rows count from 1, and a cell outside the wheels or the three rows is skipped.
void GameWnd::askBonusGame() {
    if (themeid <= 1004) {
        for (const std::vector<int>& cells : bonus) {
            for (int index : cells) {
                const int c = game_util::getColumn(index, config.column);
                const int row = game_util::getLinePos(index, config.column);
                if (c >= 1 && c <= static_cast<int>(wheels.size()) && row >= 1 && row <= 3)
                    wheels[static_cast<std::size_t>(c - 1)]->setAnim(row, "bonus");
            }
        }
    }
    // The timer is an action of this window: leaving the machine within the delay sends nothing, and
    // the bonus game stays pending for the machine's next entry.
    runAction(engine::Sequence::create(
        {engine::DelayTime::create(game_events::kBonusQueryDelay), engine::CallFunc::create(life_.guard([this] {
             // gameid is read when the timer fires, not when it is set.
             if (GameManager* mgr = manager()) mgr->send_query_mini_game_info_c2s({{"gameid", gameid}});
         }))}));
}

// Applies what a closed popup hands back, chosen by the window's name. All paths end in PAYOUT
// with eventState cleared, except a collect reward that arrives while the machine is busy.
void GameWnd::eventCallback(std::optional<std::string_view> name, const std::any& value) {
    Role& role = global().role;
    if (name == WND_NAME::FREE_SPIN_WND) {
        isFreeSpin = false;
        // The top bar needs the old numFreeSpin, so this call comes before the reset below.
        if (auto top = machineTopBar()) top->modifyFreeSpin(numFreeSpin, false);
        hideSpinAutoBtn();
        numFreeSpin = 0;
        freeCoins = int64::i64(0);
        freeCounts = 0;
        setButtonStatus(true);
    } else if (name == WND_NAME::MINIGAME_END_WND) {
        const int64::Int64 total = game_events::amountOf(value);
        winDynamics = 0.0;
        winCurr = total;
        // Clearing the id keeps checkSpecialIcons from queueing the same bonus game after the next
        // spin.
        gameid = 0;
        role.gold = int64::i64_add(role.gold, total);
        if (numAutoSpin > 200) OnStopButtonClick();
        // A bonus won during free spins also joins their running total; outside them the total is
        // reset.
        freeCoins = freeCounts > 0 ? int64::i64_add(freeCoins, total) : int64::i64(0);
        judgeBigWin();
    } else if (name == WND_NAME::LEVELUP_WND) {
        // Several level-ups can be queued by one spin, so the level handed back decides the reward
        // shown; the role's current level is just the fallback.
        const int level = game_events::wholeOf(value).value_or(role.lv);
        winDynamics = 0.0;
        computeExp();
        if (auto top = machineTopBar()) top->updateLvExp(process);
        winLevel = levelReward(level);
    } else if (name == WND_NAME::CARDWIN_WND) {
        // The claim is answered later. The machine moves on without waiting, and the reward comes
        // back through COLLECTFINISH_WND.
        if (auto set = game_events::wholeOf(value)) claimCardSet(*set);
    } else if (name == WND_NAME::COLLECTFINISH_WND) {
        // Not an event of the queue: it may close while a spin runs or another popup is open, and then
        // only credits.
        const int64::Int64 reward = game_events::amountOf(value);
        role.gold = int64::i64_add(role.gold, reward);
        const bool busy = gameState == GameState::SPINNING || gameState == GameState::STOPPING || eventState;
        if (busy) {
            if (auto top = machineTopBar()) top->SetCredits(std::nullopt);
            // Leaving here keeps the running spin's state and the other popup's eventState
            // untouched.
            return;
        }
        winDynamics = 0.0;
        winCurr = reward;
    }
    setGameState(GameState::PAYOUT);
    eventState = false;
}

// Asks the server for a card set's reward and opens the collect popup with the answer. The set's
// row is copied, since the reply arrives after this call has returned; an unknown set gives a null
// row.
void GameWnd::claimCardSet(int set) {
    callMgr(global().cardMgr, "cardMgr:send_collect_card_group_reward_c2s", [&](CollectCardManagerInterface& cards) {
        const json* row = cards.cardData() ? cards.cardData()->getGroupInfoByGroupID(set) : nullptr;
        const json setRow = row ? *row : json();
        // The card manager hands the reply here only while this window stands; otherwise it credits the
        // reward itself.
        cards.send_collect_card_group_reward_c2s(set, handle(), life_.guard([this, setRow](const json& reply) {
            auto gold = reply.is_object() ? reply.find("gold") : reply.end();
            // A reply without gold opens nothing and is not logged; a fractional or negative
            // amount is logged below. Zero passes.
            if (!reply.is_object() || gold == reply.end() || gold->is_null()) return;
            const auto n = game_util::wholeNumber(*gold);
            if (!n || *n < 0) {
                engine::logWarning("GameWnd: a set claim's gold " + gold->dump() + " is not an amount");
                return;
            }
            WndResultFunc back = life_.guard(
                [this](std::optional<std::string_view> name, const std::any& v) { eventCallback(name, v); });
            callMgr(global().popwndMgr, "popwndMgr:open", [&](PopWindowManager& w) {
                // The gold is not credited here but in eventCallback, from the amount the popup
                // hands back.
                w.open(WND_NAME::COLLECTFINISH_WND, {back, static_cast<std::int64_t>(*n), setRow, handle()});
            });
        }));
    });
}
