#include "app/world/module/login/LoginWnd.h"

#include <charconv>
#include <optional>
#include <string>

#include "app/GameStart.h"
#include "app/Global.h"
#include "app/define/userdata_define.h"
#include "app/utils/time_util.h"
#include "app/utils/userdata_util.h"
#include "app/world/module/login/LoginDefine.h"
#include "app/world/module/login/LoginManagerInterface.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/platform/device.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/widgets.h"

namespace {

std::optional<std::int64_t> readMilliseconds(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A button that zooms while pressed and acts when the touch ends on it.
void onRelease(const std::shared_ptr<engine::ui::Button>& button, std::function<void()> action) {
    if (!button) return;
    button->setPressedActionEnabled(true);
    button->addTouchEventListener([action = std::move(action)](engine::ui::Widget&, engine::ui::TouchEventType type) {
        if (type == engine::ui::TouchEventType::Ended) action();
    });
}

}  // namespace

LoginWnd::Entry LoginWnd::decideEntry() {
    const std::string facebookId = userdata_util::get_str(LoginDefine::PLATFORM::FACEBOOK);
    const bool signedOut = userdata_util::get_bool(setting_key::isSignOut, true);
    if (facebookId.empty() || signedOut) return Entry::OfferChoice;
    const std::string expires = userdata_util::get_str(setting_key::fbexpires);
    if (expires.empty()) return Entry::StayAsLaidOut;
    const auto milliseconds = readMilliseconds(expires);
    if (!milliseconds) {
        engine::logWarning("LoginWnd: the stored token expiry is not a number; binding again");
        return Entry::Rebind;
    }
    return time_util::isExpiresLarge(*milliseconds) ? Entry::EnterLobby : Entry::Rebind;
}

void LoginWnd::init() {
    if (engine::Device::instance().getPlatformName() == "android" &&
        userdata_util::get_str(setting_key::READ_PHONE_STATE, "0") == "0") {
        engine::logWarning("LoginWnd: the runtime permissions were refused; the app ends");
        GameStart::exit();
    } else {
        callMgr(global().loginMgr, "loginMgr:firstLogin", [](LoginManagerInterface& login) { login.firstLogin(); });
    }
    initUI();
    runCircle();
}

void LoginWnd::initUI() {
    auto layout = engine::ui::LayoutLoader::instance().load(kLayout);
    if (!layout) return;  // logged by the loader
    csb = layout.root;
    const engine::Size win = engine::Director::instance().getWinSize();
    csb->setAnchorPoint({0.5f, 0.5f});
    csb->setPosition(win.width / 2, win.height / 2);
    csb->setVisible(false);
    addChild(csb, 0);

    logoCon = csb->findChildRecursive("Image_logoCon");
    facebookBtn = std::dynamic_pointer_cast<engine::ui::Button>(csb->findChildRecursive("Button_facebook"));
    laterBtn = std::dynamic_pointer_cast<engine::ui::Button>(csb->findChildRecursive("Button_later"));
    if (!facebookBtn || !laterBtn) engine::logWarning(std::string("LoginWnd: ") + kLayout + " lacks a button");

    onRelease(facebookBtn, [] {
        PlayMusic();
        callMgr(global().loginMgr, "loginMgr:startBindPlat",
                [](LoginManagerInterface& login) { login.startBindPlat(); });
    });
    onRelease(laterBtn, [] {
        PlayMusic();
        userdata_util::save_str(setting_key::fbusername, "");
        callMgr(global().loginMgr, "loginMgr:enter_lobby", [](LoginManagerInterface& login) { login.enter_lobby(); });
    });
}

void LoginWnd::runCircle() {
    const engine::Size win = engine::Director::instance().getWinSize();
    loadingAni = engine::SkeletonAnimation::create(kSkeleton, kAtlas);
    loadingAni->setPosition(win.width / 2, win.height / 2);
    addChild(loadingAni, 1);
    loadingAni->setAnimation(0, kWaitingAnimation, true);
}

void LoginWnd::loginSuccess(const nlohmann::json&) {
    if (csb) csb->setVisible(true);
    if (loadingAni) loadingAni->setVisible(false);
    switch (decideEntry()) {
        case Entry::EnterLobby:
            userdata_util::save_str(setting_key::fbid, userdata_util::get_str(LoginDefine::PLATFORM::FACEBOOK));
            callMgr(global().loginMgr, "loginMgr:enter_lobby", [](LoginManagerInterface& l) { l.enter_lobby(); });
            break;
        case Entry::Rebind:
            if (facebookBtn) facebookBtn->setVisible(false);
            if (logoCon) logoCon->setVisible(false);
            callMgr(global().loginMgr, "loginMgr:startBindPlat", [](LoginManagerInterface& l) { l.startBindPlat(); });
            break;
        case Entry::StayAsLaidOut: break;
        case Entry::OfferChoice:
            if (facebookBtn) facebookBtn->setVisible(true);
            break;
    }
}

void LoginWnd::onEnter() {
    BaseWnd::onEnter();
    engine::logInfo("LoginWnd: onEnter");
}

void LoginWnd::onExit() {
    engine::logInfo("LoginWnd: onExit");
    BaseWnd::onExit();
}
