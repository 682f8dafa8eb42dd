/*
 * Runs the connection as a state machine that the reader job steps through onUpdate. A closed
 * state with connectTime 0 asks for an attempt, and first bytes without a close turn the attempt
 * into a connection. From then on each step writes leftovers, reads, and passes whole frames to
 * the handler. Handlers may destroy the object, so code that goes on after a callback first checks
 * a watch taken from life_.
 */
#include "app/network/CSocket.h"

#include "app/network/login_pb.h"
#include "engine/base/log.h"

namespace {

// Adding 0.5 rounds to the nearest millisecond instead of cutting down: 0.001 * 1000 + 0.5 is
// about 1.5, which gives 1.
constexpr int kSelectDelayMs = static_cast<int>(CSocket::SELECT_DELAY_TIME * 1000 + 0.5);
constexpr double kReaderIntervalMs = CSocket::TICKET_RECV_TIME * 1000;
// The length also counts the zip flag, so the longest body is 65534 bytes.
constexpr std::size_t kMaxFrameLength = 65535;

}  // namespace

CSocket::CSocket(FrameHandler handler) : handler_(std::move(handler)), tcp(std::make_unique<engine::TcpSocket>()) {}

// The job's callback captures this, so it must stop before the members go.
CSocket::~CSocket() { stopReader(); }

void CSocket::start_connect(const std::optional<std::string>& ServerIp, std::optional<int> ServerPort) {
    if (ServerIp) serverIp = *ServerIp;
    if (ServerPort) serverPort = *ServerPort;
    // Closed together with a connectTime of 0 is what makes the next onUpdate step connect.
    connectState = SOCKET_STATE_CLOSED;
    reconnectCount = 0;
    connectTime = 0;
    make_new_socket();
    startReader();
}

void CSocket::make_new_socket() {
    if (tcp) tcp->close();
    // A partial frame of the old stream would shift every frame boundary of the new one.
    socketBufObj.onClean();
    pendingWrite_.clear();
    tcp = std::make_unique<engine::TcpSocket>();
}

bool CSocket::send(std::string_view PacketData) {
    if (connectState != SOCKET_STATE_CONNECTED || !tcp) return false;
    const std::size_t length = PacketData.size() + 1;
    if (length > kMaxFrameLength) {
        engine::logWarning("a frame of " + std::to_string(length) + " bytes does not fit its 16-bit length; not sent");
        return false;
    }
    // The bound checked above lets the length be encoded. A 3-byte body has length 4 and goes out
    // as 00 04 00, then the body.
    pendingWrite_ += *login_pb::encode_uint16(length);
    pendingWrite_ += login_pb::encode_uint8(0);
    pendingWrite_.append(PacketData);
    flushWrites();
    return true;
}

void CSocket::flushWrites() {
    if (pendingWrite_.empty() || !tcp) return;
    const long written = tcp->write(pendingWrite_);
    if (written < 0) {
        // The connection has failed; the reader sees the close.
        engine::logWarning("the connection failed while writing; " + std::to_string(pendingWrite_.size()) +
                           " bytes dropped");
        pendingWrite_.clear();
        return;
    }
    // The socket may take only part: of 10 bytes with 6 written, the last 4 stay in front of later
    // frames.
    pendingWrite_.erase(0, static_cast<std::size_t>(written));
}

void CSocket::dispatch() {
    auto alive = life_.watch();
    // p_enable is read again before each frame, so a handler can pause delivery midway.
    while (p_enable) {
        std::optional<std::string> body = socketBufObj.getPacket();
        if (!body) return;
        if (handler_) handler_(*body);
        if (alive.expired()) return;  // a handler closed the connection and dropped this object
    }
}

void CSocket::disConnect() {
    stopReader();
    if (tcp) tcp->close();
    tcp.reset();
    pendingWrite_.clear();
    connectState = SOCKET_STATE_CLOSED;
}

CSocket::ReceiveStep CSocket::receive(bool connectCheck) {
    ReceiveStep step;
    if (!tcp) return step;
    const engine::TcpReadiness ready = tcp->wait(kSelectDelayMs);
    if (!ready.readable && !ready.writable) return step;
    engine::TcpReadResult read = tcp->readAvailable();
    step.received = read.data.size();
    step.closed = read.closed;
    socketBufObj.addReadBuf(read.data);
    // During an attempt the first frames stay buffered, so the connect event precedes them; if the
    // server has already closed, they are delivered now.
    if (!connectCheck || step.closed) {
        auto alive = life_.watch();
        dispatch();
        if (alive.expired()) return step;
    }
    if (step.closed && !connectCheck) {
        if (!read.error.empty()) engine::logInfo("the connection failed: " + read.error);
        // Set before the event, so its handler already sees the closed state.
        connectState = SOCKET_STATE_CLOSED;
        dispatchEvent({EVENT_SOCKET_CLOSED});
    }
    return step;
}

void CSocket::onUpdate(float, std::int64_t curTime) {
    auto alive = life_.watch();
    switch (connectState) {
        case SOCKET_STATE_CLOSED:
            if (connectTime != 0) return;  // the server closed: nothing until start_connect
            connectState = SOCKET_STATE_CONNECTING;
            connectTime = curTime;
            if (!tcp) tcp = std::make_unique<engine::TcpSocket>();
            // A failed connect is only logged; the state stays connecting, and the timeout below
            // brings the retry.
            if (std::string error; !tcp->connect(serverIp, serverPort, &error))
                engine::logWarning("connecting to " + serverIp + ":" + std::to_string(serverPort) +
                                   " failed: " + error);
            return;
        case SOCKET_STATE_CONNECTING: {
            const ReceiveStep step = receive(true);
            if (alive.expired()) return;
            if (step.received > 0 && !step.closed) {
                connectState = SOCKET_STATE_CONNECTED;
                dispatchEvent({EVENT_CONNECT_SUCCESE});
            } else if (curTime - connectTime > RECONNECT_TIME_MS) {
                make_new_socket();
                // Zero lets the next step try again. An attempt begun at 10000 is abandoned at the
                // first step after 15000.
                connectTime = 0;
                connectState = SOCKET_STATE_CLOSED;
                ++reconnectCount;
                dispatchEvent({EVENT_CONNECT_RECONNECT});
            }
            return;
        }
        case SOCKET_STATE_CONNECTED:
            flushWrites();
            receive(false);
            return;
        default: return;
    }
}

void CSocket::startReader() {
    updateScheduler.start([this](float dt, std::int64_t now) { onUpdate(dt, now); }, kReaderIntervalMs, true, true);
}

void CSocket::stopReader() { updateScheduler.stop(); }
