#pragma once
// The login window: its creation starts the device login (after the permission check on Android);
// it waits with a looping animation, then, once the login reply has come, enters the lobby at once,
// binds the social account again, or offers the social login ("Button_facebook") and playing as a
// guest ("Button_later").
#include <memory>

#include <nlohmann/json.hpp>

#include "app/world/base/BaseWnd.h"

namespace engine {
class SkeletonAnimation;
namespace ui {
class Button;
}
}  // namespace engine

class LoginWnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/Login/login.csb";
    static constexpr const char* kSkeleton = "spine/login.json";
    static constexpr const char* kAtlas = "spine/login.atlas";
    static constexpr const char* kWaitingAnimation = "login_loading";

    // What the login reply leads to.
    enum class Entry {
        EnterLobby,     // a bound account whose token stays valid for more than a day
        Rebind,         // a bound account whose token expires within a day
        StayAsLaidOut,  // a bound account without a stored expiry
        OfferChoice,    // no bound account, or the player signed out
    };
    // Decides from the settings "facobook", "isSignOut" and "fbexpires".
    static Entry decideEntry();

    // The window's construction: the permission check or the device login, the layout, the animation.
    void init() override;
    void initUI();
    void runCircle();
    // The login reply has come: shows the layout, stops waiting and acts on decideEntry().
    void loginSuccess(const nlohmann::json& platinfos);

    void onEnter() override;
    void onExit() override;

    // ---- fields ----
    std::shared_ptr<engine::ui::Button> facebookBtn;  // "Button_facebook"
    std::shared_ptr<engine::ui::Button> laterBtn;     // "Button_later"
    engine::NodePtr logoCon;                          // "Image_logoCon"
    std::shared_ptr<engine::SkeletonAnimation> loadingAni;
};
