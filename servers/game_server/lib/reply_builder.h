#pragma once
// Builds the HTTP answer to one request: the messages framed as a packet, the serial
// acknowledgement, and whatever the request's misbehaviour effects ask for.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "game_server/lib/misbehaviour.h"

namespace game_server {

struct Reply {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<nlohmann::json> messages;  // what the body carries, before any garbling
  std::string error;                     // set when the messages could not be framed
};

// The acknowledgement message: it names a serial inside a reply.
nlohmann::json requestInfoMessage(long long serial);

Reply buildReply(std::vector<nlohmann::json> answer, std::optional<long long> serial, const Effects& effects);

}  // namespace game_server
