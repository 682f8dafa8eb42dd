#pragma once
// A client of the account web service, which keys a player account to the device and to the player's
// Google, Facebook and Game Center identities. Every call is one signed HTTP GET below
// CONFIG_ACCOUNT_URL whose JSON reply ("result", "info") goes to the caller's success or error callback;
// several may be in flight, each with its own callbacks. Besides the requests the helper keeps the
// identities and bound flags of the last login reply and the persisted old-device flag.
//
// Query: deviceid first, then the request's own keys, then time (local unix seconds) and sign, every
// value form-encoded. The signature is taken over the time and the request's signed values before
// encoding, under the configured key CONFIG_ACCOUNT_SIGN_KEY; without a key nothing is sent (logged).
// A request that fails in transport reaches neither callback.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/network/HttpLayer.h"
#include "app/world/manager/LifeToken.h"

class AccountBindHelper {
public:
    // The service's own error number, or the failed-request code; absent when a refusal's "info" holds
    // no number.
    using ErrorCallback = std::function<void(std::optional<int> code)>;
    using LoginSuccess = std::function<void(const nlohmann::json& uid)>;
    using CheckSuccess = std::function<void(bool isBound)>;
    using CheckError = std::function<void()>;
    using DoneSuccess = std::function<void()>;
    using NewGameSuccess = std::function<void(const nlohmann::json& info)>;

    // The engine's HTTP client.
    AccountBindHelper();
    // Tests: another HTTP layer.
    explicit AccountBindHelper(std::unique_ptr<HttpLayer> layer);
    ~AccountBindHelper();
    AccountBindHelper(const AccountBindHelper&) = delete;
    AccountBindHelper& operator=(const AccountBindHelper&) = delete;

    // ---- logins ----
    void device_login(LoginSuccess onSuccess, ErrorCallback onError);
    void google_login(const std::string& gmail, const std::string& gid, LoginSuccess onSuccess, ErrorCallback onError);
    void fb_login(const std::string& fbid, LoginSuccess onSuccess, ErrorCallback onError);
    void gamecenter_login(const std::string& id, LoginSuccess onSuccess, ErrorCallback onError);
    // ---- bind checks ----
    void check_google_bind(const std::string& gmail, const std::string& gid, CheckSuccess onSuccess,
                           CheckError onError);
    void check_fb_bind(const std::string& fbid, CheckSuccess onSuccess, CheckError onError);
    void check_gamecenter_bind(const std::string& id, CheckSuccess onSuccess, CheckError onError);
    // ---- binds and unbinds (the local identities change only through set_ and reset_) ----
    void google_bind(const std::string& gmail, const std::string& gid, DoneSuccess onSuccess, ErrorCallback onError);
    void fb_bind(const std::string& fbid, const std::string& fbname, DoneSuccess onSuccess, ErrorCallback onError);
    void gamecenter_bind(const std::string& id, const std::string& name, DoneSuccess onSuccess, ErrorCallback onError);
    void google_unbind(DoneSuccess onSuccess, ErrorCallback onError);
    void fb_unbind(DoneSuccess onSuccess, ErrorCallback onError);
    void gamecenter_unbind(DoneSuccess onSuccess, ErrorCallback onError);
    // ---- the device ----
    void newgame(NewGameSuccess onSuccess, ErrorCallback onError);
    // Reports the device as old; the reply only goes to the log.
    void update_olddevice_to_server();
    // Flags the device old once (stored in "BOOL_OLD_DEVICE"), and reports it in every case.
    void set_olddevice();

    // ---- URL builders ----
    // Query pairs in their order, before encoding.
    using Query = std::vector<std::pair<std::string, std::string>>;
    std::string device_login_url() const;
    std::string google_login_url(const std::string& gmail, const std::string& gid) const;
    std::string fb_login_url(const std::string& fbid) const;
    std::string gamecenter_login_url(const std::string& id) const;
    std::string check_google_url(const std::string& gmail, const std::string& gid) const;
    std::string check_fb_url(const std::string& fbid) const;
    std::string check_gamecenter_url(const std::string& id) const;
    std::string google_bind_url(const std::string& gmail, const std::string& gid) const;
    std::string fb_bind_url(const std::string& fbid, const std::string& fbname) const;
    std::string gamecenter_bind_url(const std::string& id, const std::string& name) const;
    std::string google_unbind_url() const;
    std::string fb_unbind_url() const;
    std::string gamecenter_unbind_url() const;
    std::string newgame_url() const;
    std::string update_olddevice_url() const;

    // ---- local state ----
    // Android: bound to Facebook or Google; iOS: to Facebook or Game Center; elsewhere false.
    bool is_bind() const;
    // An account text of the social login bridge: "" and "0" give false; otherwise its parts between
    // "#", true from two parts on.
    static std::pair<bool, std::vector<std::string>> parse_account(const std::string& account);
    void reset();
    void reset_fb();
    void reset_google();
    void reset_gamecenter();
    void set_fb(const std::string& fbid, const std::string& fbname);
    void set_google(const std::string& gid, const std::string& gmail);
    void set_gamecenter(const std::string& id, const std::string& name);

    bool m_isBindFaceBook = false;
    bool m_isBindGoogle = false;
    bool m_isBindGameCenter = false;
    std::string m_fbId, m_fbName;
    std::string m_gmail, m_gid;
    std::string m_gameCenterId, m_gameCenterName;
    bool m_isOldDevice = false;

private:
    // The full URL of a request: base, path, then deviceid, the own keys, time and sign.
    std::string buildUrl(const std::string& path, const std::string& deviceid, const Query& ownKeys,
                         const std::vector<std::string>& signedValues) const;
    // Sends a GET; `onReply` gets the reply text of a status 200, `onStatus` the other statuses.
    void get(const std::string& url, std::function<void(const std::string& body)> onReply,
             std::function<void(int status)> onStatus);
    void login_core(const std::string& url, LoginSuccess onSuccess, ErrorCallback onError);
    void check_bind_core(const std::string& url, CheckSuccess onSuccess, CheckError onError);
    void bind_core(const std::string& url, DoneSuccess onSuccess, ErrorCallback onError);
    void unbind_code(const std::string& url, DoneSuccess onSuccess, ErrorCallback onError);
    void process_login_response(const std::string& body, const LoginSuccess& onSuccess, const ErrorCallback& onError);
    void process_check_response(const std::string& body, const CheckSuccess& onSuccess, const CheckError& onError);
    void process_bind_response(const std::string& body, const DoneSuccess& onSuccess, const ErrorCallback& onError);
    void process_unbind_response(const std::string& body, const DoneSuccess& onSuccess, const ErrorCallback& onError);
    void process_newgame_response(const std::string& body, const NewGameSuccess& onSuccess,
                                  const ErrorCallback& onError);

    std::unique_ptr<HttpLayer> http_;
    // Expires with the helper: a reply that arrives later reaches nothing.
    LifeToken life_;
};
