#pragma once
// The program's start-up options: a JSON configuration file and command-line flags over it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game_server/lib/game_server.h"

namespace game_server {

struct LaunchOptions {
  ServerOptions server;
  std::optional<std::filesystem::path> portFile;  // written once listening: the ports and the authority
  std::optional<std::uint16_t> accountPort;       // the account service and server list, when given
  std::string accountSignKey;                     // the key its signatures are checked with
  std::optional<std::uint16_t> tcpPort;           // the TCP game stream, when given
  bool help = false;
};

std::string usageText();

// Flags win over the configuration file (--config), whatever their order.
std::optional<LaunchOptions> parseLaunchOptions(const std::vector<std::string>& arguments, std::string* error);

// The port file's content: {"game", "auth", "bind", "authority"}.
nlohmann::json portFileJson(const GameServer& server);
// `extra` adds the ports of the optional services.
bool writePortFile(const std::filesystem::path& path, const GameServer& server, std::string* error,
                   const nlohmann::json& extra = nlohmann::json::object());

}  // namespace game_server
