#pragma once
// An in-process game server on free ports with its own certificate folder, and the clients the
// tests talk to it with: plain for /game and the control channel, TLS (trusting the test authority,
// checking the host name) for /auth and /bind.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "game_server/lib/game_server.h"
#include "temp_folder.h"
#include "wire_bytes.h"

namespace game_server_test {

struct Exchange {
  int status = 0;  // 0: no answer
  std::optional<std::string> serialHeader;
  std::string body;
  std::vector<nlohmann::json> messages;  // the answer decoded by hand; empty when it does not decode
};

// The lobby entry, and a paid spin of machine 1001 at 100 x 9 lines (playable from level 1).
extern const nlohmann::json kLobbyRequest;
extern const nlohmann::json kSpin1001Request;

// Options that play the client's machines from the source tree's tables with the reels seeded,
// keeping the state in `stateFile`.
game_server::ServerOptions playingOptions(std::uint64_t seed, const std::filesystem::path& stateFile);

// Decodes a JSON reply packet without the server's framing code.
std::vector<nlohmann::json> decodeReplyByHand(const std::string& packet);

class GameServerFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts the server; tests that need start-up options call it themselves before anything else.
  void startServer(game_server::ServerOptions options = {});

  game_server::GameServer& server() { return *server_; }
  std::unique_ptr<httplib::Client> gameClient();
  std::unique_ptr<httplib::Client> tlsClient(const std::string& host = "127.0.0.1");

  // Posts one message to the endpoint path with the protocol's headers; the serial counts up.
  Exchange post(const std::string& path, const nlohmann::json& message, const SessionKeys& signWith = {},
                const std::string& sessionHeader = "");
  Exchange postBytes(const std::string& path, const std::string& packet,
                     const std::vector<std::pair<std::string, std::string>>& headers);
  // A device login; the session keys of its answer.
  SessionKeys login(const std::string& deviceId);
  nlohmann::json control(const nlohmann::json& command);

  TempFolder folder_;
  long long nextSerial_ = 2;

 private:
  std::unique_ptr<game_server::GameServer> server_;
};

}  // namespace game_server_test
