/*
 * Sends game requests one at a time from a FIFO queue, keeping the job in flight at its head so
 * that it can be repeated. SendMsg frames, signs and queues a message; updateSend posts the head
 * when the state is IDLE and moves it to SENDING. sendCallBack only stores a 200 reply; Update
 * later buffers it and sets WAIT, and dispatch decodes it, matches its serials and delivers its
 * messages. From WAIT, onResponseMsg frees the queue and reTrySend repeats the head after a delay.
 * Running Update before dispatch lets a reply be handled in the tick that buffers it.
 */
#include "app/network/HttpClient.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

#include "app/Global.h"
#include "app/define/game_define.h"
#include "app/define/userdata_define.h"
#include "app/network/NetworkManager.h"
#include "app/network/SessionData.h"
#include "app/utils/time_util.h"
#include "app/utils/userdata_util.h"
#include "engine/base/log.h"
#include "engine/base/md5.h"

namespace {

bool showsNoSpinner(const nlohmann::json& msgid) {
    if (!msgid.is_number_integer()) return false;
    const auto id = msgid.get<long long>();
    return std::find(std::begin(SPINNER_FREE_MSGIDS), std::end(SPINNER_FREE_MSGIDS), id) !=
           std::end(SPINNER_FREE_MSGIDS);
}

std::string msgnameOf(const nlohmann::json& msg) {
    auto it = msg.find("msgname");
    return it != msg.end() && it->is_string() ? it->get<std::string>() : std::string("(no name)");
}

// The serial a reply acknowledges: the digits after the first "serial:" (lower case, no blank before
// the colon) that blanks and then digits follow.
std::optional<long long> serialInHeaders(std::string_view headers) {
    constexpr std::string_view kName = "serial:";
    // A match with no digits after it, as in "serial: x", moves the search on to the next
    // "serial:"; "serial: 12" gives 12. Nothing but blanks up to the end of the text ends the
    // search without a serial.
    for (size_t at = headers.find(kName); at != std::string_view::npos; at = headers.find(kName, at + 1)) {
        size_t digits = headers.find_first_not_of(" \t", at + kName.size());
        if (digits == std::string_view::npos) return std::nullopt;
        size_t end = digits;
        while (end < headers.size() && headers[end] >= '0' && headers[end] <= '9') ++end;
        if (end == digits) continue;
        long long value = 0;
        auto [stop, ec] = std::from_chars(headers.data() + digits, headers.data() + end, value);
        if (ec != std::errc() || stop != headers.data() + end) {
            engine::logWarning("http: the reply's serial header is out of range; ignored");
            return std::nullopt;
        }
        return value;
    }
    return std::nullopt;
}

// The whole text must be one decimal number: "120" gives 120, while "" and "12a" give 0. For
// sendCallBack a 0 makes the last request look as old as the Unix epoch.
long long secondsOrZero(const std::string& text) {
    long long value = 0;
    auto [stop, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && stop == text.data() + text.size() ? value : 0;
}

}  // namespace

HttpClient::HttpClient(NetworkManager& manager, std::unique_ptr<HttpLayer> layer, NetworkServices& services,
                       std::string caFile)
    : manager_(manager), layer_(std::move(layer)), services_(services), caFile_(std::move(caFile)) {}

bool HttpClient::SendMsg(int sn, const nlohmann::json& msg, bool, const std::optional<EndpointRecord>& http_conf) {
    // Framing comes before any change of state, so a message that cannot be framed leaves the
    // queue, msgid and signature as they were. The packet is kept in the job and copied into each
    // post, which is what makes a repost carry the same bytes.
    std::optional<tolvan_pb::Packet> packet = tolvan_pb::encode(msg, global().SessionData.CONTENT_TYPE);
    if (!packet) {
        engine::logError("http: the message " + msgnameOf(msg) + " could not be framed; it is not sent");
        return false;
    }
    auto id = msg.find("msgid");
    msgid = id != msg.end() ? std::optional<nlohmann::json>(*id) : std::nullopt;
    m_msgSendList.push_back({sn, std::move(*packet), http_conf});
    createKey();
    updateSend();
    return true;
}

int HttpClient::genSn() {
    // The wrap comes before the increment, so the int cannot overflow: at INT_MAX_ the value
    // becomes 1 and 2 is returned. Numbering stays clear of 0, which dispatch and onResponseMsg
    // read as no serial.
    if (m_sn >= INT_MAX_) m_sn = 1;
    return ++m_sn;
}

void HttpClient::createKey() {
    m_key_time = std::to_string(time_util::getUnixTime());
    m_sign = engine::md5(global().SessionData.sessionid + global().SessionData.secretKey + m_key_time);
}

bool HttpClient::updateSend() {
    if (m_statu != STATU::IDLE) return false;
    // Each idle call with a delay pending uses up one FRAME_TIME_S and posts nothing, so with a
    // delay of three such steps the fourth call is the first that can post.
    if (m_delaySendTime > 0) {
        m_delaySendTime -= FRAME_TIME_S;
        return false;
    }
    if (m_msgSendList.empty()) return false;
    if (msgid && !showsNoSpinner(*msgid)) showWaitLayer();
    const JobStruct& job = m_msgSendList.front();
    if (!job.p_http) {
        engine::logError("==============================ERROR http info can not be nil");
        return false;
    }
    SetHttpServer(*job.p_http);
    userdata_util::save_str(setting_key::DEVICE_REQUEST_TIME, std::to_string(time_util::getUnixTime()));
    postHeadJob(job);
    return true;
}

void HttpClient::postHeadJob(const JobStruct& job) {
    engine::HttpRequest request;
    request.method = engine::HttpMethod::Post;
    request.url = m_url;
    request.body = job.p_data;
    request.headers.push_back({"serial", std::to_string(job.p_sn)});
    request.headers.push_back({"c_version", userdata_util::get_str(USERDATA_KEY_STR_LOCAL_BIG_VERSION, "")});
    if (!global().SessionData.sessionid.empty())
        request.headers.push_back({"session-id", global().SessionData.sessionid});
    request.headers.push_back({"sign", m_sign});
    request.headers.push_back({"t", m_key_time});
    request.timeoutSeconds = TIME_OUT;
    if (m_isSSL) request.caFile = caFile_;
    auto alive = life_.watch();
    request.onComplete = [this, alive](const engine::HttpResponse& event) {
        if (!alive.expired()) sendCallBack(event);
    };
    // dispatch compares the reply's serials with this one rather than with the queue head, so
    // emptying the queue during a request does not lose the link between reply and request.
    m_postedSn = job.p_sn;
    m_curWWW = layer_->send(std::move(request));
    m_wwwTime = 0;
    m_recvData.reset();
    m_statu = STATU::SENDING;
}

void HttpClient::sendCallBack(const engine::HttpResponse& event) {
    // A completion counts only for the request in flight: one that was given up or replaced has an
    // id that no longer equals m_curWWW and is dropped.
    if (m_statu != STATU::SENDING || !m_curWWW || event.id != *m_curWWW) return;
    if (!event.answered()) {
        // No answer at all: the tick's time-out ends the request.
        engine::logInfo("http: no answer from the game server: " + event.error);
        return;
    }
    if (event.status == 200) {
        onStatus200(event);
        return;
    }
    if (event.status == 401) {
        long long last = secondsOrZero(userdata_util::get_str(setting_key::DEVICE_REQUEST_TIME, "0"));
        const long long since = time_util::getUnixTime() - last;
        // The session is no longer ours: signed in elsewhere when our last request is recent.
        engine::logWarning(
            "http: the game server answered 401 to the request of serial " + serialInFlight() + "; " +
            (since < ALREADY_LOGGED_WINDOW_S ? "asking the player about the other sign-in" : "signing in again"));
        if (since < ALREADY_LOGGED_WINDOW_S)
            showAlreadyDialog();
        else
            reconnect();
        return;
    }
    // The state stays SENDING for other statuses, so no retry starts here; the time-out in Update
    // gives the request up later.
    engine::logError("http: the game server answered status " + std::to_string(event.status) + " (code " +
                     std::to_string(event.errorCode) + (event.error.empty() ? "" : ": " + event.error) + ")");
}

void HttpClient::onStatus200(const engine::HttpResponse& event) {
    // The state stays SENDING until Update picks the body up. Without a serial header recv_sn is
    // left unchanged, and dispatch can still find the serial in the messages.
    m_recvData = event.body;
    if (auto sn = serialInHeaders(event.headerText)) recv_sn = sn;
}

void HttpClient::Update() {
    switch (m_statu) {
        case STATU::WAIT: return;
        case STATU::IDLE:
            if (m_msgSendList.empty())
                heartBeat();
            else
                updateSend();
            return;
        case STATU::SENDING: break;
    }
    // A stored reply is taken before the time is counted, so an answer that is already here wins
    // over the time-out.
    if (m_recvData) {
        std::string body = std::move(*m_recvData);
        m_recvData.reset();
        m_curWWW.reset();
        // WAIT has to be set before dispatch runs, since onResponseMsg, reTrySend and the give-up
        // paths there act only in that state.
        m_statu = STATU::WAIT;
        MsgRead(body);
        m_replyAwaitingAck = true;
        closeWaitLayer();
        return;
    }
    m_wwwTime += FRAME_TIME_S;
    if (m_wwwTime <= TIME_OUT) return;
    engine::logError("http: the request in flight timed out");
    m_statu = STATU::WAIT;
    // Given up, so ended: left running, the HTTP library would post it again by itself if the server
    // dropped its kept-alive connection, and an old serial could reach the server after newer ones.
    if (m_curWWW) layer_->cancel(*m_curWWW);
    m_curWWW.reset();
    closeWaitLayer();
    manager_.onHttpRequestError();
}

void HttpClient::dispatch() {
    std::string packet = m_dataBuff.getJsonBuf();
    // The flag is taken and cleared on each call, so a reply that yielded no packet is given up
    // once and later empty ticks pass quietly.
    const bool replied = std::exchange(m_replyAwaitingAck, false);
    if (packet.empty()) {
        if (replied && m_statu == STATU::WAIT) giveUpUnacknowledged();
        return;
    }
    const std::optional<std::vector<nlohmann::json>> msgs = manager_.dispatcher().decodeReply(packet);
    if (!msgs && m_statu == STATU::WAIT) {
        // Acknowledging a reply nobody can read would lose it for good (a spin's result, its coins):
        // the request is handled like one that timed out, and its repost gets the server's stored reply.
        engine::logError("http: the reply to serial " + serialInFlight() +
                         " cannot be read; it is handled as a time-out and the request goes out again");
        recv_sn.reset();
        manager_.onHttpRequestError();
        return;
    }
    // The serials the reply acknowledges: its header's, then those of its acknowledgement messages.
    std::vector<long long> acknowledged;
    if (recv_sn && *recv_sn != 0) acknowledged.push_back(*recv_sn);
    if (msgs)
        for (const nlohmann::json& msg : *msgs)
            if (auto sn = NetworkManager::acknowledgedBy(msg); sn && *sn != 0) acknowledged.push_back(*sn);

    // Each request's messages are delivered once: only with the acknowledgement of the request that
    // was posted. Any other reply is dropped, and the repost of the same serial and body is answered
    // again from the server's stored reply.
    const bool forPosted =
        m_postedSn && std::find(acknowledged.begin(), acknowledged.end(), *m_postedSn) != acknowledged.end();
    // With serial 7 posted, a reply that acknowledges 7 lands here. A serial from the header is
    // acknowledged before the handlers run; when it came only from a message, deliverAll alone
    // passes it on.
    if (forPosted) {
        if (recv_sn) manager_.responseMsg(*recv_sn);
        if (msgs) manager_.dispatcher().deliverAll(*msgs);
        return;
    }
    if (acknowledged.empty()) {
        giveUpUnacknowledged();
        return;
    }
    // A reply for another serial frees the queue all the same; the head job goes out again.
    engine::logError("http: the reply acknowledged serial " + std::to_string(acknowledged.front()) +
                     ", not the request's; its messages are dropped and the request goes out again");
    // onResponseMsg removes only jobs of the serial it is given, so with 7 posted and 5
    // acknowledged, job 7 stays queued for the repost.
    for (long long sn : acknowledged) manager_.responseMsg(sn);
}

void HttpClient::giveUpUnacknowledged() {
    if (m_statu != STATU::WAIT) return;
    // Waiting for an acknowledgement that never comes would stall the queue for good: give the
    // request up like one that timed out.
    engine::logError(
        "http: the reply acknowledged no request; its messages are dropped and it is handled as a time-out");
    manager_.onHttpRequestError();
}

void HttpClient::MsgRead(std::string_view data) { m_dataBuff.addJsonBuf(data); }

void HttpClient::onResponseMsg(long long sn) {
    // Outside WAIT this does nothing, so a second acknowledgement of the same reply finds IDLE and
    // changes nothing. The state becomes IDLE even when no job has the serial, which lets the head
    // be posted again.
    if (m_statu != STATU::WAIT || sn == 0) return;
    std::erase_if(m_msgSendList, [sn](const JobStruct& job) { return job.p_sn == sn; });
    recv_sn.reset();
    m_statu = STATU::IDLE;
}

std::string HttpClient::serialInFlight() const {
    return m_msgSendList.empty() ? std::string("(none)") : std::to_string(m_msgSendList.front().p_sn);
}

void HttpClient::reTrySend() {
    if (m_statu != STATU::WAIT) return;
    engine::logInfo("http: the request of serial " + serialInFlight() + " goes out again");
    m_statu = STATU::IDLE;
    m_delaySendTime = HTTP_RETRY_DELAY_TIME;
}

void HttpClient::removeAllMsgQueue() { m_msgSendList.clear(); }

void HttpClient::SetHttpServer(const EndpointRecord& p_http) {
    bool changed = m_isSSL != p_http.isSSL || m_serverIp != p_http.serverIp || m_serverPort != p_http.serverPort ||
                   path != p_http.path;
    m_isSSL = p_http.isSSL;
    m_serverIp = p_http.serverIp;
    m_serverPort = p_http.serverPort;
    path = p_http.path;
    // A record with isSSL true, serverIp "host", port 8080 and path "/api" gives the https scheme
    // followed by host:8080/api. path must hold a value whenever a field changes, as it is
    // dereferenced here.
    if (changed)
        m_url = std::string(m_isSSL ? "https://" : "http://") + m_serverIp + ":" + std::to_string(m_serverPort) + *path;
}

void HttpClient::showWaitLayer() {
    if (m_waitLayer) return;
    if (engine::NodePtr layer = services_.showWaitingSpinner()) m_waitLayer = layer->handle();
}

void HttpClient::closeWaitLayer() {
    if (m_waitLayer) {
        if (engine::NodePtr layer = m_waitLayer->lock()) layer->removeFromParent();
        m_waitLayer.reset();
    }
    // Runs even when no spinner was up, so a buffered reply or a time-out also clears the
    // services' dialogs.
    services_.clearDialogs();
}

void HttpClient::showAlreadyDialog() {
    // In WAIT the tick neither posts nor counts towards the time-out, so the request is on hold
    // while the player decides.
    m_statu = STATU::WAIT;
    auto alive = life_.watch();
    services_.showAlreadyLoggedDialog(
        [this, alive] {
            if (alive.expired()) return;
            engine::logInfo("http: already-logged-in dialog: YES, the client restarts");
            services_.restart();
        },
        [this, alive] {
            if (alive.expired()) return;
            engine::logInfo(
                "http: already-logged-in dialog: NO, back to the entry scene; the request counts as failed");
            m_curWWW.reset();
            closeWaitLayer();
            services_.enterEntryScene();
            manager_.onHttpRequestError();
        });
}

void HttpClient::reconnect() {
    engine::logInfo("http: the session is renewed by a new sign-in; the request of serial " + serialInFlight() +
                    " is dropped");
    if (!m_msgSendList.empty()) {
        int sn = m_msgSendList.front().p_sn;
        std::erase_if(m_msgSendList, [sn](const JobStruct& job) { return job.p_sn == sn; });
        manager_.removeRecords(sn);
    }
    m_statu = STATU::IDLE;
    m_curWWW.reset();
    recv_sn.reset();
    // The session id is cleared before createKey, so the new signature is made without it and
    // matches a request that carries no session-id header.
    global().SessionData.sessionid.clear();
    createKey();
    auto alive = life_.watch();
    services_.firstLogin([this, alive] {
        if (!alive.expired()) loginCallback();
    });
}

void HttpClient::loginCallback() { engine::logInfo("HttpClient:loginCallback"); }

void HttpClient::SetServerInfo(std::string serverId, std::string roleId, std::string uid) {
    m_serverId = std::move(serverId);
    m_roleId = std::move(roleId);
    m_uid = std::move(uid);
}
