#include "app/network/TcpClient.h"

#include "app/Global.h"
#include "app/network/NetStatusPacket.h"
#include "app/network/NetworkManager.h"
#include "app/utils/time_util.h"
#include "engine/base/log.h"

namespace {

constexpr double kLockListenIntervalMs = TcpClient::LOCK_MSG_TIME * 1000.0;

// The network manager's dispatch, when the registry holds the client's own network manager.
tolvan_pb::MsgDispatcher* networkDispatcher() {
    if (!Global::hasCurrent()) return nullptr;
    auto* network = dynamic_cast<NetworkManager*>(global().networkMgr.get());
    return network ? &network->dispatcher() : nullptr;
}

tolvan_pb::MsgDispatcher& pickDispatcher(tolvan_pb::MsgDispatcher* given,
                                         std::unique_ptr<tolvan_pb::MsgDispatcher>& own) {
    if (given) return *given;
    engine::logWarning("no network manager; received messages go to handlers registered here only");
    own = std::make_unique<tolvan_pb::MsgDispatcher>();
    return *own;
}

}  // namespace

TcpClient::TcpClient(std::shared_ptr<TcpServices> services) : TcpClient(networkDispatcher(), std::move(services)) {}

TcpClient::TcpClient(tolvan_pb::MsgDispatcher& dispatcher, std::shared_ptr<TcpServices> services)
    : TcpClient(&dispatcher, std::move(services)) {}

TcpClient::TcpClient(tolvan_pb::MsgDispatcher* dispatcher, std::shared_ptr<TcpServices> services)
    : codec_(pickDispatcher(dispatcher, ownDispatcher_)), services_(std::move(services)) {
    codec_.regist_ondeal(life_.guard([this](const nlohmann::json& msg) { dispatch(msg); }));
    registerReplies();
}

TcpClient::~TcpClient() {
    closeTimer();
    dropSocket();
}

void TcpClient::registerReplies() {
    regist(NetStatusPacket::USER_RECONNECT_S2C,
           life_.guard([this](const nlohmann::json& msg) { user_reconnect_s2c(msg); }),
           {NetStatusPacket::USER_RECONNECT_C2S});
    regist(NetStatusPacket::HEART_BEAT_S2C, life_.guard([this](const nlohmann::json& msg) { heart_beat_s2c(msg); }));
}

void TcpClient::startConnect(const std::string& ServerIp, int ServerPort) {
    // A second connection would leave the first one's reader running for ever.
    dropSocket();
    socketObj = std::make_unique<CSocket>(life_.guard([this](const std::string& body) { codec_.deal(body); }));
    socketObj->addEventListener(CSocket::EVENT_CONNECT_SUCCESE,
                                life_.guard([this](const SyncEventRecord&) { onSocketConnect(); }));
    socketObj->addEventListener(CSocket::EVENT_CONNECT_RECONNECT,
                                life_.guard([this](const SyncEventRecord&) { onSocketErrorReconnect(); }));
    socketObj->addEventListener(CSocket::EVENT_SOCKET_CLOSED,
                                life_.guard([this](const SyncEventRecord&) { onSocketOff(); }));
    socketObj->start_connect(ServerIp, ServerPort);
    services_->showLoading(LOADING_TYPE::CONNECT_SERVER, "");
}

void TcpClient::send(std::string_view Msg, const std::string& SndMsgName, bool IsLock, std::optional<int> LockTime) {
    if (Msg.empty()) {
        engine::logWarning("an empty body for \"" + SndMsgName + "\"; not sent");
        return;
    }
    if (IsLock && !SndMsgName.empty()) {
        if (isLockMsg(SndMsgName)) {
            engine::logInfo("!!!!!!! msg is locking.... " + SndMsgName);
            return;
        }
        if (socketObj && socketObj->send(Msg)) {
            engine::logDebug("TcpClient send " + SndMsgName);
            lockMsg(SndMsgName, Msg, LockTime.value_or(LOCK_MSG_TIME));
        }
        return;
    }
    if (SndMsgName != NetStatusPacket::HEART_BEAT_C2S) engine::logDebug("TcpClient send " + SndMsgName);
    if (socketObj) socketObj->send(Msg);
}

void TcpClient::setMsgDealEnable(bool isEnable) {
    if (socketObj) socketObj->p_enable = isEnable;
}

void TcpClient::close(bool isActive) {
    if (!socketObj) return;
    closeTimer();
    socketObj->removeAllEventListenersForEvent(CSocket::EVENT_CONNECT_SUCCESE);
    socketObj->removeAllEventListenersForEvent(CSocket::EVENT_CONNECT_RECONNECT);
    socketObj->removeAllEventListenersForEvent(CSocket::EVENT_SOCKET_CLOSED);
    if (isActive) sendUserExitMsg();
    dropSocket();
    // Nothing is being connected any more, so no indicator may keep blocking the screen.
    services_->hideLoading(LOADING_TYPE::CONNECT_SERVER, "");
    services_->hideLoading(LOADING_TYPE::RECONNECT_SERVER, "");
    isReconnecting = false;
}

void TcpClient::dropSocket() {
    if (!socketObj) return;
    socketObj->disConnect();
    socketObj.reset();
}

void TcpClient::regist(const std::string& RcvMsgName, tolvan_pb::MsgHandler RcvFunc,
                       std::vector<std::string> releases) {
    if (!releases.empty()) listenRcvMsg[RcvMsgName] = std::move(releases);
    codec_.regist(RcvMsgName, std::move(RcvFunc));
}

void TcpClient::rcvUnLock(const std::string& RcvMsgName) {
    if (RcvMsgName != NetStatusPacket::HEART_BEAT_S2C) engine::logDebug("TcpClient received " + RcvMsgName);
    auto listed = listenRcvMsg.find(RcvMsgName);
    if (listed == listenRcvMsg.end()) return;
    for (const std::string& name : listed->second)
        if (isLockMsg(name)) unLockMsg(name);
}

void TcpClient::lockMsg(const std::string& name, std::string_view, std::optional<int> lockTime) {
    services_->showLoading(LOADING_TYPE::MSG, name);
    listenSndMsg[name] = {time_util::getUnixTime(), lockTime.value_or(LOCK_MSG_TIME)};
}

void TcpClient::unLockMsg(const std::string& name) {
    services_->hideLoading(LOADING_TYPE::MSG, name);
    listenSndMsg.erase(name);
}

void TcpClient::startTimer() {
    if (heartBeatScheduler.start([this](float, std::int64_t) { onHeartBeat(); },
                                 static_cast<double>(HEART_BEAT_TIME_MS), true, true))
        lockMsgScheduler.start([this](float, std::int64_t) { onLockListen(); }, kLockListenIntervalMs);
}

void TcpClient::closeTimer() {
    heartBeatScheduler.stop();
    lockMsgScheduler.stop();
}

void TcpClient::onSocketConnect() {
    // Every established connection counts as an answer: a silence is measured from here, never from 0.
    recvHearBeatTime = time_util::getTime();
    if (!isReconnecting) {
        services_->hideLoading(LOADING_TYPE::CONNECT_SERVER, "");
        services_->startAuthLogin();
        startTimer();
        return;
    }
    services_->hideLoading(LOADING_TYPE::RECONNECT_SERVER, "");
    isReconnecting = false;
    if (services_->hasWorld()) services_->resumeWorld();
    if (Global::hasCurrent() && global().gameState)
        send_user_reconnect_c2s();
    else
        services_->onNetWorkReConnect();
}

void TcpClient::onSocketOff() {
    if (!socketObj) {
        engine::logWarning("no connection to make again");
        return;
    }
    services_->showLoading(LOADING_TYPE::RECONNECT_SERVER, "");
    isReconnecting = true;
    sendHearBeatTime = 0;
    if (services_->hasWorld()) services_->pauseWorld();
    socketObj->start_connect();
}

void TcpClient::onHeartBeat() {
    if (isReconnecting) return;
    if (sendHearBeatTime - recvHearBeatTime > HEART_BEAT_OFF_COUNT * HEART_BEAT_TIME_MS) {
        onSocketOff();
        return;
    }
    sendHearBeatTime = time_util::getTime();
    const NetStatusPacket::Encoded beat = NetStatusPacket::encode_heart_beat_c2s(sendHearBeatTime);
    send(beat.body, beat.name, false);
}

void TcpClient::onLockListen() {
    const std::int64_t now = time_util::getUnixTime();
    std::vector<std::string> expired;
    for (const auto& [name, lock] : listenSndMsg)
        if (lock.lockTime != 0 && now - lock.start > lock.lockTime) expired.push_back(name);
    for (const std::string& name : expired) unLockMsg(name);
}

void TcpClient::heart_beat_s2c(const nlohmann::json& msg) {
    recvHearBeatTime = time_util::getTime();
    if (!services_->hasWorld()) return;
    services_->onQueryTimeRecv(msg.value("time", nlohmann::json()), msg.value("stime", nlohmann::json()),
                               recvHearBeatTime);
}

void TcpClient::user_reconnect_s2c(const nlohmann::json&) { services_->onNetWorkReConnect(); }

void TcpClient::dispatch(const nlohmann::json& msg) {
    auto name = msg.find("msgname");
    if (name != msg.end() && name->is_string()) rcvUnLock(name->get<std::string>());
}

void TcpClient::send_user_reconnect_c2s() {
    const NetStatusPacket::Encoded request = NetStatusPacket::encode_user_reconnect_c2s(services_->playerId(), authKey);
    send(request.body, request.name, true);
}

void TcpClient::sendUserExitMsg() {
    const NetStatusPacket::Encoded request = NetStatusPacket::encode_user_exit_c2s();
    send(request.body, request.name);
}
