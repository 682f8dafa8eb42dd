#pragma once
// The message catalogue: which message name the server means by each message id.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tolvan_pb {

using IdNameMap = std::map<std::string, std::string, std::less<>>;

// Decimal message-id text -> message name. Fixed data, built on first use.
const IdNameMap& tolvan_id_name_map();

// The name the map gives a message id, which may be a number (35) or its decimal text ("35").
std::optional<std::string_view> nameForMsgid(const nlohmann::json& msgid);

// When the map knows the record's `msgid`, its name becomes the record's `msgname`, replacing
// whatever name the body carried; otherwise the body's own name stays.
void applyIdMapName(nlohmann::json& msg);

}  // namespace tolvan_pb
