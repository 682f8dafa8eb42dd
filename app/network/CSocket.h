#pragma once
// One non-blocking TCP connection to the game server, driven by a reader job of the scheduler manager
// every 100 ms. An attempt counts as established only when the server's first bytes arrive; an attempt
// that has received nothing after 5000 ms is abandoned and the next one starts with a fresh socket, for
// as long as the object lives. Whole frames read from the stream go to the frame handler; frames are
// written as a two-byte big-endian length of what follows, the zip flag 0 and the body.
//
// Events to the owner: "CONNECT_SUCCESE" (the first bytes of an attempt arrived), "CONNECT_RECONNECT"
// (an attempt was abandoned) and "SOCKET_CLOSED" (the server closed an established connection).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/network/CSocketBuff.h"
#include "app/utils/SyncEvent.h"
#include "app/world/manager/LifeToken.h"
#include "app/world/manager/RunJob.h"
#include "engine/network/tcp_socket.h"

class CSocket : public SyncEvent {
public:
    static constexpr std::int64_t RECONNECT_TIME_MS = 5000;
    static constexpr double TICKET_RECV_TIME = 0.1;     // seconds between reader steps
    static constexpr double SELECT_DELAY_TIME = 0.001;  // seconds a reader step may wait for the socket
    static constexpr int SOCKET_STATE_CLOSED = 0;
    static constexpr int SOCKET_STATE_CONNECTING = 1;
    static constexpr int SOCKET_STATE_CONNECTED = 2;

    static constexpr const char* EVENT_CONNECT_SUCCESE = "CONNECT_SUCCESE";
    static constexpr const char* EVENT_CONNECT_RECONNECT = "CONNECT_RECONNECT";
    static constexpr const char* EVENT_SOCKET_CLOSED = "SOCKET_CLOSED";

    // Receives each whole frame body read from the stream.
    using FrameHandler = std::function<void(const std::string& body)>;

    explicit CSocket(FrameHandler handler = {});
    ~CSocket() override;
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    // Keeps the given address (or, when absent, the previous one), counts from 0 again and makes a fresh
    // socket; the next reader step starts the attempt. Starts the reader job unless it runs.
    void start_connect(const std::optional<std::string>& ServerIp = std::nullopt,
                       std::optional<int> ServerPort = std::nullopt);
    // Closes the old socket, empties the read buffer and drops what waited to be written.
    void make_new_socket();
    // Only while connected: writes one frame of the body. In any other state the body is dropped. A
    // body whose frame length does not fit 16 bits is refused with a log line. False when not written.
    bool send(std::string_view PacketData);
    // While frames are enabled, hands every whole frame in the buffer to the frame handler.
    void dispatch();
    // Stops the reader job and closes the socket.
    void disConnect();
    int getReconnectCount() const { return reconnectCount; }
    // The reader step (`curTime` is the scheduler's time in milliseconds).
    void onUpdate(float duration, std::int64_t curTime);

    // ---- state ----
    int state() const { return connectState; }
    bool isReaderRunning() const { return updateScheduler.started(); }
    std::int64_t getConnectTime() const { return connectTime; }
    const std::string& serverAddress() const { return serverIp; }
    int serverPortNumber() const { return serverPort; }
    CSocketBuff& buffer() { return socketBufObj; }

    // Whether whole frames go to the frame handler; while false they wait in the buffer.
    bool p_enable = true;

private:
    struct ReceiveStep {
        std::size_t received = 0;
        bool closed = false;
    };
    ReceiveStep receive(bool connectCheck);
    // Writes what is still waiting; drops it when the connection has failed.
    void flushWrites();
    void startReader();
    void stopReader();

    FrameHandler handler_;
    RunJob updateScheduler;  // the reader job
    std::string serverIp;
    int serverPort = 0;
    std::unique_ptr<engine::TcpSocket> tcp;
    int connectState = SOCKET_STATE_CLOSED;
    CSocketBuff socketBufObj;
    int reconnectCount = 0;
    std::int64_t connectTime = 0;
    // Frame bytes the socket has not taken yet, written first at the next chance, in order.
    std::string pendingWrite_;
    // Expires with the object: a handler that drops it stops the dispatch loop.
    LifeToken life_;
};
