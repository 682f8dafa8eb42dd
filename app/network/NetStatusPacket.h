#pragma once
// The messages of the TCP transport itself. None of them has an id in the message catalogue, so each
// carries msgid 0 and its name.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace NetStatusPacket {

inline constexpr const char* HEART_BEAT_C2S = "heart_beat_c2s";
inline constexpr const char* HEART_BEAT_S2C = "heart_beat_s2c";
inline constexpr const char* USER_RECONNECT_C2S = "user_reconnect_c2s";
inline constexpr const char* USER_RECONNECT_S2C = "user_reconnect_s2c";
inline constexpr const char* USER_EXIT_C2S = "user_exit_c2s";

// A frame body and the message name it carries.
struct Encoded {
    std::string body;
    std::string name;
};

// The heartbeat with its send time in milliseconds ("time").
Encoded encode_heart_beat_c2s(std::int64_t ms);
// The request to take the player back after a reconnect: "playerid" and "authkey".
Encoded encode_user_reconnect_c2s(const nlohmann::json& playerid, const std::string& authKey);
// The player leaves.
Encoded encode_user_exit_c2s();

}  // namespace NetStatusPacket
