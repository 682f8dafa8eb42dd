#pragma once
// The message-id map of the game protocol (decimal id -> message name) and the helpers that name
// and stamp messages by it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace game_server {

std::optional<std::string_view> messageNameForId(long long id);
std::optional<int> messageIdForName(std::string_view name);
std::size_t messageIdCount();

// The msgid a record carries, as a number or as its decimal text.
std::optional<long long> messageIdOf(const nlohmann::json& message);
// The name a message is delivered under: the id map's name for its msgid, else its own msgname.
std::optional<std::string> deliveredName(const nlohmann::json& message);

// A message ready to send: msgname, and msgid when the map knows the name.
nlohmann::json makeMessage(std::string_view name, nlohmann::json fields = nlohmann::json::object());

}  // namespace game_server
