// lumatide-game-server: the stand-in game server for tests and local play. Runs until SIGINT or
// SIGTERM; see --help for the flags.
#include <csignal>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/stop_signals.h"
#include "game_server/lib/account_service.h"
#include "game_server/lib/game_server.h"
#include "game_server/lib/server_options.h"
#include "game_server/lib/tcp_listener.h"

int main(int argc, char** argv) {
  using namespace game_server;
  // Called before any service starts, because threads created later inherit this thread's signal
  // mask. The returned set is the one waited on at the end.
  const sigset_t stopSignals = stand_in::blockStopSignals();

  std::string error;
  const auto options = parseLaunchOptions(std::vector<std::string>(argv + 1, argv + argc), &error);
  if (!options) {
    std::cerr << "lumatide-game-server: " << error << "\n" << usageText();
    // Exit status 2 means the flags could not be read; 1 means something failed to start or the
    // port file was not written; 0 covers the help text and a normal stop.
    return 2;
  }
  if (options->help) {
    std::cout << usageText();
    return 0;
  }
  GameServer server(options->server);
  if (!server.start(&error)) {
    std::cerr << "lumatide-game-server: " << error << "\n";
    return 1;
  }
  // The ports are read back from the started server, not from the options. std::endl flushes, so a
  // process reading this output through a pipe gets the line at once.
  std::cout << "lumatide-game-server: game http://127.0.0.1:" << server.gamePort()
            << "/game, auth https://127.0.0.1:" << server.authPort()
            << "/auth, bind https://127.0.0.1:" << server.bindPort() << "/bind; authority "
            << server.certificates().authority.string() << std::endl;
  // The services the client's live road does not use start only when asked for.
  std::unique_ptr<AccountService> accounts;
  // The test is whether a port was given, not its value, so a port of 0 still starts the service.
  if (options->accountPort) {
    AccountServiceOptions accountOptions;
    accountOptions.port = *options->accountPort;
    accountOptions.signKey = options->accountSignKey;
    accounts = std::make_unique<AccountService>(accountOptions);
    if (!accounts->start(&error)) {
      std::cerr << "lumatide-game-server: account service: " << error << "\n";
      server.stop();
      return 1;
    }
    std::cout << "lumatide-game-server: account service http://127.0.0.1:" << accounts->port() << "/account/"
              << std::endl;
  }
  std::unique_ptr<TcpGameListener> tcp;
  if (options->tcpPort) {
    TcpListenerOptions tcpOptions;
    tcpOptions.port = *options->tcpPort;
    tcp = std::make_unique<TcpGameListener>(tcpOptions);
    if (!tcp->start(&error)) {
      std::cerr << "lumatide-game-server: tcp: " << error << "\n";
      server.stop();
      return 1;
    }
    std::cout << "lumatide-game-server: tcp 127.0.0.1:" << tcp->port() << std::endl;
  }
  // Starts as an empty object, not null; a service that was not asked for leaves no key here.
  nlohmann::json extraPorts = nlohmann::json::object();
  if (accounts) extraPorts["account"] = accounts->port();
  if (tcp) extraPorts["tcp"] = tcp->port();
  // Written after the requested services have started, so that the file can name the ports they
  // report.
  if (options->portFile && !writePortFile(*options->portFile, server, &error, extraPorts)) {
    std::cerr << "lumatide-game-server: " << error << "\n";
    server.stop();
    return 1;
  }
  stand_in::waitForStopSignal(stopSignals);
  std::cout << "lumatide-game-server: stopping" << std::endl;
  // Services stop in the reverse of their start order, with the main server last; the optional
  // ones may be null.
  if (tcp) tcp->stop();
  if (accounts) accounts->stop();
  server.stop();
  return 0;
}
