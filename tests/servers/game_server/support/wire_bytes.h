#pragma once
// Request bytes built by hand for the tests: records, packets, zlib streams and signed headers,
// written from the protocol's layout and not through the server's own framing.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace game_server_test {

std::string bytes(std::initializer_list<int> values);
// A zlib stream (RFC 1950) of `text`, straight from zlib.
std::string zlibOf(std::string_view text);
// Two-byte big-endian length, zip flag, stored bytes.
std::string handRecord(std::string_view stored, int zipFlag);
// The one-record request packet a client writes: JSON, deflated when longer than 64 bytes.
std::string requestPacket(const nlohmann::json& message);

struct SessionKeys {
  std::string id;
  std::string key;
};

// The protocol's request headers in their order; session-id only with a session.
std::vector<std::pair<std::string, std::string>> protocolHeaders(long long serial, const SessionKeys& signWith,
                                                                 const std::string& sessionHeader,
                                                                 const std::string& time = "1700000000");
std::string md5HexOf(std::string_view text);

}  // namespace game_server_test
