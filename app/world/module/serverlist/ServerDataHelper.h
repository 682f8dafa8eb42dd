#pragma once
// Read accessors over one record of the server-list document.
#include <nlohmann/json.hpp>

namespace ServerDataHelper {

// "servername", "uniqueserverid", "domain", "game_port", "state" and "maintained_str" of the record,
// each as the document holds it (null when absent).
inline nlohmann::json field(const nlohmann::json& server, const char* key) {
    if (!server.is_object()) return nullptr;
    auto found = server.find(key);
    return found == server.end() ? nlohmann::json() : *found;
}
inline nlohmann::json name(const nlohmann::json& server) { return field(server, "servername"); }
inline nlohmann::json id(const nlohmann::json& server) { return field(server, "uniqueserverid"); }
inline nlohmann::json ip(const nlohmann::json& server) { return field(server, "domain"); }
inline nlohmann::json port(const nlohmann::json& server) { return field(server, "game_port"); }
inline nlohmann::json state(const nlohmann::json& server) { return field(server, "state"); }
inline nlohmann::json maintained_str(const nlohmann::json& server) { return field(server, "maintained_str"); }

}  // namespace ServerDataHelper
