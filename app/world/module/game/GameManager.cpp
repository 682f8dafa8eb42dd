/*
 * Runs the slot machine's windows, messages and frame job. Windows are opened by name: the window
 * manager calls back into the open and close functions registered here, which build a window
 * through the factory table or take it out of the scene. Requests leave through the packet object,
 * and its replies land in the recv_ handlers, which pass the outcome to the window concerned if it
 * is still held. Popups that end with a result report to the machine window, whose field therefore
 * decides whether anyone is told. The frame job starts with the first window that needs it and
 * runs until doClean.
 */
#include "app/world/module/game/GameManager.h"

#include <string>
#include <utility>

#include "app/Global.h"
#include "app/define/game_define.h"
#include "app/define/layer_define.h"
#include "app/define/wnd_define.h"
#include "app/network/NetworkDefine.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/SchedulerManager.h"
#include "app/world/manager/UIManager.h"
#include "app/world/module/game/GamePopups.h"
#include "app/world/module/game/MiniGameWindows.h"
#include "app/world/module/game/GameWnd.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "engine/base/log.h"

using nlohmann::json;

namespace {

// The windows the machine's teardown hides, in this order.
constexpr std::string_view kTeardownOrder[] = {
    WND_NAME::GAME_WND,           WND_NAME::CARDWIN_WND,      WND_NAME::TOP_WND,       WND_NAME::BIG_WIN_WND,
    WND_NAME::FREE_SPIN_WND,      WND_NAME::PAYTABLE_WND,     WND_NAME::LEVELUP_WND,   WND_NAME::MINIGAME_WND,
    WND_NAME::MINIGAME_START_WND, WND_NAME::MINIGAME_END_WND, WND_NAME::GAMELEAVE_WND,
};

// A 64-bit amount of a reply or request record, or nothing when absent or not in the wire form.
std::optional<int64::Int64> amountField(const json& record, const char* key) {
    // Only a JSON string is decoded, as hexadecimal. A plain number under the key counts as
    // absent, so callers leave the balance alone.
    auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return std::nullopt;
    return int64::i64_hexStringToi64(it->get<std::string>());
}

void logMissingWindow(std::string_view name) {
    engine::logWarning("GameManager: no " + std::string(name) + " window in this client, nothing opens");
}

// Takes the window out of its field and out of the scene.
template <class W>
void destroy(KeptWnd<W>& kept) {
    // The local pointer keeps the window alive once its field is emptied. Emptying the field first
    // means that whatever runs during the destruction already finds no window held, and a second
    // call does nothing.
    std::shared_ptr<W> wnd = kept.get();
    kept.forget();
    if (wnd) wnd->toDestory();
}

void openByName(std::string_view name, WndArgs args = {}) {
    // `args` is captured by reference and moved out, which relies on callMgr running the function
    // at most once and before it returns.
    callMgr(global().popwndMgr, "popwndMgr:open", [&](PopWindowManager& w) { w.open(name, std::move(args)); });
}

}  // namespace

GameWindowFactories& gameWindowFactories() {
    // Built on first use, so installers and openers share one table whatever the order of static
    // initialisation.
    static GameWindowFactories factories;
    return factories;
}

// `life_` is declared before `m_packet`, so the watch handed to the packet comes from a token that
// already exists.
GameManager::GameManager()
    : m_packet(std::make_unique<GamePacket>(*this, life_.watch())), m_data_(std::make_unique<GameData>()) {
    // Registration stores functions only. Each open looks its factory up in the table when it
    // runs, which is why the factories can be installed afterwards.
    registerWindows();
    GameWnd::install();
    game_popups::install();
    mini_game::install();
}

GameManager::~GameManager() = default;

void GameManager::registerWindows() {
    // `open` may return null when nothing could be shown; `close` must cope with a window that was
    // never opened, because the teardown hides every name in its list.
    struct Entry {
        std::string_view name;
        std::function<std::shared_ptr<BaseWnd>(const WndArgs&)> open;
        std::function<void(const WndArgs&)> close;
    };
    // A popup's close hands its result to the machine window only while that window exists.
    const Entry entries[] = {
        {WND_NAME::GAME_WND, [this](const WndArgs&) { return openGameWnd(); },
         [this](const WndArgs&) { destroy(m_wnd); }},
        {WND_NAME::BIG_WIN_WND, [this](const WndArgs& a) { return openBigWin(a); },
         [this](const WndArgs&) {
             // The result goes out before the popup is destroyed, and the local pointer keeps the
             // popup alive while its own callback runs. An empty name with an empty value means
             // closed without a result.
             auto wnd = m_bigwinwnd.get();
             if (wnd && wnd->callback && m_wnd.exists()) wnd->callback(std::nullopt, std::any());
             destroy(m_bigwinwnd);
         }},
        {WND_NAME::FREE_SPIN_WND, [this](const WndArgs& a) { return openFreeSpin(a); },
         [this](const WndArgs&) {
             // Same order as the big-win popup, but the popup's own name is passed, so the machine
             // window can tell that the free-spin total was closed.
             auto wnd = m_freespinwnd.get();
             if (wnd && wnd->callback && m_wnd.exists()) wnd->callback(WND_NAME::FREE_SPIN_WND, std::any());
             destroy(m_freespinwnd);
         }},
        {WND_NAME::PAYTABLE_WND, [this](const WndArgs&) { return openPaytable(); },
         [this](const WndArgs&) { destroy(m_paytablewnd); }},
        {WND_NAME::LEVELUP_WND, [this](const WndArgs& a) { return openLevelUp(a); },
         [this](const WndArgs&) {
             // Here the popup is destroyed first and the machine window told afterwards. `was` has
             // to be read beforehand, since the field is empty by then; without it, hiding a popup
             // that never opened would report a level-up.
             const bool was = m_levelupwnd.exists();
             destroy(m_levelupwnd);
             if (auto machine = m_wnd.get(); was && machine)
                 machine->eventCallback(WND_NAME::LEVELUP_WND, std::any(data ? data->level : 0));
         }},
        {WND_NAME::MINIGAME_WND, [this](const WndArgs& a) { return openMiniGame(a); },
         [this](const WndArgs&) { destroy(m_minigamewnd); }},
        {WND_NAME::MINIGAME_START_WND, [this](const WndArgs&) { return openMiniGameStart(); },
         [this](const WndArgs&) { destroy(m_minigamestartwnd); }},
        {WND_NAME::MINIGAME_END_WND, [this](const WndArgs& a) { return openMiniGameEnd(a); },
         [this](const WndArgs&) {
             // Follows the level-up order: remember, destroy, then report. The total comes from
             // the scene record, and 0 is handed over when there is none.
             const bool was = m_minigameendwnd.exists();
             destroy(m_minigameendwnd);
             if (auto machine = m_wnd.get(); was && machine)
                 machine->eventCallback(WND_NAME::MINIGAME_END_WND,
                                        std::any(data ? data->minigame_total : std::int64_t{0}));
         }},
        {WND_NAME::GAMELEAVE_WND, [this](const WndArgs&) { return openGameLeave(); },
         [this](const WndArgs&) { destroy(m_gameleavewnd); }},
    };
    callMgr(global().popwndMgr, "popwndMgr:registFunc", [&](PopWindowManager& w) {
        // Both functions capture `this`, so each is wrapped by the life token before the window
        // manager stores it.
        for (const Entry& entry : entries)
            w.registFunc(entry.name, {life_.guard(entry.open), life_.guard(entry.close)});
    });
}

// The field is filled only after the window has a parent layer. A failed placement thus leaves it
// empty, and the next open tries again from the start.
template <class W>
bool GameManager::place(KeptWnd<W>& kept, const std::shared_ptr<W>& wnd, int layer, std::string_view name) {
    // A factory may decline by returning null, as the big-win one does without an event record.
    if (!wnd) return false;
    auto parent = UIManager::getCurSceneLayer(layer);
    if (!parent) {
        engine::logWarning("GameManager: the current scene has no layer for " + std::string(name));
        return false;
    }
    parent->addChild(wnd);
    kept.keep(wnd);
    return true;
}

template <class W, class Factory, class... Args>
std::shared_ptr<W> GameManager::openKept(KeptWnd<W>& kept, const Factory& make, int layer, std::string_view name,
                                         Args&&... args) {
    // A window already up is returned as it stands: the new arguments are ignored and no second
    // copy is made.
    if (auto held = kept.get()) return held;
    if (!make) {
        logMissingWindow(name);
        return nullptr;
    }
    return place(kept, make(std::forward<Args>(args)...), layer, name) ? kept.get() : nullptr;
}

std::shared_ptr<BaseWnd> GameManager::openGameWnd() {
    auto wnd = openKept(m_wnd, gameWindowFactories().gameWnd, WND_LAYER, WND_NAME::GAME_WND);
    // Started only once the window is held; reopening is harmless because startJob returns when
    // the job runs.
    if (wnd) startJob();
    return wnd;
}

// The big-win and free-spin popups keep the result function of their first argument.
template <class W, class Factory>
std::shared_ptr<W> GameManager::openResultPopup(KeptWnd<W>& kept, const Factory& make, int layer, std::string_view name,
                                                const WndArgs& args) {
    // Must be read before openKept fills the field. It keeps a repeated open from replacing the
    // callback of a popup already on screen. The second argument is the record for the factory,
    // and an empty value stands in when it is missing.
    const bool fresh = !kept.exists();
    auto wnd = openKept(kept, make, layer, name, args.size() > 1 ? args[1] : std::any());
    if (wnd && fresh)
        if (auto* f = wndArg<WndResultFunc>(args, 0, name)) wnd->callback = *f;
    return wnd;
}

std::shared_ptr<BaseWnd> GameManager::openBigWin(const WndArgs& args) {
    auto wnd = openResultPopup(m_bigwinwnd, gameWindowFactories().bigWin, MSG_LAYER, WND_NAME::BIG_WIN_WND, args);
    // The count-up and the timed close both live in updateFrame, so the popup would stand still
    // without the job.
    if (wnd) startJob();
    return wnd;
}

std::shared_ptr<BaseWnd> GameManager::openFreeSpin(const WndArgs& args) {
    // No job is started here, because this popup has no per-frame work and waits for its button.
    return openResultPopup(m_freespinwnd, gameWindowFactories().freeSpin, WND_LAYER, WND_NAME::FREE_SPIN_WND, args);
}

std::shared_ptr<BaseWnd> GameManager::openPaytable() {
    return openKept(m_paytablewnd, gameWindowFactories().paytable, WND_LAYER, WND_NAME::PAYTABLE_WND);
}

std::shared_ptr<BaseWnd> GameManager::openLevelUp(const WndArgs& args) {
    const bool fresh = !m_levelupwnd.exists();
    // The level is the second argument; without it the player's current level is shown.
    const int* level = wndArg<int>(args, 1, WND_NAME::LEVELUP_WND);
    const int shown = level ? *level : global().role.lv;
    auto wnd = openKept(m_levelupwnd, gameWindowFactories().levelUp, MSG_LAYER, WND_NAME::LEVELUP_WND, shown);
    if (!wnd) return nullptr;
    // Stored only for a new popup, so the level reported on closing matches the one on screen. If
    // level 7 is showing and an open for 8 arrives, 7 stays.
    if (fresh && data) data->level = shown;
    startJob();
    return wnd;
}

std::shared_ptr<BaseWnd> GameManager::openMiniGame(const WndArgs& args) {
    // The check is skipped when the window is already held, since openKept then just returns it. A
    // new one needs the machine's id, so the 0 passed below never reaches a factory.
    if (!m_minigamewnd.exists() && (!data || !data->tag)) {
        engine::logWarning("GameManager: no machine entered, no bonus game opens");
        return nullptr;
    }
    const std::string* gameinfo = wndArg<std::string>(args, 0, WND_NAME::MINIGAME_WND);
    return openKept(m_minigamewnd, gameWindowFactories().miniGame, WND_LAYER, WND_NAME::MINIGAME_WND,
                    data && data->tag ? *data->tag : 0, gameinfo ? *gameinfo : std::string());
}

std::shared_ptr<BaseWnd> GameManager::openMiniGameStart() {
    return openKept(m_minigamestartwnd, gameWindowFactories().miniGameStart, WND_LAYER, WND_NAME::MINIGAME_START_WND);
}

std::shared_ptr<BaseWnd> GameManager::openMiniGameEnd(const WndArgs& args) {
    return openKept(m_minigameendwnd, gameWindowFactories().miniGameEnd, WND_LAYER, WND_NAME::MINIGAME_END_WND,
                    args.empty() ? std::any() : args[0]);
}

std::shared_ptr<BaseWnd> GameManager::openGameLeave() {
    return openKept(m_gameleavewnd, gameWindowFactories().gameLeave, MSG_LAYER, WND_NAME::GAMELEAVE_WND);
}

void GameManager::startJob() {
    // Several windows ask for the job; this check keeps it to one running instance.
    if (m_schedulerHandle.started()) return;
    m_schedulerHandle.start([this](float dt, std::int64_t now) { onUpdate(dt, now); });
    callMgr(global().schedulerMgr, "schedulerMgr:start", [](SchedulerManager& s) { s.start(); });
}

void GameManager::onUpdate(float, std::int64_t currenttime) {
    // Each field is read again at its turn, because an update may close windows: a popup whose
    // time is up hides itself from inside updateFrame. The local pointer keeps it alive until that
    // call returns.
    if (auto wnd = m_wnd.get()) wnd->updateFrame(currenttime);
    if (auto wnd = m_bigwinwnd.get()) wnd->updateFrame(currenttime);
    if (auto wnd = m_levelupwnd.get()) wnd->updateFrame(currenttime);
}

void GameManager::startEnterGame() {
    openByName(WND_NAME::TOP_WND, {std::string("game")});
    openByName(WND_NAME::GAME_WND);
}

void GameManager::doClean() {
    // The machine window heads the order. Once its field is empty, the popups closed after it find
    // nobody to report to, so no result can set the machine going again during teardown. The job
    // is stopped last.
    callMgr(global().popwndMgr, "popwndMgr:hide", [](PopWindowManager& w) {
        for (std::string_view name : kTeardownOrder) w.hide(name);
    });
    m_schedulerHandle.stop();
}

// With the field empty, popups closing later report nothing, and hiding the name afterwards finds
// no window to destroy. The job keeps running until doClean.
void GameManager::_closeWnd() { destroy(m_wnd); }

void GameManager::refresh() {
    callMgr(global().uicenterMgr, "uicenterMgr:m_topwnd", [](UICenterManagerInterface& lobby) {
        if (auto top = lobby.m_topwnd()) top->refresh();
    });
}

void GameManager::hideSpinAutoBtn() {
    if (auto wnd = m_wnd.get()) wnd->hideSpinAutoBtn();
}

// ---- senders ----

void GameManager::send_user_theme_spin_c2s(json record) {
    // A record without `isfree` counts as paid. The bet has to be read before the record is moved
    // into the packet.
    if (record.value("isfree", FREE_SPIN_NOT) != FREE_SPIN) {
        if (auto bet = amountField(record, "gold")) pendingDebit_ = *bet;
    }
    m_packet->send_user_theme_spin_c2s(std::move(record), true, global().NetworkDefine.PATH_GAME);
}

void GameManager::send_query_mini_game_info_c2s(json record) {
    // The id is stored before sending. A missing or non-integer `gameid` clears the field, so the
    // id of an earlier bonus game does not linger.
    if (data) {
        auto id = record.find("gameid");
        data->minigameid =
            id != record.end() && id->is_number_integer() ? std::optional<int>(id->get<int>()) : std::nullopt;
    }
    m_packet->send_query_mini_game_info_c2s(std::move(record), true, global().NetworkDefine.PATH_GAME);
}

void GameManager::send_play_mini_game_c2s(json record) {
    m_packet->send_play_mini_game_c2s(std::move(record), true, global().NetworkDefine.PATH_GAME);
}

void GameManager::send_notify_user_win_c2s(json record) {
    m_packet->send_notify_user_win_c2s(std::move(record), true, global().NetworkDefine.PATH_GAME);
}

void GameManager::send_notify(const int64::Int64& winCurr, int type) {
    send_notify_user_win_c2s({{"name", global().role.name},
                              {"type", type},
                              {"gold", int64::i64_toString(winCurr)},
                              {"themeid", data && data->tag ? *data->tag : 0}});
}

// ---- replies ----

void GameManager::recv_user_theme_spin_success_s2c(const json& msg) {
    engine::logInfo("GameManager: spin result " + msg.dump());
    // Dropped before the window is told, so a new spin sent from within onSuccess can store its
    // own bet without losing it here.
    pendingDebit_.reset();
    if (auto wnd = m_wnd.get()) {
        wnd->onSuccess(msg);
        return;
    }
    // The player has left the machine; the server has paid the spin all the same, so the balance and
    // the experience take it in unseen. Free spins and a bonus game come back with the machine state.
    auto reward = msg.find("rewardinfo");
    // Without a reward object nothing is credited; inside it, gold and experience are taken
    // independently, each only if readable.
    if (reward == msg.end() || !reward->is_object()) return;
    Role& role = global().role;
    if (auto gold = amountField(*reward, "gold")) role.gold = int64::i64_add(role.gold, *gold);
    if (auto exp = amountField(*reward, "exp")) role.exp = int64::i64_add(role.exp, *exp);
    engine::logInfo("GameManager: a spin result after the machine was left is credited unseen");
}

void GameManager::recv_user_theme_spin_failed_s2c(const json& msg) {
    engine::logWarning("GameManager: spin refused " + msg.dump());
    // Runs before onFail, so the window sees the restored balance, and also when the machine has
    // been left. With 1000 coins and a bet of 200 the window had shown 800, and adding 200 gives
    // 1000 again. Clearing the bet stops a second refusal from paying it back twice; a refused
    // free spin stored none.
    if (pendingDebit_) {
        // The window took the total bet off the balance before sending; the server took nothing.
        Role& role = global().role;
        role.gold = int64::i64_add(role.gold, *pendingDebit_);
        pendingDebit_.reset();
    }
    if (auto wnd = m_wnd.get()) wnd->onFail(msg);
}

void GameManager::recv_query_mini_game_info_success_s2c(const json& msg) {
    if (!m_wnd.exists()) {
        // A late reply for a machine the player left: the bonus game stays pending on the server and
        // comes back with the machine's next entry.
        engine::logWarning("GameManager: a bonus game arrived without a machine window; nothing opens");
        return;
    }
    auto info = msg.find("gameinfo");
    const std::string gameinfo = info != msg.end() && info->is_string() ? info->get<std::string>() : std::string();
    openByName(WND_NAME::MINIGAME_WND, {gameinfo});
    // openByName returns nothing, so success is read from the field that the registered open
    // function fills. If no bonus window came up, the machine window must get control back or it
    // would keep waiting.
    if (m_minigamewnd.exists())
        openByName(WND_NAME::MINIGAME_START_WND);
    else
        handBack();
}

void GameManager::recv_query_mini_game_info_failed_s2c(const json& msg) {
    engine::logWarning("GameManager: bonus game query refused " + msg.dump());
    handBack();
}

void GameManager::recv_play_mini_game_success_s2c(const json&) {
    if (auto wnd = m_minigamewnd.get()) wnd->onSuccess();
}

void GameManager::recv_play_mini_game_failed_s2c(const json& msg) {
    engine::logWarning("GameManager: bonus game choice refused " + msg.dump());
    // Closing the bonus window tells the machine window nothing, so control is handed back
    // separately, even when that window is already gone.
    if (auto wnd = m_minigamewnd.get()) wnd->onCloseWnd();
    handBack();
}

void GameManager::handBack() {
    // Passes the same empty pair as a closed big-win popup; after the machine has been left this
    // does nothing.
    if (auto wnd = m_wnd.get()) wnd->eventCallback(std::nullopt, std::any());
}
