#pragma once
// The sign-in manager (Global::loginMgr): the device login at the auth endpoint, the choice on the
// login window, the lobby entry, and the social-account binding with its archive conflict.
//
// Road: the login window opens and sends the device login; the reply fills the session and stores
// the social accounts bound to the device; then the lobby is entered at once (a bound account whose
// token stays valid for more than a day), the binding is repeated (the token is about to expire), or
// the player chooses between the social login and playing as a guest. A successful binding restarts
// the client, which then finds the bound account and enters the lobby by itself.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/world/base/BaseManager.h"
#include "app/world/base/KeptWnd.h"
#include "app/world/base/WndArgs.h"
#include "app/world/manager/LifeToken.h"
#include "app/world/module/login/LoginData.h"
#include "app/world/module/login/LoginManagerInterface.h"
#include "app/world/module/login/LoginPacket.h"

class BaseWnd;
class LoginWnd;
class PopWnd;
struct SocialIdentity;
namespace bridge {
class FacebookHelperInterface;
}

class LoginManager : public BaseManager, public LoginManagerInterface {
public:
    // The fixed device id sent instead of the real one while the test switch Global DEBUG_ is on.
    static constexpr const char* kDebugDeviceId = "nannw";
    // The picture file of the player's own photo in "userPhoto/".
    static constexpr const char* kUserPhotoFile = "user.png";
    // How far ahead the desktop build puts the token's expiry.
    static constexpr long long kDesktopExpirySeconds = 100LL * 3600;

    // Builds the packet (which registers the reply handlers) and the local data, registers LOGIN_WND
    // and POP_WND with the window manager and picks the social bridge of the platform.
    LoginManager();
    ~LoginManager() override;

    // ---- device login ----
    void firstLogin(LoginCallback callback = {}) override;
    void startLogin();
    void recv_user_login_success_s2c(const nlohmann::json& msg);
    void recv_user_login_failed_s2c(const nlohmann::json& msg);

    // ---- lobby entry ----
    void enter_lobby() override;
    void send_user_enter_lobby_c2s();
    void recv_user_enter_lobby_success_s2c(const nlohmann::json& msg);
    void recv_user_enter_lobby_failed_s2c(const nlohmann::json& msg);

    // ---- social binding ----
    void startBindPlat() override;
    // The social login (the phone bridge, or the desktop identity) and what follows it.
    void checkFacebookInfo();
    // The answer of the phone's social login.
    void onFacebookLogin(const std::string& answer);
    void bind_platform(int openplat, const std::string& opentoken, const std::string& name, const std::string& photo);
    void send_platform_bind_c2s();
    void send_platform_bind_use_archive_c2s();
    void recv_platform_bind_success_s2c(const nlohmann::json& msg);
    void recv_platform_bind_conflict_s2c(const nlohmann::json& msg);
    void recv_platform_bind_failed_s2c(const nlohmann::json& msg);
    void recv_platform_bind_use_archive_success_s2c(const nlohmann::json& msg);
    void recv_platform_bind_use_archive_failed_s2c(const nlohmann::json& msg);

    // ---- windows ----
    // Builds the login window once on the current scene's WND_LAYER (an open one is given back).
    std::shared_ptr<BaseWnd> _openWnd(const WndArgs& args);
    void _closeWnd(const WndArgs& args);
    // Builds the conflict window once on the current scene's MSG_LAYER from the conflict record (the
    // first open argument); an open one is given back unchanged.
    std::shared_ptr<BaseWnd> _openPopWnd(const WndArgs& args);
    void _closePopWnd(const WndArgs& args);

    // ---- fields ----
    std::unique_ptr<LoginPacket> m_packet;
    LoginData m_data;
    LoginCallback loginCallback;
    std::shared_ptr<bridge::FacebookHelperInterface> helper;
    // The last social login, and the pending bind (reused by the archive request after a conflict).
    std::string newid;
    std::string newtoken;
    int openplat = 0;
    std::string opentoken;
    std::string name;
    std::string img;

    std::shared_ptr<LoginWnd> loginWnd() { return m_wnd.get(); }
    std::shared_ptr<PopWnd> popWnd() { return m_popwnd.get(); }

private:
    void bindDesktopIdentity(const SocialIdentity& identity);
    void downloadUserPhoto(const std::string& url);

    // Expires with the manager: answers and replies that arrive later reach nothing.
    LifeToken life_;
    KeptWnd<LoginWnd> m_wnd;
    KeptWnd<PopWnd> m_popwnd;
};
