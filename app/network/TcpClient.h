#pragma once
// The TCP transport to the game server: one long-lived connection (a CSocket) beside the HTTP
// transport. It shows a loading indicator while connecting, sends a heartbeat every 5000 ms and counts
// the connection lost after more than 12 heartbeat periods without an answer, connects again to the same
// address whenever the connection is lost and then asks the server to take the player back, and keeps
// a lock per request name so a locked request is not sent twice while its answer is outstanding.
//
// Frame bodies are JSON message records; every received message goes through the same dispatch by
// message name as the HTTP replies (the network manager's), after releasing the locks its name lists.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/network/CSocket.h"
#include "app/network/TcpServices.h"
#include "app/network/login_pb.h"
#include "app/proto/msg_dispatcher.h"
#include "app/world/manager/LifeToken.h"
#include "app/world/manager/RunJob.h"

class TcpClient {
public:
    static constexpr std::int64_t HEART_BEAT_TIME_MS = 5000;
    static constexpr int HEART_BEAT_OFF_COUNT = 12;
    static constexpr int LOCK_MSG_TIME = 3;  // seconds: the default lock time and the expiry job's period

    // A lock on a send name: the wall-clock second it was taken and its time (0 = no expiry).
    struct LockRecord {
        std::int64_t start = 0;
        int lockTime = LOCK_MSG_TIME;
    };

    // The network manager's dispatch (a dispatch of its own, logged, when there is no network manager)
    // and the given services (the client's own: GlobalTcpServices).
    explicit TcpClient(std::shared_ptr<TcpServices> services);
    // `dispatcher` must outlive the client.
    TcpClient(tolvan_pb::MsgDispatcher& dispatcher, std::shared_ptr<TcpServices> services);
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // The key sent with a reconnect request. Never logged.
    void setAuthKey(const std::string& authkey) { authKey = authkey; }
    // A new connection to the address (an old one is dropped first), with the connecting indicator.
    void startConnect(const std::string& ServerIp, int ServerPort);
    // Sends a frame body. With the lock flag and a name: nothing while the name is locked; otherwise the
    // body goes out and the name is locked for `LockTime` seconds (absent = 3, 0 = until its answer).
    // A body that cannot go out (not connected) takes no lock.
    void send(std::string_view Msg, const std::string& SndMsgName = {}, bool IsLock = false,
              std::optional<int> LockTime = std::nullopt);
    // While false, whole frames wait in the socket's buffer; the next reader step after re-enabling
    // hands them on in arrival order.
    void setMsgDealEnable(bool isEnable);
    // Stops the jobs and drops the connection, sending the user-exit message first when active. The
    // locks stay as they are.
    void close(bool isActive = true);
    bool isClose() const { return !socketObj; }
    // Runs the connection-lost path at once.
    void sendReconnect() { onSocketOff(); }
    // Registers the handler of a reply name; its arrival releases the send names listed.
    void regist(const std::string& RcvMsgName, tolvan_pb::MsgHandler RcvFunc, std::vector<std::string> releases = {});
    // Releases every locked send name that the reply name lists.
    void rcvUnLock(const std::string& RcvMsgName);
    void lockMsg(const std::string& name, std::string_view body, std::optional<int> lockTime = std::nullopt);
    void unLockMsg(const std::string& name);
    bool isLockMsg(const std::string& name) const { return listenSndMsg.count(name) != 0; }
    // The heartbeat and lock-expiry jobs, together.
    void startTimer();
    void closeTimer();

    // ---- the parts the jobs, events and replies run ----
    void onSocketConnect();
    void onSocketErrorReconnect() {}
    void onSocketOff();
    void onHeartBeat();
    void onLockListen();
    void heart_beat_s2c(const nlohmann::json& msg);
    void user_reconnect_s2c(const nlohmann::json& msg);
    // The codec's hook for each received message: releases the locks its name lists.
    void dispatch(const nlohmann::json& msg);
    void send_user_reconnect_c2s();
    void sendUserExitMsg();

    // ---- state ----
    CSocket* socket() const { return socketObj.get(); }
    bool reconnecting() const { return isReconnecting; }
    std::int64_t lastHeartBeatSent() const { return sendHearBeatTime; }
    std::int64_t lastHeartBeatReceived() const { return recvHearBeatTime; }
    int heartBeatJob() const { return heartBeatScheduler.handle(); }
    int lockJob() const { return lockMsgScheduler.handle(); }
    const std::map<std::string, LockRecord>& locks() const { return listenSndMsg; }

private:
    TcpClient(tolvan_pb::MsgDispatcher* dispatcher, std::shared_ptr<TcpServices> services);
    void registerReplies();
    void dropSocket();

    std::unique_ptr<tolvan_pb::MsgDispatcher> ownDispatcher_;  // only without a network manager
    login_pb codec_;
    std::shared_ptr<TcpServices> services_;
    std::unique_ptr<CSocket> socketObj;
    bool isReconnecting = false;
    RunJob heartBeatScheduler;
    RunJob lockMsgScheduler;
    std::int64_t sendHearBeatTime = 0;
    std::int64_t recvHearBeatTime = 0;
    std::map<std::string, LockRecord> listenSndMsg;
    std::map<std::string, std::vector<std::string>> listenRcvMsg;
    std::string authKey;
    // Expires with the client: an event or handler that outlives it reaches nothing.
    LifeToken life_;
};
