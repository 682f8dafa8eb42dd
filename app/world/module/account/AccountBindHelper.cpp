/*
 * Talks to the account server about logins, bindings and new games, and keeps which accounts are
 * bound. A request method builds a signed URL through buildUrl, hands it to get directly or
 * through one of the core methods, and the body comes back to a process method that calls the
 * caller's success or error function. A successful login reply overwrites the stored ids, names
 * and bound flags; bind and unbind replies leave them alone, so set_fb, reset_fb and their
 * siblings are there to update them. The old-device mark is separate: it is saved on the device
 * and survives reset.
 */
#include "app/world/module/account/AccountBindHelper.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "app/Global.h"
#include "app/define/userdata_define.h"
#include "app/utils/gm_http_util.h"
#include "app/utils/time_util.h"
#include "app/utils/userdata_util.h"
#include "app/world/module/account/gm_req_define.h"
#include "engine/base/log.h"
#include "engine/platform/device.h"

namespace {

using nlohmann::json;

constexpr const char* kSignKey = "CONFIG_ACCOUNT_SIGN_KEY";

// The signing key, read without a log line whatever it holds.
std::string signKey() {
    // No current Global, a missing entry and one that is not text all give an empty key, which get
    // takes as a reason not to send.
    if (!Global::hasCurrent()) return {};
    const json& values = global().config.values();
    auto found = values.find(kSignKey);
    return found != values.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::string baseUrl() { return Global::hasCurrent() ? global().config.getString("CONFIG_ACCOUNT_URL") : std::string(); }

// The path part of a request URL, for log lines (the query holds the signature).
std::string pathOf(const std::string& url) {
    const std::size_t query = url.find('?');
    return query == std::string::npos ? url : url.substr(0, query);
}

// A reply object with a "result", or nothing.
std::optional<json> replyObject(const std::string& body) {
    // Parsing with exceptions off turns bad text into a discarded value, which is_object rejects
    // just as it does an array or a bare number.
    json reply = json::parse(body, nullptr, false);
    if (!reply.is_object() || !reply.contains("result")) {
        engine::logWarning("malformed reply: " + body);
        return std::nullopt;
    }
    return reply;
}

// Relies on replyObject having found "result": operator[] on a const json must not be used with an
// absent key. A result that is not text counts as not ok.
bool isOk(const json& reply) {
    const json& result = reply["result"];
    return result.is_string() && result.get_ref<const std::string&>() == "ok";
}

// A number, or a text holding one; whole numbers that fit an int only.
std::optional<int> numberOf(const json& value) {
    if (value.is_number_integer()) {
        const auto n = value.get<long long>();
        // Tested before narrowing, so 3000000000 is refused instead of turning into some other
        // int.
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(n);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 7.0 passes as 7 and 7.5 is refused. The range test has to precede the cast, since
        // converting a double outside int's range is undefined.
        if (std::trunc(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(d);
    }
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    int n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must be consumed: "12" gives 12, while "12a", " 12", "+12" and a number too
    // large for an int give nothing.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return n;
}

// A text field of the account object; missing counts as "", a number as its decimal text.
std::string textOf(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end()) return {};
    if (found->is_string()) return found->get<std::string>();
    if (found->is_number()) return found->dump();
    // null, booleans, arrays and objects count as missing too.
    return {};
}

}  // namespace

AccountBindHelper::AccountBindHelper() : AccountBindHelper(std::make_unique<EngineHttpLayer>()) {}

// Starts with no account bound, but takes the old-device mark from the saved user data, false when
// none was saved.
AccountBindHelper::AccountBindHelper(std::unique_ptr<HttpLayer> layer) : http_(std::move(layer)) {
    reset();
    m_isOldDevice = userdata_util::get_bool(USERDATA_KEY_BOOL_OLD_DEVICE, false);
}

AccountBindHelper::~AccountBindHelper() = default;

// ---- URLs ----

std::string AccountBindHelper::buildUrl(const std::string& path, const std::string& deviceid, const Query& ownKeys,
                                        const std::vector<std::string>& signedValues) const {
    // Read once, so that the signed time and the time in the query are the same value.
    const std::string time = std::to_string(time_util::getUnixTime());
    // The signed list is the time followed by signedValues in the caller's order, all unencoded;
    // encoding happens on the way into the URL. For fbid "42" on device "d1" at time 1000,
    // fb_login_url signs 1000, 42, d1, and its query runs deviceid=d1, fbid=42, time=1000, then
    // sign.
    std::vector<std::string> signing{time};
    signing.insert(signing.end(), signedValues.begin(), signedValues.end());
    const std::string sign = gm_http_util::make_sign(signKey(), signing);

    std::string url = baseUrl() + path + "?deviceid=" + gm_http_util::url_encode(deviceid);
    // Keys go in unencoded, so they must be plain names like the literals the callers below use.
    for (const auto& [key, value] : ownKeys) url += "&" + key + "=" + gm_http_util::url_encode(value);
    url += "&time=" + gm_http_util::url_encode(time) + "&sign=" + gm_http_util::url_encode(sign);
    return url;
}

// The device id serves twice: as deviceid in the query and as the one signed value after the time.
std::string AccountBindHelper::device_login_url() const {
    const std::string device = engine::Device::instance().getDeviceId();
    return buildUrl("/account/devicelogin", device, {}, {device});
}
// The signed order is not the query's: gmail, device, gid are signed, with the device in the
// middle, while the query has deviceid, gmail, gid. The Google check and bind URLs sign in the
// same order.
std::string AccountBindHelper::google_login_url(const std::string& gmail, const std::string& gid) const {
    const std::string device = engine::Device::instance().getDeviceId();
    return buildUrl("/account/googlelogin", device, {{"gmail", gmail}, {"gid", gid}}, {gmail, device, gid});
}
// The fbid is signed ahead of the device, though the query starts with the device. The Facebook
// check and bind URLs and the three Game Center ones with an id follow the same pattern.
std::string AccountBindHelper::fb_login_url(const std::string& fbid) const {
    const std::string device = engine::Device::instance().getDeviceId();
    return buildUrl("/account/fblogin", device, {{"fbid", fbid}}, {fbid, device});
}
std::string AccountBindHelper::gamecenter_login_url(const std::string& id) const {
    const std::string device = engine::Device::instance().getDeviceId();
    return buildUrl("/account/gclogin", device, {{"id", id}}, {id, device});
}
std::string AccountBindHelper::check_google_url(const std::string& gmail, const std::string& gid) const {
    const std::string device = engine::Device::instance().getDeviceId();
    return buildUrl("/account/checkgooglebind", device, {{"gmail", gmail}, {"gid", gid}}, {gmail, device, gid});
}
std::string AccountBindHelper::check_fb_url(const std::string& fbid) const {
    const std::string device = engine::Device::instance().getDeviceId();
    return buildUrl("/account/checkfbbind", device, {{"fbid", fbid}}, {fbid, device});
}
std::string AccountBindHelper::check_gamecenter_url(const std::string& id) const {
    const std::string device = engine::Device::instance().getDeviceId();
    return buildUrl("/account/checkgcbind", device, {{"id", id}}, {id, device});
}
std::string AccountBindHelper::google_bind_url(const std::string& gmail, const std::string& gid) const {
    const std::string device = engine::Device::instance().getDeviceId();
    return buildUrl("/account/googlebind", device, {{"gmail", gmail}, {"gid", gid}}, {gmail, device, gid});
}
// fbname goes into the query alone; the signed list stays fbid and device, as for login.
std::string AccountBindHelper::fb_bind_url(const std::string& fbid, const std::string& fbname) const {
    const std::string device = engine::Device::instance().getDeviceId();
    return buildUrl("/account/fbbind", device, {{"fbid", fbid}, {"fbname", fbname}}, {fbid, device});
}
// Follows fb_bind_url: name is in the query, and the signed list stays id and device.
std::string AccountBindHelper::gamecenter_bind_url(const std::string& id, const std::string& name) const {
    const std::string device = engine::Device::instance().getDeviceId();
    return buildUrl("/account/gcbind", device, {{"id", id}, {"name", name}}, {id, device});
}
// Names no account, just the device; the path says which kind of binding is to go.
std::string AccountBindHelper::google_unbind_url() const {
    const std::string device = engine::Device::instance().getDeviceId();
    return buildUrl("/account/googleunbind", device, {}, {device});
}
std::string AccountBindHelper::fb_unbind_url() const {
    const std::string device = engine::Device::instance().getDeviceId();
    return buildUrl("/account/fbunbind", device, {}, {device});
}
std::string AccountBindHelper::gamecenter_unbind_url() const {
    const std::string device = engine::Device::instance().getDeviceId();
    return buildUrl("/account/gcunbind", device, {}, {device});
}
std::string AccountBindHelper::newgame_url() const {
    const std::string device = engine::Device::instance().getDeviceId();
    return buildUrl("/account/new", device, {}, {device});
}
std::string AccountBindHelper::update_olddevice_url() const {
    const std::string device = engine::Device::instance().getDeviceId();
    return buildUrl("/account/olddevice", device, {}, {device});
}

// ---- sending ----

void AccountBindHelper::get(const std::string& url, std::function<void(const std::string& body)> onReply,
                            std::function<void(int status)> onStatus) {
    // Reduced to the path up front, because the log lines below use it in place of the full URL.
    const std::string path = pathOf(url);
    // Without a key nothing is sent and neither callback runs.
    if (signKey().empty()) {
        engine::logWarning("no signing key is configured; " + path + " not sent");
        return;
    }
    engine::HttpRequest request;
    request.method = engine::HttpMethod::Get;
    request.url = url;
    // The handlers from the core methods hold a raw `this`. The token expires with the helper, so
    // a reply that arrives after its destruction is dropped before they are touched.
    auto alive = life_.watch();
    request.onComplete = [alive, path, onReply = std::move(onReply),
                          onStatus = std::move(onStatus)](const engine::HttpResponse& response) {
        if (alive.expired()) return;
        // A request that got no answer ends with the warning; onStatus is kept for answers whose
        // status is not 200.
        if (!response.answered()) {
            engine::logWarning("" + path + " failed, error " + std::to_string(response.errorCode) + ": " +
                               response.error);
            return;
        }
        if (response.status != 200) {
            engine::logWarning("" + path + " answered status " + std::to_string(response.status));
            if (onStatus) onStatus(response.status);
            return;
        }
        if (onReply) onReply(response.body);
    };
    http_->send(std::move(request));
}

// Pairs the two outcomes of get: a body goes to process_login_response, and a status other than
// 200 becomes Err_Req_Error. onError is copied into both handlers because either may need it, and
// it may be empty.
void AccountBindHelper::login_core(const std::string& url, LoginSuccess onSuccess, ErrorCallback onError) {
    get(
        url, [this, onSuccess, onError](const std::string& body) { process_login_response(body, onSuccess, onError); },
        [onError](int) {
            if (onError) onError(REQ_ERROR_CODE::Err_Req_Error);
        });
}

// CheckError takes no argument, so the status is dropped, and to the caller a bad status looks the
// same as a refused or malformed reply.
void AccountBindHelper::check_bind_core(const std::string& url, CheckSuccess onSuccess, CheckError onError) {
    get(
        url, [this, onSuccess, onError](const std::string& body) { process_check_response(body, onSuccess, onError); },
        [onError](int) {
            if (onError) onError();
        });
}

// Works as login_core does, but its success callback carries no data: a caller that wants the new
// binding remembered has to store it itself.
void AccountBindHelper::bind_core(const std::string& url, DoneSuccess onSuccess, ErrorCallback onError) {
    get(
        url, [this, onSuccess, onError](const std::string& body) { process_bind_response(body, onSuccess, onError); },
        [onError](int) {
            if (onError) onError(REQ_ERROR_CODE::Err_Req_Error);
        });
}

// Differs from bind_core in the reader alone, which in turn forwards to process_bind_response.
void AccountBindHelper::unbind_code(const std::string& url, DoneSuccess onSuccess, ErrorCallback onError) {
    get(
        url, [this, onSuccess, onError](const std::string& body) { process_unbind_response(body, onSuccess, onError); },
        [onError](int) {
            if (onError) onError(REQ_ERROR_CODE::Err_Req_Error);
        });
}

void AccountBindHelper::device_login(LoginSuccess onSuccess, ErrorCallback onError) {
    login_core(device_login_url(), std::move(onSuccess), std::move(onError));
}
// gmail comes before gid here and in the other Google requests, while set_google takes gid first.
// Both are strings, so a swap would compile.
void AccountBindHelper::google_login(const std::string& gmail, const std::string& gid, LoginSuccess onSuccess,
                                     ErrorCallback onError) {
    login_core(google_login_url(gmail, gid), std::move(onSuccess), std::move(onError));
}
void AccountBindHelper::fb_login(const std::string& fbid, LoginSuccess onSuccess, ErrorCallback onError) {
    login_core(fb_login_url(fbid), std::move(onSuccess), std::move(onError));
}
void AccountBindHelper::gamecenter_login(const std::string& id, LoginSuccess onSuccess, ErrorCallback onError) {
    login_core(gamecenter_login_url(id), std::move(onSuccess), std::move(onError));
}
void AccountBindHelper::check_google_bind(const std::string& gmail, const std::string& gid, CheckSuccess onSuccess,
                                          CheckError onError) {
    check_bind_core(check_google_url(gmail, gid), std::move(onSuccess), std::move(onError));
}
void AccountBindHelper::check_fb_bind(const std::string& fbid, CheckSuccess onSuccess, CheckError onError) {
    check_bind_core(check_fb_url(fbid), std::move(onSuccess), std::move(onError));
}
void AccountBindHelper::check_gamecenter_bind(const std::string& id, CheckSuccess onSuccess, CheckError onError) {
    check_bind_core(check_gamecenter_url(id), std::move(onSuccess), std::move(onError));
}
void AccountBindHelper::google_bind(const std::string& gmail, const std::string& gid, DoneSuccess onSuccess,
                                    ErrorCallback onError) {
    bind_core(google_bind_url(gmail, gid), std::move(onSuccess), std::move(onError));
}
void AccountBindHelper::fb_bind(const std::string& fbid, const std::string& fbname, DoneSuccess onSuccess,
                                ErrorCallback onError) {
    bind_core(fb_bind_url(fbid, fbname), std::move(onSuccess), std::move(onError));
}
void AccountBindHelper::gamecenter_bind(const std::string& id, const std::string& name, DoneSuccess onSuccess,
                                        ErrorCallback onError) {
    bind_core(gamecenter_bind_url(id, name), std::move(onSuccess), std::move(onError));
}
void AccountBindHelper::google_unbind(DoneSuccess onSuccess, ErrorCallback onError) {
    unbind_code(google_unbind_url(), std::move(onSuccess), std::move(onError));
}
void AccountBindHelper::fb_unbind(DoneSuccess onSuccess, ErrorCallback onError) {
    unbind_code(fb_unbind_url(), std::move(onSuccess), std::move(onError));
}
void AccountBindHelper::gamecenter_unbind(DoneSuccess onSuccess, ErrorCallback onError) {
    unbind_code(gamecenter_unbind_url(), std::move(onSuccess), std::move(onError));
}

// Goes to get directly instead of through bind_core, because its success callback receives the
// reply's info.
void AccountBindHelper::newgame(NewGameSuccess onSuccess, ErrorCallback onError) {
    get(
        newgame_url(),
        [this, onSuccess, onError](const std::string& body) { process_newgame_response(body, onSuccess, onError); },
        [onError](int) {
            if (onError) onError(REQ_ERROR_CODE::Err_Req_Error);
        });
}

// The answer is logged and has no further effect. The null onStatus is allowed because get tests
// it before calling.
void AccountBindHelper::update_olddevice_to_server() {
    get(
        update_olddevice_url(), [](const std::string& body) { engine::logInfo("old-device report answered: " + body); },
        nullptr);
}

// Saves the mark when it is first set, but sends the report on each call, so a login that returns
// olddevice again repeats the report.
void AccountBindHelper::set_olddevice() {
    if (!m_isOldDevice) {
        m_isOldDevice = true;
        userdata_util::save_bool(USERDATA_KEY_BOOL_OLD_DEVICE, true);
    }
    update_olddevice_to_server();
}

// ---- replies ----

void AccountBindHelper::process_login_response(const std::string& body, const LoginSuccess& onSuccess,
                                               const ErrorCallback& onError) {
    // Nothing is stored until the reply has passed all three checks below, so a failed login
    // leaves the earlier account data in place.
    std::optional<json> reply = replyObject(body);
    if (!reply) {
        if (onError) onError(REQ_ERROR_CODE::Err_Req_Error);
        return;
    }
    // A missing info becomes null, which numberOf and is_object both turn down.
    const json info = reply->value("info", json());
    if (!isOk(*reply)) {
        // A refused login carries its code in info: 3 or "3" reaches onError as 3, and anything
        // unreadable as Err_Req_Error.
        if (onError) onError(numberOf(info).value_or(REQ_ERROR_CODE::Err_Req_Error));
        return;
    }
    if (!info.is_object()) {
        engine::logWarning("a login reply without its account: " + body);
        if (onError) onError(REQ_ERROR_CODE::Err_Req_Error);
        return;
    }
    // All six fields are overwritten, so a field the account lacks clears what was held from
    // before.
    m_gmail = textOf(info, "gmail");
    m_gid = textOf(info, "gid");
    m_fbId = textOf(info, "fbid");
    m_fbName = textOf(info, "fbname");
    m_gameCenterId = textOf(info, "gamecenterid");
    m_gameCenterName = textOf(info, "gamecentername");
    // Going through textOf lets the number 1 match as well as the text "1". The call sends a
    // request of its own while this reply is still being handled.
    if (textOf(info, "olddevice") == "1") set_olddevice();
    // The flags follow from the ids alone, so they must be set after the fields above. An account
    // with just a gid of "g1" leaves Google bound and the other two not; gmail and the names play
    // no part.
    m_isBindFaceBook = !m_fbId.empty();
    m_isBindGoogle = !m_gid.empty();
    m_isBindGameCenter = !m_gameCenterId.empty();
    // Passed on as raw json, null when the account has no uid, so the callback has to check its
    // type.
    if (onSuccess) onSuccess(info.value("uid", json()));
}

void AccountBindHelper::process_check_response(const std::string& body, const CheckSuccess& onSuccess,
                                               const CheckError& onError) {
    std::optional<json> reply = replyObject(body);
    // A malformed reply and a refused one end alike, as CheckError has no way to tell them apart.
    if (!reply || !isOk(*reply)) {
        if (onError) onError();
        return;
    }
    const json info = reply->value("info", json());
    // Just the text "0" means not bound, giving onSuccess(false). Any other info, such as "5" or a
    // missing one, gives onSuccess(true).
    const bool notBound = info.is_string() && info.get_ref<const std::string&>() == "0";
    if (onSuccess) onSuccess(!notBound);
}

void AccountBindHelper::process_bind_response(const std::string& body, const DoneSuccess& onSuccess,
                                              const ErrorCallback& onError) {
    // Three kinds of failure end in onError: a malformed reply and a refusal without info give
    // Err_Req_Error, and a refusal with info gives its code.
    std::optional<json> reply = replyObject(body);
    if (!reply) {
        if (onError) onError(REQ_ERROR_CODE::Err_Req_Error);
        return;
    }
    if (isOk(*reply)) {
        if (onSuccess) onSuccess();
        return;
    }
    if (!reply->contains("info")) {
        if (onError) onError(REQ_ERROR_CODE::Err_Req_Error);
        return;
    }
    // Unlike the login path, an info that holds no number is passed on as an empty optional, so
    // the callback has to allow for a missing code.
    if (onError) onError(numberOf((*reply)["info"]));
}

// Unbind replies have the same form as bind replies, so a change to process_bind_response changes
// both.
void AccountBindHelper::process_unbind_response(const std::string& body, const DoneSuccess& onSuccess,
                                                const ErrorCallback& onError) {
    process_bind_response(body, onSuccess, onError);
}

void AccountBindHelper::process_newgame_response(const std::string& body, const NewGameSuccess& onSuccess,
                                                 const ErrorCallback& onError) {
    std::optional<json> reply = replyObject(body);
    // Info is required even when the result is ok, since it is what onSuccess receives.
    if (!reply || !reply->contains("info")) {
        if (onError) onError(REQ_ERROR_CODE::Err_Req_Error);
        return;
    }
    if (isOk(*reply)) {
        if (onSuccess) onSuccess((*reply)["info"]);
        return;
    }
    // As for bind, the optional is empty when info holds no number.
    if (onError) onError(numberOf((*reply)["info"]));
}

// ---- local state ----

bool AccountBindHelper::is_bind() const {
    // Counts just the bindings the platform offers: an account bound to Google alone gives true on
    // android and false on ios. On other platforms the answer is false whatever the flags say.
    const std::string& platform = engine::Device::instance().getPlatformName();
    if (platform == "android") return m_isBindFaceBook || m_isBindGoogle;
    if (platform == "ios") return m_isBindFaceBook || m_isBindGameCenter;
    return false;
}

// Splits a text at its '#' marks and reports whether there were at least two parts. "id#name"
// gives true with id and name, while an empty text, "0" and "id" give false with an empty list.
std::pair<bool, std::vector<std::string>> AccountBindHelper::parse_account(const std::string& account) {
    if (account.empty() || account == "0") return {false, {}};
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t mark = account.find('#', start);
        // Empty parts are kept: "a#" yields "a" and "", and "a##b" yields three parts. The last
        // part, with no mark behind it, runs to the end of the text and ends the loop.
        parts.push_back(account.substr(start, mark == std::string::npos ? std::string::npos : mark - start));
        if (mark == std::string::npos) break;
        start = mark + 1;
    }
    if (parts.size() < 2) return {false, {}};
    return {true, parts};
}

// Forgets the three bindings on this side alone; no request is sent, and m_isOldDevice keeps its
// value.
void AccountBindHelper::reset() {
    reset_fb();
    reset_google();
    reset_gamecenter();
}

// Clears the flag together with the id and name, so is_bind never sees a flag without its data
// after a reset. The other two resets do the same for theirs.
void AccountBindHelper::reset_fb() {
    m_isBindFaceBook = false;
    m_fbId.clear();
    m_fbName.clear();
}

void AccountBindHelper::reset_google() {
    m_isBindGoogle = false;
    m_gmail.clear();
    m_gid.clear();
}

void AccountBindHelper::reset_gamecenter() {
    m_isBindGameCenter = false;
    m_gameCenterId.clear();
    m_gameCenterName.clear();
}

// Sets the flag whatever the id holds, whereas a login derives it from a non-empty id. A caller
// with an empty fbid should use reset_fb instead.
void AccountBindHelper::set_fb(const std::string& fbid, const std::string& fbname) {
    m_fbId = fbid;
    m_fbName = fbname;
    m_isBindFaceBook = true;
}

// Takes gid first, the reverse of google_bind and google_login, which take gmail first.
void AccountBindHelper::set_google(const std::string& gid, const std::string& gmail) {
    m_gid = gid;
    m_gmail = gmail;
    m_isBindGoogle = true;
}

// Stores the values locally, as the other two setters do; the server learns of a binding through
// gamecenter_bind.
void AccountBindHelper::set_gamecenter(const std::string& id, const std::string& name) {
    m_gameCenterId = id;
    m_gameCenterName = name;
    m_isBindGameCenter = true;
}
