#pragma once
// What the TCP transport asks of the rest of the client: its loading indicators, the game's hooks
// for a new and a renewed connection, the world it pauses while the connection is lost, and the
// player id it sends to be taken back. The client's own is GlobalTcpServices; tests give their own.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/node.h"

// The kinds of loading indicator.
namespace LOADING_TYPE {
inline constexpr int CONNECT_SERVER = 1;    // the first connection is being made
inline constexpr int RECONNECT_SERVER = 2;  // the connection was lost and is being made again
inline constexpr int MSG = 3;               // a locked request waits for its answer (per message name)
}  // namespace LOADING_TYPE

class TcpServices {
public:
    virtual ~TcpServices() = default;
    // Shows or hides the indicator of a kind (and, for MSG, of a message name; else "").
    virtual void showLoading(int kind, const std::string& name) = 0;
    virtual void hideLoading(int kind, const std::string& name) = 0;
    // The game's hook once the first connection is established.
    virtual void startAuthLogin() = 0;
    // The game's hook once a lost connection has been made again.
    virtual void onNetWorkReConnect() = 0;
    // The world and its server time keeping; without a world nothing is paused.
    virtual bool hasWorld() = 0;
    virtual void pauseWorld() = 0;
    virtual void resumeWorld() = 0;
    virtual void onQueryTimeRecv(const nlohmann::json& time, const nlohmann::json& stime, std::int64_t recvMs) = 0;
    // The player id sent with a reconnect request.
    virtual nlohmann::json playerId() = 0;
};
