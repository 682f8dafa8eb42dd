/*
 * Builds the settings popup and ties the account row, the photo and the sound switch to the
 * settings store. init reads the store to draw the account row and place the knob; after that each
 * change of the switch goes through setSound, which saves the state and then moves the knob.
 * initAccount decides whether an account counts as connected, and onSignOutButton later follows
 * the flag stored there.
 */
#include "app/world/module/main_ui/SettingsWnd.h"

#include "app/Global.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/num_node_util.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/login/LoginManagerInterface.h"
#include "engine/platform/file_utils.h"
#include "engine/ui/text.h"

namespace {
bool soundOn() { return userdata_util::get_bool(setting_key::Sounds_ON_OFF, true); }
}  // namespace

SettingsWnd::SettingsWnd() : LobbyPopup(WND_NAME::SETTINGS_WND) {}

void SettingsWnd::init() {
    PlayMusic();
    const bool built = buildPopup(kLayout);
    engine::NodeHandle self = handle();
    // The handler holds a handle and locks it on each touch, so a touch arriving after the window
    // has gone does nothing.
    addTouchEvent([self](const engine::Touch& touch) {
        auto wnd = std::static_pointer_cast<SettingsWnd>(self.lock());
        if (!wnd) return;
        auto bg = wnd->control("Image_bg");
        if (bg && !tapRect(*bg).containsPoint(touch.getLocation())) wnd->onCloseWnd();
    });
    if (!built) return;
    showControl("Button_close", false);
    showControl("labe_connect", false);
    showControl("labe_singout", false);
    initAccount();
    onRelease("Button_signout", [this] { onSignOutButton(); });
    initPhoto();

    // Written back once so that the key exists from the first opening on.
    const bool on = soundOn();
    userdata_util::save_bool(setting_key::Sounds_ON_OFF, on);
    placeKnob(on);
    onRelease(
        "Panel_on", [this] { onPanelOn(); }, false);
    onRelease(
        "Panel_off", [this] { onPanelOff(); }, false);
    onRelease(
        "Button_sound", [this] { onKnob(); }, false);
}

void SettingsWnd::initAccount() {
    const std::string name = userdata_util::get_str(setting_key::fbusername, "Login");
    // The default "Login" doubles as the mark for no account, so a stored name of exactly that
    // text also counts as not connected.
    accountShown_ = !(name == "Login" || name.empty());
    showControl(accountShown_ ? "labe_singout" : "labe_connect", true);
    if (auto text = std::dynamic_pointer_cast<engine::ui::Text>(control("Text_username")))
        text->setString(accountShown_ ? name : std::string("Login"));
}

void SettingsWnd::initPhoto() {
    if (userdata_util::get_str(setting_key::fbusername).empty()) return;
    auto& files = engine::FileUtils::instance();
    // A stored name does not prove that the picture file exists; without the file the holder keeps
    // the look the layout gave it.
    if (!files.isFileExist(files.getWritablePath() + num_node_util::kPhotoFolder + kPhotoFile)) return;
    if (auto holder = control("Image_fb")) num_node_util::addSpriteToNode(*holder, kPhotoFile);
}

void SettingsWnd::onSignOutButton() {
    if (accountShown_) {
        callMgr(global().popwndMgr, "popwndMgr:open", [](PopWindowManager& w) { w.open(WND_NAME::SIGNOUT_WND); });
        return;
    }
    callMgr(global().loginMgr, "loginMgr:startBindPlat", [](LoginManagerInterface& l) { l.startBindPlat(); });
}

void SettingsWnd::onPanelOn() {
    // Testing first keeps a press for the state already in force from writing the store again.
    if (soundOn()) setSound(false);
}

void SettingsWnd::onPanelOff() {
    if (!soundOn()) setSound(true);
}

void SettingsWnd::onKnob() { setSound(!soundOn()); }

void SettingsWnd::setSound(bool on) {
    userdata_util::save_bool(setting_key::Sounds_ON_OFF, on);
    placeKnob(on);
}

void SettingsWnd::placeKnob(bool on) {
    if (auto knob = control("Button_sound")) knob->setPositionX(on ? kKnobOnX : kKnobOffX);
}
