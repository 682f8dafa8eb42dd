#pragma once
// The server's state file (--state FILE): the players, the ledger, the stored replies, the
// misbehaviour rules and the fault plan, the bonus clock and the machines' queues and generators,
// rewritten after every request so that a restarted server goes on where the last one stopped.
// Held requests, the records and the serial book are not kept: they belong to one run.
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "game_server/lib/request_processor.h"

namespace game_server {

nlohmann::json stateToJson(const ServerState& state);
// Puts a saved state back; on a malformed one answers false, names the fault and changes nothing.
bool stateFromJson(const nlohmann::json& saved, ServerState& state, std::string* error);

// Writes the state to a temporary file beside `path`, readable by the owner only (it holds the
// sessions' keys), and renames it over `path`, so a reader never sees half a file.
bool writeStateFile(const std::filesystem::path& path, const ServerState& state, std::string* error);
// The saved state at `path`: null when there is no file yet (a first start); absent, with the
// fault named, when the file cannot be read or is not a JSON object.
std::optional<nlohmann::json> readStateFile(const std::filesystem::path& path, std::string* error);

}  // namespace game_server
