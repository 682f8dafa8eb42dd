#pragma once
// The stand-in game server: the plain game endpoint and the TLS auth and bind endpoints on
// loopback, each behind a capturing relay so the raw request bytes are on record; the control
// channel that makes it misbehave; and the record of what it received.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game_server/lib/ledger.h"
#include "game_server/lib/recorder.h"
#include "game_server/lib/store_book.h"
#include "game_server/lib/test_certificates.h"

namespace game_server {

struct ServerOptions {
  std::uint16_t gamePort = 18081;  // plain: /game and the control channel; 0 = a free port
  std::uint16_t authPort = 18443;  // TLS: /auth
  // TLS: /bind. Absent, or equal to the auth port, or 0 while the auth port is 0: /bind shares
  // the auth listener, as both endpoints share one port on the real host.
  std::optional<std::uint16_t> bindPort;
  std::filesystem::path certDir = "game-server-certs";
  std::vector<nlohmann::json> misbehaviours;  // standing from the start (the start-up mode)
  bool verbose = true;                        // one log line per request
  // The client's tables (game_theme.json, game_bet.json, ...) and the folder of the machine
  // packages (<id>/res/data/game_theme_line.json); without a data folder no machine is played.
  std::optional<std::filesystem::path> dataDir;
  std::optional<std::filesystem::path> themesDir;
  std::optional<std::uint64_t> seed;  // of the random reels; absent: a fresh one, logged
  StoreOptions store;                 // the purchase reports' key, catalogue and debug mode
  // Every archive's friends until a control command sets its own (see registerFriendHandlers).
  nlohmann::json friends = nullptr;
  long long firstChestSeconds = 0;  // a new archive's first chest is due this long after its making
  // A held request is answered after this at the latest (a dropped one: its connection is closed).
  std::chrono::milliseconds holdCap = std::chrono::seconds(120);
  // Where the state is kept across restarts (see state_file.h): read at start, rewritten after
  // every request and control command. Absent: the state lives only as long as the server.
  std::optional<std::filesystem::path> stateFile;
  // Control commands run in order at a first start (no state file yet, or none given): the
  // local-play fixture's "commands".
  std::vector<nlohmann::json> fixture;
};

class GameServer {
 public:
  explicit GameServer(ServerOptions options);
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  bool start(std::string* error = nullptr);
  // Held requests go unanswered: their connections close first.
  void stop();

  std::uint16_t gamePort() const;
  std::uint16_t authPort() const;
  std::uint16_t bindPort() const;
  const CertificateFiles& certificates() const;

  // One control command, as POST /__control takes it; answers {"ok": ...} and the command's data.
  nlohmann::json control(const nlohmann::json& command);

  const Recorder& recorder() const;
  // Every gold change so far, in order (a copy: the server may go on changing it).
  std::vector<LedgerEntry> ledger() const;
  // Answers every held request now, normally, except those the fault plan drops; returns how many.
  std::size_t releaseHeld();
  std::size_t heldCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace game_server
