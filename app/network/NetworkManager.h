#pragma once
// The network manager (Global::networkMgr): what every feature calls to reach the game server. It
// draws a serial for each message, keeps a lock record per request, registers the reply handlers and
// owns the one HTTP client, which a one-second job of the scheduler manager drives.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/network/HttpClient.h"
#include "app/network/NetworkManagerInterface.h"
#include "app/world/manager/LifeToken.h"
#include "app/world/manager/RunJob.h"

// A request's lock record.
struct WaitMsg {
    int p_sn = 0;
    bool p_islock = true;
};

class NetworkManager final : public NetworkManagerInterface {
public:
    using LayerFactory = std::function<std::unique_ptr<HttpLayer>()>;

    // The client's own: the engine's HTTP client and the schema codec of flag-98 replies.
    explicit NetworkManager(std::shared_ptr<NetworkServices> services);
    // Tests: other services and another HTTP layer.
    NetworkManager(std::shared_ptr<NetworkServices> services, LayerFactory layers);
    ~NetworkManager() override;
    NetworkManager(const NetworkManager&) = delete;
    NetworkManager& operator=(const NetworkManager&) = delete;

    void StartHttpServer() override;
    // Registers the 5000 ms connection check and the 1000 ms tick, each unless registered.
    void StartTimer();
    void StopTimer();
    void SendMsg(const nlohmann::json& msg, std::optional<bool> isLock,
                 const std::optional<EndpointRecord>& http_conf) override;
    void AddHandler(const std::string& RcvMsgName, tolvan_pb::MsgHandler RcvFunc) override;
    void removeAllMsgQueue() override;
    // The acknowledgement of a serial.
    void responseMsg(long long sn);
    // After a time-out or an unacknowledged reply: the retry dialog when a request locks, else a retry.
    void onHttpRequestError();
    void reTrySend();
    void showReconnectDialog();
    void recv_user_request_info_s2c(const nlohmann::json& PackageData);
    // The serial an acknowledgement message (user_request_info_s2c) names, if it names a usable one.
    static std::optional<long long> acknowledgedBy(const nlohmann::json& msg);
    void user_exit_s2c(const nlohmann::json& msg);
    // One tick: the client's state step, then its dispatch.
    void onUpdate(float duration, std::int64_t curTime);
    void onTcpCheck(float, std::int64_t) {}
    void SetServerInfo(const std::string& serverId, const std::string& roleId, const std::string& uid);
    void SetHttpServer(const EndpointRecord& p_http);
    // Removes the lock records of a serial.
    void removeRecords(long long sn);

    // ---- state ----
    HttpClient* httpClient() const { return m_http_client.get(); }
    const std::vector<WaitMsg>& recordList() const { return m_recordList; }
    tolvan_pb::MsgDispatcher& dispatcher() { return dispatcher_; }
    int httpHandler() const { return m_httpHandler.handle(); }
    int tcpHandler() const { return m_tcpHandler.handle(); }

private:
    std::shared_ptr<NetworkServices> services_;
    LayerFactory layers_;
    tolvan_pb::MsgDispatcher dispatcher_;
    std::unique_ptr<HttpClient> m_http_client;
    std::vector<WaitMsg> m_recordList;
    RunJob m_httpHandler;
    RunJob m_tcpHandler;
    LifeToken life_;
};
