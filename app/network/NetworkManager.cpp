#include "app/network/NetworkManager.h"

#include <charconv>

#include "app/Global.h"
#include "app/proto/protobuf_codec.h"
#include "app/utils/table_util.h"
#include "engine/base/log.h"

namespace {

// A serial carried in a message field: a whole number or its decimal text.
std::optional<long long> serialField(const nlohmann::json& value) {
    if (value.is_number_integer()) return value.get<long long>();
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    long long sn = 0;
    auto [stop, ec] = std::from_chars(text.data(), text.data() + text.size(), sn);
    if (ec != std::errc() || stop != text.data() + text.size() || text.empty()) return std::nullopt;
    return sn;
}

}  // namespace

NetworkManager::NetworkManager(std::shared_ptr<NetworkServices> services)
    : NetworkManager(std::move(services), [] { return std::make_unique<EngineHttpLayer>(); }) {
    // Replies flagged 98 decode by the schema found through this run's search paths.
    tolvan_pb::registerProtobufCodec();
}

NetworkManager::NetworkManager(std::shared_ptr<NetworkServices> services, LayerFactory layers)
    : services_(std::move(services)), layers_(std::move(layers)) {
    AddHandler("user_request_info_s2c", [this](const nlohmann::json& msg) { recv_user_request_info_s2c(msg); });
    AddHandler("user_exit_s2c", [this](const nlohmann::json& msg) { user_exit_s2c(msg); });
}

NetworkManager::~NetworkManager() { StopTimer(); }

void NetworkManager::StartHttpServer() {
    if (m_http_client) {
        engine::logInfo("duplicate Start Http!");
        return;
    }
    m_http_client = std::make_unique<HttpClient>(*this, layers_(), *services_, NetworkConfig::caFile());
    StartTimer();
}

void NetworkManager::StartTimer() {
    if (m_tcpHandler.start([this](float dt, std::int64_t now) { onTcpCheck(dt, now); }, 5000, true))
        m_httpHandler.start([this](float dt, std::int64_t now) { onUpdate(dt, now); }, 1000);
}

void NetworkManager::StopTimer() {
    m_tcpHandler.stop();
    m_httpHandler.stop();
}

bool NetworkManager::SendMsg(const nlohmann::json& msg, std::optional<bool> isLock,
                             const std::optional<EndpointRecord>& http_conf) {
    if (!Global::hasCurrent() || global().gameState != GLOBAL_GAME_STATE::GAMING || !m_http_client) return false;
    const bool lock = isLock.value_or(true);
    const int sn = m_http_client->genSn();
    if (!table_util::ExistsValue(m_recordList, [sn](const WaitMsg& r) { return r.p_sn == sn; }))
        m_recordList.push_back({sn, lock});
    if (m_http_client->SendMsg(sn, msg, lock, http_conf)) return true;
    removeRecords(sn);
    return false;
}

void NetworkManager::AddHandler(const std::string& RcvMsgName, tolvan_pb::MsgHandler RcvFunc) {
    dispatcher_.register_msg_processor(RcvMsgName, std::move(RcvFunc));
}

void NetworkManager::removeAllMsgQueue() {
    if (m_http_client) m_http_client->removeAllMsgQueue();
}

void NetworkManager::responseMsg(long long sn) {
    if (m_http_client) m_http_client->onResponseMsg(sn);
    removeRecords(sn);
}

void NetworkManager::removeRecords(long long sn) {
    table_util::removeByValue(
        m_recordList, [sn](const WaitMsg& r) { return r.p_sn == sn; }, true);
}

void NetworkManager::onHttpRequestError() {
    if (table_util::ExistsValue(m_recordList, [](const WaitMsg& r) { return r.p_islock; })) {
        engine::logInfo("network: a request failed while a locking request waits: the connection-lost dialog");
        showReconnectDialog();
    } else {
        engine::logInfo("network: a request failed: it is sent again");
        reTrySend();
    }
}

void NetworkManager::reTrySend() {
    if (m_http_client) m_http_client->reTrySend();
}

void NetworkManager::showReconnectDialog() {
    services_->showRetryDialog(life_.guard([this] { reTrySend(); }));
}

void NetworkManager::recv_user_request_info_s2c(const nlohmann::json& PackageData) {
    auto field = PackageData.find("sn");
    std::optional<long long> sn = field != PackageData.end() ? serialField(*field) : std::nullopt;
    if (!sn) {
        engine::logWarning("user_request_info_s2c without a usable sn; ignored");
        return;
    }
    responseMsg(*sn);
}

std::optional<long long> NetworkManager::acknowledgedBy(const nlohmann::json& msg) {
    auto name = msg.find("msgname");
    if (name == msg.end() || *name != "user_request_info_s2c") return std::nullopt;
    auto field = msg.find("sn");
    return field != msg.end() ? serialField(*field) : std::nullopt;
}

void NetworkManager::user_exit_s2c(const nlohmann::json&) {
    if (Global::hasCurrent()) global().gameState = GLOBAL_GAME_STATE::ERROR;
}

void NetworkManager::onUpdate(float, std::int64_t) {
    if (!m_http_client) return;
    m_http_client->Update();
    m_http_client->dispatch();
}

void NetworkManager::SetServerInfo(const std::string& serverId, const std::string& roleId, const std::string& uid) {
    if (m_http_client) m_http_client->SetServerInfo(serverId, roleId, uid);
}

void NetworkManager::SetHttpServer(const EndpointRecord& p_http) {
    if (m_http_client) m_http_client->SetHttpServer(p_http);
}
