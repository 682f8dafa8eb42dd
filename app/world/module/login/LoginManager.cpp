/*
 * Runs sign-in from the device login to the lobby entry and the social binding, with a handler for
 * each server reply. The login reply fills SessionData and the platform keys first, then either
 * runs loginCallback or hands the bound accounts to the login window. Binding takes its identity
 * from the platform's helper or, without one, from desktop_identity; bind_platform keeps it in
 * openplat, opentoken, name and img, which both bind requests read. A conflict reply opens the
 * conflict window, while a successful bind or archive load restarts the client. life_ guards
 * replies and answers that arrive after the manager is gone.
 */
#include "app/world/module/login/LoginManager.h"

#include <any>
#include <utility>

#include "app/GameStart.h"
#include "app/Global.h"
#include "app/bridge/FacebookHelper.h"
#include "app/define/layer_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/network/DownloadPic.h"
#include "app/network/NetworkManagerInterface.h"
#include "app/network/SessionData.h"
#include "app/utils/int64.h"
#include "app/utils/quickLog.h"
#include "app/utils/time_util.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/manager/UIManager.h"
#include "app/world/module/charge/ChargeManagerInterface.h"
#include "app/world/module/login/LoginDefine.h"
#include "app/world/module/login/LoginWnd.h"
#include "app/world/module/login/PopWnd.h"
#include "app/world/module/login/desktop_identity.h"
#include "engine/base/log.h"
#include "engine/platform/device.h"

namespace {

// A key-value text of a reply: texts as they come, whole numbers in decimal; nothing for other kinds.
std::optional<std::string> replyText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    // The number 42 becomes "42", so the session fields are text whichever of the two kinds the
    // server sends.
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    return std::nullopt;
}

// Reads the session values of the login reply's accinfo list. The values never reach the log.
void readSession(const nlohmann::json& msg) {
    const auto it = msg.find("accinfo");
    if (it == msg.end() || !it->is_array()) {
        engine::logWarning("the login reply has no accinfo list; the session stays as it was");
        return;
    }
    for (const auto& entry : *it) {
        const auto key = entry.is_object() ? entry.find("key") : entry.end();
        if (!entry.is_object() || key == entry.end() || !key->is_number_integer()) {
            engine::logWarning("an accinfo entry without a numeric key was skipped");
            continue;
        }
        std::string* field = nullptr;
        // SECRETKEY and SERVERID share the value 5004, so an entry with that key lands in
        // secretKey. Other keys are skipped without a log: the continue leaves the switch and
        // moves on to the next entry.
        switch (key->get<int>()) {
            case LoginDefine::SESSIONID: field = &global().SessionData.sessionid; break;
            case LoginDefine::SECRETKEY: field = &global().SessionData.secretKey; break;
            case LoginDefine::LOGINTIME: field = &global().SessionData.loginTime; break;
            default: continue;
        }
        const auto value = entry.find("value");
        const auto text = value == entry.end() ? std::nullopt : replyText(*value);
        if (!text) {
            engine::logWarning("accinfo key " + std::to_string(key->get<int>()) +
                               " has no readable value; its session field stays as it was");
            continue;
        }
        *field = *text;
    }
}

// Clears the three platform keys, then stores the user id of each bound account under its platform's
// key; a later entry of the same open type replaces an earlier one.
void storeBoundAccounts(const nlohmann::json& platinfos) {
    // Clearing comes before platinfos is looked at, so a reply with null or an unusable list also
    // leaves no account of an earlier login behind.
    for (std::string_view key :
         {LoginDefine::PLATFORM::GOOGLE, LoginDefine::PLATFORM::FACEBOOK, LoginDefine::PLATFORM::AMAZON})
        userdata_util::save_str(key, "");
    if (platinfos.is_null()) return;
    if (!platinfos.is_array()) {
        engine::logWarning("platinfos is not a list; no bound account stored");
        return;
    }
    for (const auto& entry : platinfos) {
        if (!entry.is_object()) continue;
        const auto opentype = entry.find("opentype");
        const auto userid = entry.find("userid");
        if (opentype == entry.end() || !opentype->is_number_integer() || userid == entry.end() ||
            !userid->is_string()) {
            engine::logWarning("a platinfos entry without a numeric opentype and a text userid was skipped");
            continue;
        }
        // Open type 5012 gives the FACEBOOK key; an unknown one such as 5014 gives an empty key,
        // and its entry is dropped without a log.
        const std::string_view key = LoginDefine::platformKey(opentype->get<int>());
        if (!key.empty()) userdata_util::save_str(key, userid->get<std::string>());
    }
}

// A whole number of the role-info record into `field`; anything else leaves it (logged).
template <class T>
void readNumber(const nlohmann::json& roleinfo, const char* key, T& field) {
    const auto it = roleinfo.find(key);
    if (it == roleinfo.end()) return;
    // The test looks at the JSON kind and not at the value: 3 passes, while 3.0 is a
    // floating-point number and keeps the old value.
    if (!it->is_number_integer()) {
        engine::logWarning(std::string("roleinfo ") + key + " is not a whole number; kept");
        return;
    }
    field = it->get<T>();
}

// Amounts travel as text, which i64_hexStringToi64 turns into an Int64. A missing key, another
// JSON kind or a text that gives no result leaves the field as it was; only the wrong kind is
// logged here.
void readAmount(const nlohmann::json& roleinfo, const char* key, int64::Int64& field) {
    const auto it = roleinfo.find(key);
    if (it == roleinfo.end()) return;
    if (!it->is_string()) {
        engine::logWarning(std::string("roleinfo ") + key + " is not an amount text; kept");
        return;
    }
    if (auto amount = int64::i64_hexStringToi64(it->get_ref<const std::string&>())) field = *amount;
}

// Each entry goes to the same position of the record's list.
void readThemeIds(const nlohmann::json& roleinfo, std::vector<int>& themeids) {
    const auto it = roleinfo.find("themeids");
    if (it == roleinfo.end() || it->is_null()) return;
    if (!it->is_array()) {
        engine::logWarning("roleinfo themeids is not a list; kept");
        return;
    }
    // The whole list is checked before anything is written, so one bad entry leaves themeids
    // untouched instead of half replaced.
    for (const auto& id : *it) {
        if (!id.is_number_integer()) {
            engine::logWarning("roleinfo themeids holds a value that is not a machine id; kept");
            return;
        }
    }
    // The list only grows. With five ids held and three received, the first three are replaced and
    // the last two stay; with three held and five received, it is resized to five first.
    if (themeids.size() < it->size()) themeids.resize(it->size());
    for (std::size_t i = 0; i < it->size(); ++i) themeids[i] = (*it)[i].get<int>();
}

std::string deviceId() { return engine::Device::instance().getDeviceId(); }

}  // namespace

LoginManager::LoginManager() {
    // Built in the body, where life_ already exists although it is declared after m_packet; in the
    // initializer list the watch would be taken from a member not yet constructed.
    m_packet = std::make_unique<LoginPacket>(*this, life_.watch());
    callMgr(global().popwndMgr, "popwndMgr:registFunc", [this](PopWindowManager& w) {
        w.registFunc(
            WND_NAME::LOGIN_WND, life_,
            {[this](const WndArgs& args) { return _openWnd(args); }, [this](const WndArgs& args) { _closeWnd(args); }});
        w.registFunc(WND_NAME::POP_WND, life_,
                     {[this](const WndArgs& args) { return _openPopWnd(args); },
                      [this](const WndArgs& args) { _closePopWnd(args); }});
    });
    // This may be null; checkFacebookInfo then turns to the desktop identity.
    helper = bridge::facebookHelperFor(engine::Device::instance().getPlatformName());
}

LoginManager::~LoginManager() = default;

// ---- device login ----

// The transport's session renewal passes a callback every time it signs in again. A login started
// without one (the login window's) drops a callback kept from an earlier renewal, so the window's
// next step runs instead of waiting for ever.
void LoginManager::firstLogin(LoginCallback callback) {
    loginCallback = std::move(callback);
    startLogin();
}

void LoginManager::startLogin() {
    const std::string id = deviceId();
    // The role gets the real id even while DEBUG_ is on; the fixed id goes only into the login
    // message below.
    global().role.device_id = id;
    auto& device = engine::Device::instance();
    nlohmann::json msg = {{"deviceid", global().DEBUG_ ? std::string(kDebugDeviceId) : id},
                          {"devicename", device.getDeviceName()},
                          {"osversion", ""},
                          {"ostype", device.getPlatformName()}};
    m_packet->send_user_login_c2s(std::move(msg), true, global().NetworkDefine.PATH_AUTH);
}

void LoginManager::recv_user_login_success_s2c(const nlohmann::json& msg) {
    engine::logInfo("device login succeeded");
    // The session and the platform keys are stored before the callback or the window goes on, so
    // that the next step already finds the values of this login.
    readSession(msg);
    // A reply without platinfos gives a JSON null here, which storeBoundAccounts and the window
    // receive as it is.
    const nlohmann::json platinfos = msg.value("platinfos", nlohmann::json());
    storeBoundAccounts(platinfos);
    if (loginCallback) {
        // A copy is run because the callback may start another login: firstLogin would then
        // replace loginCallback while the function it holds is still running.
        LoginCallback callback = loginCallback;  // it stays for later logins
        callback();
        return;
    }
    // Reached only by a login without a callback, so a session renewal neither starts the charge
    // manager again nor moves the login window on. With the window closed, nothing follows the
    // login.
    callMgr(global().chargeMgr, "chargeMgr:init", [](ChargeManagerInterface& charge) { charge.init(); });
    if (auto wnd = m_wnd.get()) wnd->loginSuccess(platinfos);
}

// A refusal is only logged: loginCallback is not run and the window is not told. A missing
// reasonid is printed as null, and dump takes a number or a text alike.
void LoginManager::recv_user_login_failed_s2c(const nlohmann::json& msg) {
    engine::logWarning("device login refused (reason " + msg.value("reasonid", nlohmann::json()).dump() + ")");
}

// ---- lobby entry ----

void LoginManager::enter_lobby() {
    // The queue is emptied before the lobby request is sent; the other way round, that request
    // could be removed with the rest.
    callMgr(global().networkMgr, "networkMgr:removeAllMsgQueue",
            [](NetworkManagerInterface& network) { network.removeAllMsgQueue(); });
    send_user_enter_lobby_c2s();
}

void LoginManager::send_user_enter_lobby_c2s() {
    m_packet->send_user_enter_lobby_c2s(nlohmann::json::object(), true, global().NetworkDefine.PATH_GAME);
}

void LoginManager::recv_user_enter_lobby_success_s2c(const nlohmann::json& msg) {
    quickLog::print(quickLog::here(), "user_enter_lobby_success_s2c");
    const auto it = msg.find("roleinfo");
    if (it == msg.end() || !it->is_object()) {
        engine::logWarning("the lobby reply has no roleinfo record; the lobby is not entered");
        return;
    }
    // The role is filled from this record before showWorld receives it, so the scene is built when
    // the global values are already up to date. Values the record lacks keep their earlier
    // content.
    const nlohmann::json& roleinfo = *it;
    Role& role = global().role;
    readNumber(roleinfo, "lv", role.lv);
    readNumber(roleinfo, "vip", role.vip);
    readNumber(roleinfo, "vipexp", role.vipexp);
    readNumber(roleinfo, "collect_time", role.collect_time);
    readAmount(roleinfo, "exp", role.exp);
    readAmount(roleinfo, "gold", role.gold);
    readThemeIds(roleinfo, role.themeids);
    callMgr(global().sceneMgr, "sceneMgr:showWorld", [&](SceneManager& scenes) { scenes.showWorld(roleinfo); });
}

void LoginManager::recv_user_enter_lobby_failed_s2c(const nlohmann::json& msg) {
    engine::logWarning("lobby entry refused (reason " + msg.value("reasonid", nlohmann::json()).dump() + ")");
}

// ---- social binding ----

void LoginManager::startBindPlat() {
    // Cleared before the social login is asked for, so it stays false even when that login fails
    // or is never answered.
    userdata_util::save_bool(setting_key::isSignOut, false);
    checkFacebookInfo();
}

void LoginManager::checkFacebookInfo() {
    if (helper) {
        // The answer may come after the manager is destroyed. The lambda holds only a watch and
        // tests it before it touches this.
        auto alive = life_.watch();
        // A call the bridge refuses is logged there; the login screen stays as it is.
        static_cast<void>(helper->login([this, alive](const std::string& answer) {
            if (alive.expired()) {
                engine::logInfo("a social login answer arrived after its run ended");
                return;
            }
            onFacebookLogin(answer);
        }));
        return;
    }
    // Without a desktop identity nothing is sent and the login window stays as it is.
    if (auto identity = desktop_identity::read()) bindDesktopIdentity(*identity);
}

void LoginManager::onFacebookLogin(const std::string& answer) {
    engine::logInfo("the social login answered");
    const auto parsed = bridge::parseFacebookLoginAnswer(answer);
    // A failed or malformed answer ends here, before a field or setting is changed and without a
    // bind request.
    if (!parsed) {
        engine::logInfo(answer == "0" ? "the social login failed"
                                      : "the social login answer is malformed; taken as a failed login");
        return;
    }
    newid = parsed->userid;
    newtoken = parsed->token;
    if (parsed->expires) userdata_util::save_str(setting_key::fbexpires, *parsed->expires);
    // An empty fbusername marks that no profile is stored yet. Once it is set, later logins keep
    // the stored id, photo and name, while the bind below still sends the fresh ones. A failed
    // photo download empties it again, so the next login stores the profile and tries the photo
    // once more. The name must therefore be saved before the download starts, or an immediate
    // failure would be overwritten.
    if (userdata_util::get_str(setting_key::fbusername).empty()) {
        userdata_util::save_str(setting_key::fbid, parsed->userid);
        userdata_util::save_str(setting_key::fbphoto, parsed->photo);
        userdata_util::save_str(setting_key::fbusername, parsed->name);
        if (!parsed->photo.empty()) downloadUserPhoto(parsed->photo);
    }
    bind_platform(LoginDefine::OPENID::FB_OPENID, parsed->token, parsed->name, parsed->photo);
}

void LoginManager::downloadUserPhoto(const std::string& url) {
    std::shared_ptr<DownloadPic> down = DownloadPic::create();
    if (!down) {
        // Without a downloader the photo never arrives: the same as a failed download.
        userdata_util::save_str(setting_key::fbusername, "");
        return;
    }
    DownloadPic::CallbackRecord record;
    record.params = down;  // kept until the final report
    // The callback captures nothing of the manager and touches only the settings, so it needs no
    // watch on life_. Reports other than a failure are ignored.
    record.callback = [](const DownloadEvent& event, const std::any&) {
        if (!event.isFailed()) return;
        engine::logWarning("the player's photo could not be downloaded");
        userdata_util::save_str(setting_key::fbusername, "");
    };
    down->requestPic(url, kUserPhotoFile, std::move(record));
}

// Unlike the phone's answer, this replaces the stored profile each time, whether or not a name is
// already kept, and it downloads no photo.
void LoginManager::bindDesktopIdentity(const SocialIdentity& identity) {
    bind_platform(LoginDefine::OPENID::FB_OPENID, identity.token, identity.name, identity.photo);
    userdata_util::save_str(setting_key::fbid, identity.userid);
    userdata_util::save_str(setting_key::fbphoto, identity.photo);
    userdata_util::save_str(setting_key::fbusername, identity.name);
    // The expiry is stored in milliseconds: at Unix time 1700000000, adding 360000 seconds gives
    // 1700360000, stored as 1700360000000.
    const long long expires = (time_util::getUnixTime() + kDesktopExpirySeconds) * 1000;
    userdata_util::save_str(setting_key::fbexpires, std::to_string(expires));
}

// The fields must be set before the send, which builds its message from them. A new bind
// overwrites the pending one, so a later archive request speaks for the latest bind.
void LoginManager::bind_platform(int plat, const std::string& token, const std::string& displayName,
                                 const std::string& photo) {
    openplat = plat;
    opentoken = token;
    name = displayName;
    img = photo;
    send_platform_bind_c2s();
}

void LoginManager::send_platform_bind_c2s() {
    nlohmann::json msg = {
        {"opentype", openplat}, {"deviceid", deviceId()}, {"token", opentoken}, {"name", name}, {"img", img}};
    m_packet->send_platform_bind_c2s(std::move(msg), true, global().NetworkDefine.PATH_BIND);
}

// Needs an earlier bind_platform call: before one, openplat is 0 and the token, name and picture
// are empty.
void LoginManager::send_platform_bind_use_archive_c2s() {
    nlohmann::json msg = {
        {"opentype", openplat}, {"token", opentoken}, {"name", name}, {"img", img}, {"deviceid", deviceId()}};
    m_packet->send_platform_bind_use_archive_c2s(std::move(msg), true, global().NetworkDefine.PATH_BIND);
}

void LoginManager::recv_platform_bind_success_s2c(const nlohmann::json&) {
    engine::logInfo("the social account is bound; restarting");
    // Waiting requests are dropped first, so that none of them is left over when the client starts
    // again.
    callMgr(global().networkMgr, "networkMgr:removeAllMsgQueue",
            [](NetworkManagerInterface& network) { network.removeAllMsgQueue(); });
    GameStart::restart();
}

void LoginManager::recv_platform_bind_conflict_s2c(const nlohmann::json& msg) {
    const auto it = msg.find("conflictinfo");
    if (it == msg.end() || it->is_null()) {
        engine::logInfo("a bind conflict without conflictinfo; nothing to show");
        return;
    }
    if (!it->is_array()) {
        engine::logWarning("the bind conflict's conflictinfo is not a list; nothing shown");
        return;
    }
    // The reply is const, so the list is copied once and then moved into the argument. It must go
    // in as nlohmann::json, the type _openPopWnd asks for at position 0.
    nlohmann::json conflictinfo = *it;
    callMgr(global().popwndMgr, "popwndMgr:open",
            [&](PopWindowManager& w) { w.open(WND_NAME::POP_WND, {std::any(std::move(conflictinfo))}); });
}

void LoginManager::recv_platform_bind_failed_s2c(const nlohmann::json& msg) {
    engine::logWarning("the binding was refused (reason " + msg.value("reasonid", nlohmann::json()).dump() + ")");
}

void LoginManager::recv_platform_bind_use_archive_success_s2c(const nlohmann::json&) {
    engine::logInfo("the bound account's archive is loaded; restarting");
    GameStart::restart();
}

void LoginManager::recv_platform_bind_use_archive_failed_s2c(const nlohmann::json& msg) {
    engine::logWarning("loading the bound account's archive was refused (reason " +
                       msg.value("reasonid", nlohmann::json()).dump() + ")");
}

// ---- windows ----

std::shared_ptr<BaseWnd> LoginManager::_openWnd(const WndArgs&) {
    return m_wnd.open(WND_LAYER, WND_NAME::LOGIN_WND, [] { return engine::Node::create<LoginWnd>(); });
}

void LoginManager::_closeWnd(const WndArgs&) { m_wnd.close(); }

std::shared_ptr<BaseWnd> LoginManager::_openPopWnd(const WndArgs& args) {
    // This comes before the argument check, so an open window is given back even when args holds
    // no record, and a second conflict does not replace the one on show.
    if (auto open = m_popwnd.get()) return open;
    const auto* conflictinfo = wndArg<nlohmann::json>(args, 0, "PopWnd");
    if (!conflictinfo) {
        engine::logWarning("the conflict window needs the conflict record");
        return nullptr;
    }
    return m_popwnd.open(MSG_LAYER, WND_NAME::POP_WND, [&] { return engine::Node::create<PopWnd>(*conflictinfo); });
}

void LoginManager::_closePopWnd(const WndArgs&) { m_popwnd.close(); }
