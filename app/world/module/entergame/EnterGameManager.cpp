/*
 * Drives the entry screen from opening its window to opening the login window. Opening the window
 * resets the state and starts the frame job; from then on onUpdate acts on m_enterstate, and the
 * hot update's events change that state through update_callback. Each way out of the check passes
 * through EnterGameState_UpdateFinish, apart from a restart, so the login is opened in one place.
 */
#include "app/world/module/entergame/EnterGameManager.h"

#include "app/GameStart.h"
#include "app/Global.h"
#include "app/define/layer_define.h"
#include "app/define/wnd_define.h"
#include "app/update/update.h"
#include "app/utils/lan_tool.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/UIManager.h"
#include "app/world/module/dialog/DialogManager.h"
#include "app/world/module/entergame/EnterGameWnd.h"
#include "engine/base/log.h"
#include "engine/platform/device.h"

namespace {

// The key itself is passed as the fallback, so a status text still says something when the
// language tool gives no answer.
std::string text(std::string_view key) {
    return callMgr(
        global().lan_tool, "lan_tool:getStr", [&](LanTool& t) { return t.getStr(key); }, std::string(key));
}

}  // namespace

EnterGameManager::EnterGameManager() {
    callMgr(global().popwndMgr, "popwndMgr:registFunc", [this](PopWindowManager& w) {
        w.registFunc(WND_NAME::ENTERGAME_WND, life_,
                     {[this](const WndArgs& args) { return _openEnterGameWnd(args); },
                      [this](const WndArgs& args) { _closeEnterGameWnd(args); }});
    });
}

EnterGameManager::~EnterGameManager() = default;

void EnterGameManager::startEnterGame() {
    callMgr(global().popwndMgr, "popwndMgr:open", [](PopWindowManager& w) { w.open(WND_NAME::ENTERGAME_WND); });
}

std::shared_ptr<BaseWnd> EnterGameManager::_openEnterGameWnd(const WndArgs&) {
    auto wnd =
        m_entergamewnd.open(WND_LAYER, WND_NAME::ENTERGAME_WND, [] { return engine::Node::create<EnterGameWnd>(); });
    // Without a window neither the state nor the job is touched, so no check runs behind a screen
    // that is not there.
    if (!wnd) return nullptr;
    m_percent = 0;
    m_enterstate = EnterGameState_Update;
    _startTimer();
    return wnd;
}

void EnterGameManager::_closeEnterGameWnd(const WndArgs&) { m_entergamewnd.close(); }

void EnterGameManager::onUpdate(float, std::int64_t) {
    // The state is unset until the window has been opened for the first time.
    if (!m_enterstate) return;
    switch (*m_enterstate) {
        case EnterGameState_Update: update(); break;
        case EnterGameState_UpdateFinish:
            setEnterText(text("VERSIONUP_MSG_VERSIONUP_FINISH"));
            setEnterPercent(m_percent);
            // The state moves on before the login opens, so a further step of the job would fall
            // into the idle case and not open the login twice.
            m_enterstate = EnterGameState_LogIn;
            onEnterGameFinish();
            break;
        case EnterGameState_Updating:
        case EnterGameState_LogIn: break;
    }
}

void EnterGameManager::update() {
    setEnterPercent(m_percent);
    // With the flag off there is nothing to wait for, and the next frame's step opens the login.
    if (!global().config.getBool("NEED_UPDATE", false)) {
        m_enterstate = EnterGameState_UpdateFinish;
        return;
    }
    // Set before start(), because an event raised during that call may already move the state to
    // EnterGameState_UpdateFinish; setting it afterwards would overwrite that and leave the screen
    // waiting.
    m_enterstate = EnterGameState_Updating;
    ::update& hotUpdate = ::update::current();
    hotUpdate.init();
    setEnterText(text("VERSIONUP_MSG_DOWN_VERSION_FILE"));
    hotUpdate.start(life_.guard([this](const UpdateEvent& event) { update_callback(event); }));
    // The flag is used up by the started check, so opening the window again later goes straight to
    // the login unless something turns it on again.
    global().config.set("NEED_UPDATE", false);
}

void EnterGameManager::update_callback(const UpdateEvent& event) {
    const std::string& id = event.id;
    if (id == EVENT_DOWNLOAD_REMOTE_VERSION_FAILD) {
        setEnterText(text("VERSIONUP_MSG_DOWN_VER_FILE_ERROR"));
        // Nothing more comes from this check: play what is installed, the next start checks again.
        m_enterstate = EnterGameState_UpdateFinish;
    } else if (id == EVENT_NEW_PACKAGE) {
        // The state stays at EnterGameState_Updating while the dialog is open; the event's own
        // function, passed on here, continues the check.
        showDialog(event.arg);
    } else if (id == EVENT_ALREADY_NEW_VERSION || id == EVENT_ERROR_UPDATING_FINISH) {
        m_enterstate = EnterGameState_UpdateFinish;
    } else if (id == EVENT_REDOWNLOAD) {
        showReconnectDialog();
    } else if (id == EVENT_UPDATE_FINISHED) {
        GameStart::restart();
    } else {
        engine::logDebug("update event " + id + " needs nothing here");
    }
}

// Runs inside the frame job's own step, which it ends. The entry window stays open, only without
// its loading skeleton.
void EnterGameManager::onEnterGameFinish() {
    _stopTimer();
    if (auto wnd = m_entergamewnd.get()) wnd->stopCircle();
    callMgr(global().popwndMgr, "popwndMgr:open", [](PopWindowManager& w) { w.open(WND_NAME::LOGIN_WND); });
}

void EnterGameManager::setEnterText(const std::string& value) {
    if (auto wnd = m_entergamewnd.get()) wnd->setText(value);
}

void EnterGameManager::setEnterPercent(double percent) {
    if (auto wnd = m_entergamewnd.get()) wnd->setLoadingPercent(percent);
}

void EnterGameManager::showDialog(std::function<void()> continuation) {
    // The first function only continues the check, the second visits the store and then continues.
    // Only the store step uses this object, so only that step is bound to life_; the continuation
    // is copied in and may be empty.
    DialogParams params = blankDialog(continuation, [store = life_.guard([this] { entry_platstore(); }), continuation] {
        store();
        if (continuation) continuation();
    });
    callMgr(global().dialogMgr, "dialogMgr:CreatUpdateVersion",
            [&](DialogManager& d) { d.CreatUpdateVersion(params); });
}

void EnterGameManager::showReconnectDialog() {
    DialogParams params = blankDialog(life_.guard([this] {
        // update() has turned the flag off when it started the failed check. Without turning it on
        // again, the call below would skip the check and go on to the login.
        global().config.set("NEED_UPDATE", true);
        update();
    }),
                                      nullptr);
    callMgr(global().dialogMgr, "dialogMgr:CreatDialog", [&](DialogManager& d) { d.CreatDialog(params); });
}

void EnterGameManager::entry_platstore() {
    auto& device = engine::Device::instance();
    // Returning here does not stop the check, since the dialog's button runs the continuation
    // after this call.
    if (device.getPlatformName() != "android") {
        engine::logInfo("no store page is configured for " + device.getPlatformName());
        return;
    }
    device.openURL(global().config.getString("CONFIG_GOOGLE_URL"));
}

void EnterGameManager::_startTimer() {
    m_schedulerHandle.start([this](float dt, std::int64_t now) { onUpdate(dt, now); });
}

void EnterGameManager::_stopTimer() { m_schedulerHandle.stop(); }
