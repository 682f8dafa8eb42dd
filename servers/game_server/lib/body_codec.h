#pragma once
// Body codecs: one message per record body, as JSON (pack flag 106) or MessagePack (109). Protocol
// buffers (98) are written for replies only (protobuf_body.h); requests are never read in them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace game_server {

bool isSpokenPackFlag(std::uint8_t packFlag);

// nullopt for a pack flag this server does not speak, or a message the flag-98 schema cannot carry.
std::optional<std::string> encodeBody(std::uint8_t packFlag, const nlohmann::json& message);

struct BodyDecode {
  std::optional<nlohmann::json> message;  // always an object when present
  std::string error;
};

// Strict: the whole body must be one object (map), with nothing after it.
BodyDecode decodeBody(std::uint8_t packFlag, std::string_view body);

}  // namespace game_server
