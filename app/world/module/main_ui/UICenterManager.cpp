/*
 * Runs the lobby's windows, jobs and server messages from one controller. The constructor fills
 * the factory table, builds the packet object and registers an open and a close function per
 * window with the window manager. Later code opens and hides those windows by name, and the
 * manager leads back to these functions. Opening a bar, the unlock popup or the lobby itself
 * starts two repeating jobs, which hand the time to whichever windows exist at that moment.
 * Requests go out through the packet object, and the recv_ methods log the replies or pass them to
 * a window or manager.
 */
#include "app/world/module/main_ui/UICenterManager.h"

#include <algorithm>
#include <utility>

#include "app/Global.h"
#include "app/define/layer_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/quickLog.h"
#include "app/utils/userdata_util.h"
#include "app/utils/widget_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/module/game/GameData.h"
#include "app/world/module/game/GameManagerInterface.h"
#include "app/world/module/main_ui/DevOpenWindow.h"
#include "app/world/module/main_ui/MainBottomWnd.h"
#include "app/world/module/main_ui/MainUIWnd.h"
#include "app/world/module/main_ui/UnlockNewTheme.h"
#include "app/world/module/notify/NotifyManagerInterface.h"
#include "engine/base/log.h"
#include "engine/platform/device.h"
#include "engine/ui/widgets.h"

namespace {

// The name is a view, not a copy, so its text must outlive the table; registerWindows turns it
// into a std::string before capturing it.
struct PlainWindow {
    std::string_view name;
    int layer;
};

// Windows the controller needs no typed access to: all share one pair of open and close functions.
// A name added here opens only once a factory is stored under the same name in
// lobbyWindowFactories().plain.
constexpr PlainWindow kPlainWindows[] = {
    {WND_NAME::TUTORIAL_WND, WND_LAYER}, {WND_NAME::UNOPENED_WND, MSG_LAYER},   {WND_NAME::SETTINGS_WND, MSG_LAYER},
    {WND_NAME::SIGNOUT_WND, MSG_LAYER},  {WND_NAME::FIRSTBONUS_WND, MSG_LAYER}, {WND_NAME::REWARDS_WND, MSG_LAYER},
    {WND_NAME::UPDOWN_WND, MSG_LAYER},
};

void hideWnd(std::string_view name) {
    callMgr(global().popwndMgr, "popwndMgr:hide", [&](PopWindowManager& w) { w.hide(name); });
}

void openWnd(std::string_view name, WndArgs args = {}) {
    callMgr(global().popwndMgr, "popwndMgr:open", [&](PopWindowManager& w) { w.open(name, std::move(args)); });
}

// The factory of a window whose feature has not installed one yet: logged, nothing opens.
template <class F>
bool installed(const F& factory, std::string_view name) {
    if (factory) return true;
    engine::logInfo(std::string(name) + ": this window is not part of the client yet");
    return false;
}

// The value is printed as JSON, so the number 3 gives 3 and a text keeps its quotes. A message
// without the field, or one that is not an object, gives "none".
std::string reasonOf(const nlohmann::json& msg) {
    auto it = msg.find("reasonid");
    return it == msg.end() ? std::string("none") : it->dump();
}

using widget_util::onRelease;

}  // namespace

// The table is built at the first call, so a feature can install its factory before the controller
// exists, whatever the order of static initialisation. Everyone gets a reference to the same
// table, so a later install takes effect at the next open.
LobbyWindowFactories& lobbyWindowFactories() {
    static LobbyWindowFactories factories;
    return factories;
}

void UICenterManager::installLobbyWindows() {
    auto& f = lobbyWindowFactories();
    // A slot that is already filled stays as it is, so a factory installed before the controller
    // is built wins over the default.
    if (!f.lobbyScreen)
        f.lobbyScreen = [](const SceneData& d) -> std::shared_ptr<LobbyScreen> {
            return engine::Node::create<MainUIWnd>(d);
        };
    if (!f.unlockPopup)
        f.unlockPopup = []() -> std::shared_ptr<UnlockPopup> { return engine::Node::create<UnlockNewTheme>(); };
}

UICenterManager::UICenterManager() {
    installLobbyWindows();
    m_packet = std::make_unique<MainUIPacket>(*this, life_.watch());
    MainBottomWnd::installFactory();
    // Apart from their names and layers nothing is fixed here: the factories are looked up when a
    // window opens, so one may still be installed after this.
    registerWindows();
    facebook_ = bridge::facebookHelperFor(engine::Device::instance().getPlatformName());
}

UICenterManager::~UICenterManager() = default;

void UICenterManager::registerWindows() {
    callMgr(global().popwndMgr, "popwndMgr:registFunc", [this](PopWindowManager& w) {
        // The functions capture this, so each registration also carries life_, the token for this
        // controller's lifetime.
        w.registFunc(WND_NAME::TOP_WND, life_,
                     {[this](const WndArgs& args) { return openTop(args); }, [this](const WndArgs&) { closeTop(); }});
        w.registFunc(
            WND_NAME::MAIN_BOTTOM_WND, life_,
            {[this](const WndArgs&) { return openBottom(); }, [this](const WndArgs&) { m_mainUIBottom_.close(); }});
        w.registFunc(
            WND_NAME::UNLOCKNEWTHEME, life_,
            {[this](const WndArgs& args) { return openUnlock(args); }, [this](const WndArgs&) { closeUnlock(); }});
        for (const PlainWindow& plain : kPlainWindows) {
            const std::string name(plain.name);
            const int layer = plain.layer;
            // Indexing creates the empty slot now; the open and close functions later find it
            // under the same name and add nothing to the map.
            m_plainwnds[name];
            w.registFunc(name, life_,
                         {[this, name, layer](const WndArgs&) -> std::shared_ptr<BaseWnd> {
                              auto& factories = lobbyWindowFactories().plain;
                              auto it = factories.find(name);
                              // A name without an entry and an entry holding an empty function are
                              // both refused here, so past this line the iterator is valid and the
                              // factory callable.
                              if (!installed(it == factories.end() ? nullptr : it->second, name)) return nullptr;
                              // A copy, so building the window does not depend on the table entry
                              // staying unchanged meanwhile.
                              auto make = it->second;
                              return m_plainwnds[name].open(layer, name, make);
                          },
                          [this, name](const WndArgs&) {
                              m_plainwnds[name].close();
                              // The lobby screen, if there is one, is refreshed after the first
                              // bonus window closes; the other plain windows just close.
                              if (name == WND_NAME::FIRSTBONUS_WND) refresh();
                          }});
        }
    });
}

// The optional first argument is the mode the bar is built with, "lobby" when absent. The bar is
// driven by onUpdate_gold, so a successful open also makes sure the jobs run.
std::shared_ptr<BaseWnd> UICenterManager::openTop(const WndArgs& args) {
    const std::string* mode = wndArg<std::string>(args, 0, WND_NAME::TOP_WND);
    auto bar = m_topwnd_.open(TOP_LAYER, WND_NAME::TOP_WND,
                              [&] { return engine::Node::create<TopWnd>(mode ? *mode : std::string("lobby")); });
    if (bar) _startTimer();
    return bar;
}

// The level bar is stopped first, while the slot still gives the bar. The jobs are left running;
// onUpdate_gold skips a bar that is not there.
void UICenterManager::closeTop() {
    if (auto bar = m_topwnd_.get()) bar->stopLevelBar();
    m_topwnd_.close();
}

std::shared_ptr<BaseWnd> UICenterManager::openBottom() {
    const auto& make = lobbyWindowFactories().bottomBar;
    if (!installed(make, WND_NAME::MAIN_BOTTOM_WND)) return nullptr;
    auto bar = m_mainUIBottom_.open(TOP_LAYER, WND_NAME::MAIN_BOTTOM_WND, make);
    if (bar) _startTimer();
    return bar;
}

std::shared_ptr<BaseWnd> UICenterManager::openUnlock(const WndArgs& args) {
    const auto& make = lobbyWindowFactories().unlockPopup;
    if (!installed(make, WND_NAME::UNLOCKNEWTHEME)) return nullptr;
    // Must be read before open(), because afterwards the slot is filled whether the popup is new
    // or was already showing.
    const bool created = !m_unlockwnd.exists();
    auto popup = m_unlockwnd.open(MSG_LAYER, WND_NAME::UNLOCKNEWTHEME, make);
    if (!popup) return nullptr;
    if (const auto* callback = wndArg<std::function<void()>>(args, 0, WND_NAME::UNLOCKNEWTHEME))
        popup->unlockCallback = *callback;
    // Only a new popup takes the machine id; one that is already showing gets the new callback but
    // keeps its picture. Without an id, the choice made in the popup's init stands.
    if (const auto* themeID = wndArg<int>(args, 1, WND_NAME::UNLOCKNEWTHEME); themeID && created)
        popup->showTheme(*themeID);
    _startTimer();
    return popup;
}

void UICenterManager::closeUnlock() {
    auto popup = m_unlockwnd.get();
    if (!popup) return;
    // The callback is taken out of the popup and runs before the window is closed. The local
    // pointer keeps the popup alive throughout, even if the callback itself leads to a close.
    if (auto callback = std::move(popup->unlockCallback)) callback();
    m_unlockwnd.close();
}

std::shared_ptr<TopWndInterface> UICenterManager::m_topwnd() const { return m_topwnd_.get(); }

std::shared_ptr<LobbyBottomBar> UICenterManager::m_mainUIBottom() const { return m_mainUIBottom_.get(); }

// The bars must be opened before the screen step, because startWithoutScreen writes the balance
// and the level to the top bar and does nothing for it when the bar is missing.
void UICenterManager::initUI() {
    openWnd(WND_NAME::TOP_WND, {std::string("lobby")});
    openWnd(WND_NAME::MAIN_BOTTOM_WND);
    // A screen that still exists is kept, so a second call neither rebuilds it nor repeats
    // startWithoutScreen.
    if (!m_mainUI.exists()) {
        const auto& make = lobbyWindowFactories().lobbyScreen;
        if (installed(make, WND_NAME::MAINUI_WND))
            m_mainUI.open(MAINUI_LAYER, WND_NAME::MAINUI_WND, [&] { return make(data); });
        else
            startWithoutScreen();
    }
    _startTimer();
    // exchange returns the old value, false at the first call and true afterwards. The flag is
    // already set when openConfigured runs, so coming back here from within it would not start it
    // again.
    if (!std::exchange(devWindowOpened_, true)) dev_open_window::openConfigured();
}

void UICenterManager::startWithoutScreen() {
    showPlayerOnTopBar();
    callMgr(global().notifyMgr, "notifyMgr:start_receiv_notify",
            [](NotifyManagerInterface& n) { n.start_receiv_notify(); });
}

void UICenterManager::showPlayerOnTopBar() {
    auto bar = m_topwnd_.get();
    if (!bar) return;
    const Role& role = global().role;
    // The last argument is the fallback: with no game manager to ask, the bar shows 0 percent.
    const std::uint32_t percent = callMgr(
        global().gameMgr, "gameMgr:m_data",
        [&](GameManagerInterface& game) { return game.m_data().getLevelPercent(role.getlv(), role.getExp()); },
        std::uint32_t{0});
    bar->SetCredits(std::nullopt);
    // The cap is applied while the value is still unsigned, so 130 shows as 100 and no large value
    // can turn negative in the cast.
    bar->updateLvExp(static_cast<int>(std::min<std::uint32_t>(percent, 100)));
}

// The bars are registered windows, so they are hidden by name and go through their close
// functions. The lobby screen is opened directly by initUI and not registered, so its slot is
// simply dropped here.
void UICenterManager::doClean() {
    hideWnd(WND_NAME::TOP_WND);
    hideWnd(WND_NAME::MAIN_BOTTOM_WND);
    _stopTimer();
    m_mainUI.forget();
    m_mainUIBottom_.forget();
}

void UICenterManager::refresh() {
    if (auto screen = m_mainUI.get()) screen->refresh();
}

// Called from initUI and from each bar or unlock popup that opens, so repeated calls must do
// nothing. Checking one handle is enough because both jobs are started and stopped together; keep
// them paired.
void UICenterManager::_startTimer() {
    if (m_schedulerHandle.started()) return;
    m_schedulerHandle.start([this](float dt, std::int64_t now) { onUpdate(dt, now); }, kScreenJobMs);
    m_schedulerHandle_gold.start([this](float dt, std::int64_t now) { onUpdate_gold(dt, now); }, kTopBarJobMs);
    callMgr(global().schedulerMgr, "schedulerMgr:start", [](SchedulerManager& s) { s.start(); });
}

void UICenterManager::_stopTimer() {
    m_schedulerHandle.stop();
    m_schedulerHandle_gold.stop();
}

// Windows are looked up at each run, so one closed since the last run is skipped. The local
// pointer matters for the unlock popup: its updateFrame may ask for its own closing, and it must
// stay alive until that call returns.
void UICenterManager::onUpdate(float, std::int64_t nowMs) {
    if (auto screen = m_mainUI.get()) screen->updateFrame(nowMs);
    if (auto popup = m_unlockwnd.get()) popup->updateFrame(nowMs);
    if (auto bottom = m_mainUIBottom_.get()) bottom->updateFrame(nowMs);
}

// A separate job because of the pace: at 20 ms the top bar gets up to 50 updates a second, against
// one for the windows in onUpdate.
void UICenterManager::onUpdate_gold(float, std::int64_t nowMs) {
    if (auto bar = m_topwnd_.get()) bar->updateFrame(nowMs);
}

// ---- messages ----

void UICenterManager::send_user_enter_theme_c2s(int themeid) {
    // Remembered for the success reply, whose handler takes the machine id from here and not from
    // the message.
    curEnterID = themeid;
    m_packet->send_user_enter_theme_c2s({{"themeid", themeid}}, true, global().NetworkDefine.PATH_GAME);
}

void UICenterManager::send_query_lottery_info_c2s(nlohmann::json record) {
    // Anything that is not an object, null included, is replaced by an empty object.
    if (!record.is_object()) record = nlohmann::json::object();
    m_packet->send_query_lottery_info_c2s(std::move(record), true, global().NetworkDefine.PATH_GAME);
}

void UICenterManager::recv_user_enter_theme_success_s2c(const nlohmann::json& msg) {
    SceneParams params;
    params.wnd_name = std::string(WND_NAME::MAINUI_WND);
    params.tag = curEnterID;
    auto info = msg.find("themeinfo");
    // A missing themeinfo passes silently and one of another type is logged. In both cases the
    // loading scene is still entered, with params.themeinfo left at its default.
    if (info != msg.end() && info->is_object())
        params.themeinfo = *info;
    else if (info != msg.end())
        engine::logWarning("user_enter_theme_success_s2c: themeinfo is not a record; the machine starts without it");
    callMgr(global().sceneMgr, "sceneMgr:enterLoadingScene",
            [&](SceneManager& s) { s.enterLoadingScene(std::move(params)); });
}

// A refusal is only logged; curEnterID keeps the refused id until the next request overwrites it.
void UICenterManager::recv_user_enter_theme_failed_s2c(const nlohmann::json& msg) {
    engine::logWarning("user_enter_theme_failed_s2c: reasonid " + reasonOf(msg));
}

void UICenterManager::recv_user_theme_unlock_success_s2c(const nlohmann::json&) {
    engine::logInfo("user_theme_unlock_success_s2c");
}

void UICenterManager::recv_user_theme_unlock_failed_s2c(const nlohmann::json& msg) {
    engine::logWarning("user_theme_unlock_failed_s2c: reasonid " + reasonOf(msg));
}

void UICenterManager::recv_query_lottery_info_success_s2c(const nlohmann::json& msg) {
    // If the bottom bar has closed by the time the reply arrives, the reply is dropped.
    if (auto bottom = m_mainUIBottom_.get()) bottom->onLotterySuccess(msg);
}

void UICenterManager::recv_query_lottery_info_failed_s2c(const nlohmann::json& msg) {
    engine::logWarning("query_lottery_info_failed_s2c: reasonid " + reasonOf(msg));
}

void UICenterManager::recv_notify_user_msg_s2c(const nlohmann::json& msg) {
    auto text = msg.find("msg");
    // The notice is JSON text inside a JSON field, so it is parsed a second time. Starting as
    // discarded sends a missing or non-text msg down the same rejection path as text that does not
    // parse.
    nlohmann::json notice = nlohmann::json::value_t::discarded;
    // With the last argument false, parse returns a discarded value on bad text and does not
    // throw.
    if (text != msg.end() && text->is_string())
        notice = nlohmann::json::parse(text->get<std::string>(), nullptr, false);
    if (notice.is_discarded() || !notice.is_object()) {
        engine::logWarning("notify_user_msg_s2c: msg is not the text of a notice record; nothing is queued");
        return;
    }
    callMgr(global().notifyMgr, "notifyMgr:insert_msg", [&](NotifyManagerInterface& n) { n.insert_msg(notice); });
}

// ---- sharing ----

void UICenterManager::addShareListener(const std::shared_ptr<engine::Node>& Panel,
                                       const std::shared_ptr<engine::Node>& Button,
                                       const std::shared_ptr<engine::Node>& CheckBox, int info_Id,
                                       const std::string& sharemsg, std::function<void()> callback) {
    // Held weakly so the listeners do not keep the checkbox alive. A null node or one of another
    // type gives an empty pointer, and the row then counts as unticked.
    std::weak_ptr<engine::ui::CheckBox> box = std::dynamic_pointer_cast<engine::ui::CheckBox>(CheckBox);
    onRelease(Panel, [box] {
        if (auto b = box.lock()) b->setSelected(!b->isSelected());
    });
    // The popup may outlive this controller (a soft restart): then the row only runs the callback.
    std::weak_ptr<const void> alive = life_.watch();
    onRelease(Button, [this, alive, box, info_Id, sharemsg, callback = std::move(callback)] {
        auto b = box.lock();
        const bool ticked = b && b->isSelected();
        // Saved at each release, ticked or not, so the setting follows the latest choice. This
        // needs no controller, so it comes before the alive test.
        userdata_util::save_bool(setting_key::IS_SHARE, ticked);
        if (ticked && !alive.expired()) {
            // "I" is the fallback when no name is stored, so both "I" and an empty name mean that
            // nothing is posted.
            const std::string name = userdata_util::get_str(setting_key::fbusername, "I");
            const ShareRecord* share = data_.getShareInfoById(info_Id);
            if (share && name != "I" && !name.empty())
                Card_share(share->action_type, share->title,
                           global().config.getString("CONFIG_PHOTO_URL") + "shares/" + share->img_name, sharemsg);
        }
        // Runs whether or not a share was posted, and without waiting for the bridge's answer.
        if (callback) callback();
    });
}

void UICenterManager::Card_share(const std::string& actionType, const std::string& title, const std::string& img,
                                 const std::string& desc) {
    if (!facebook_) return;
    // The answer uses this and may come back later, so it is wrapped by life_ to tie it to the
    // controller's lifetime.
    auto answer = life_.guard([this](const std::string& cbStr) { facebook_share_callback(cbStr); });
    if (!facebook_->share(answer, title, img, desc, actionType)) engine::logWarning("share: the bridge call failed");
}

void UICenterManager::facebook_share_callback(const std::string& cbStr) {
    if (cbStr == "0")
        engine::logInfo("share: failed");
    else
        engine::logInfo("share: posted");
}
