#pragma once
// The transport's HTTP client: the FIFO of encoded requests, posted one at a time, each signed and
// sent to the endpoint its message names; the reply waits for the next one-second tick, which
// acknowledges its serial and hands it to the dispatch by message name. Requests time out on the
// 21st tick after their post and are retried with the same serial and body; HTTP 401 runs the
// already-logged-in road.
//
// One instance, owned by the network manager. Everything runs on the game thread.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/network/CSocketBuff.h"
#include "app/network/HttpLayer.h"
#include "app/network/NetworkDefine.h"
#include "app/network/NetworkServices.h"
#include "app/proto/tolvan_pb.h"
#include "app/world/manager/LifeToken.h"

class NetworkManager;

// The client's states.
enum class STATU { WAIT = 0, IDLE = 1, SENDING = 2 };

class HttpClient {
public:
    // One queued request: its serial, its packet and where it goes.
    struct JobStruct {
        int p_sn = 0;
        tolvan_pb::Packet p_data;
        std::optional<EndpointRecord> p_http;
    };

    // `caFile` is the certificate-authority file TLS endpoints must chain to (empty: the system's).
    HttpClient(NetworkManager& manager, std::unique_ptr<HttpLayer> layer, NetworkServices& services,
               std::string caFile = {});
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Enqueues a message under serial `sn` and tries to post it. `waitForReply` (the lock flag) is not
    // read here. False (logged) when the message cannot be framed; nothing is queued then.
    bool SendMsg(int sn, const nlohmann::json& msg, bool waitForReply, const std::optional<EndpointRecord>& http_conf);
    // The next serial: 2, 3, ... 2147483647, then 2 again.
    int genSn();
    // New "t" and "sign" values from the session and the clock.
    void createKey();
    // Posts the head job when the client is idle and no retry delay is pending; true when it posted.
    bool updateSend();
    // The completion of a post.
    void sendCallBack(const engine::HttpResponse& event);
    // The state step of a tick.
    void Update();
    // The dispatch step of a tick: acknowledgement first, then the handlers. A reply's messages
    // reach the handlers only when it acknowledges the request that was posted.
    void dispatch();
    void MsgRead(std::string_view data);
    // Frees the queue when waiting: removes the jobs of `sn`.
    void onResponseMsg(long long sn);
    // From waiting: idle again, with one post of delay.
    void reTrySend();
    // Empties the queue; the request in flight and its reply are left alone.
    void removeAllMsgQueue();
    // Applies an endpoint record, rebuilding the URL when any field differs.
    void SetHttpServer(const EndpointRecord& p_http);
    void setSSL(bool isSSL) { m_isSSL = isSSL; }
    void showWaitLayer();
    void closeWaitLayer();
    void showAlreadyDialog();
    // The session renewal after a 401 long after the last post.
    void reconnect();
    void loginCallback();
    // An idle tick with nothing queued: nothing is sent.
    void heartBeat() {}
    void SetServerInfo(std::string serverId, std::string roleId, std::string uid);

    // ---- state ----
    STATU statu() const { return m_statu; }
    int lastSn() const { return m_sn; }
    const std::deque<JobStruct>& queue() const { return m_msgSendList; }
    const std::string& url() const { return m_url; }
    std::optional<long long> recvSn() const { return recv_sn; }
    int wwwTime() const { return m_wwwTime; }
    int delaySendTime() const { return m_delaySendTime; }
    // The request in flight (posted and neither answered nor given up), if any.
    std::optional<HttpLayer::RequestId> currentRequest() const { return m_curWWW; }
    bool replyWaiting() const { return m_recvData.has_value(); }
    bool spinnerShown() const { return m_waitLayer.has_value(); }
    HttpLayer& layer() { return *layer_; }
    // Tests: continues numbering after `sn`.
    void setLastSnForTest(int sn) { m_sn = sn; }

private:
    void postHeadJob(const JobStruct& job);
    void onStatus200(const engine::HttpResponse& event);
    // A reply that acknowledged nothing: the failure road of a time-out.
    void giveUpUnacknowledged();

    NetworkManager& manager_;
    std::unique_ptr<HttpLayer> layer_;
    NetworkServices& services_;
    std::string caFile_;

    STATU m_statu = STATU::IDLE;
    int m_sn = 1;
    std::optional<nlohmann::json> msgid;
    std::string m_key_time;
    std::string m_sign;
    bool m_isSSL = true;
    std::string m_serverIp;
    int m_serverPort = 0;
    std::optional<std::string> path;
    std::string m_url;
    std::optional<HttpLayer::RequestId> m_curWWW;
    std::optional<std::string> m_recvData;
    std::optional<long long> recv_sn;
    int m_wwwTime = 0;
    int m_delaySendTime = 0;
    CSocketBuff m_dataBuff;
    std::optional<engine::NodeHandle> m_waitLayer;
    std::deque<JobStruct> m_msgSendList;
    // A reply was buffered on this tick and has not been acknowledged yet.
    bool m_replyAwaitingAck = false;
    // The serial of the latest post: the request a reply belongs to.
    std::optional<int> m_postedSn;
    std::string m_serverId, m_roleId, m_uid;
    // Expires with the client: dialog buttons pressed after it is gone reach nothing.
    LifeToken life_;
};
