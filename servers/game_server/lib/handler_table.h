#pragma once
// Message handlers by message name. Each feature area registers its requests in its own file under
// handlers/ (see handlers.h); a handler turns one request into the messages of its answer.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "game_server/lib/accounts.h"
#include "game_server/lib/bonus_clock.h"
#include "game_server/lib/misbehaviour.h"

namespace game_server {

// The three endpoints of the game host.
enum class Endpoint { Game, Auth, Bind };

class MachineRoom;
class CardBook;

std::string_view endpointPath(Endpoint endpoint);
std::optional<Endpoint> endpointForPath(std::string_view path);

struct HandlerContext {
  Endpoint endpoint;
  const nlohmann::json& message;  // the request, msgname as delivered
  const Session* session;         // the session its session-id header names, if known
  long long now;                  // Unix seconds
  Accounts& accounts;
  const Effects& effects;             // the misbehaviour applied to this request (a forced bind conflict)
  std::optional<long long> serial;    // the request's serial header, when it is a serial
  MachineRoom* machines = nullptr;    // the machines the server plays; none without tables
  const BonusClock* clock = nullptr;  // the bonuses' day start and chest interval; defaults without one
  CardBook* cards = nullptr;         // the card sets and cards; none without tables

  // The cause of a gold change this request makes, naming its message id and serial:
  // context.accounts.changeGold(archive, amount, context.goldCause("spin")).
  GoldCause goldCause(std::string cause) const;
  // The archive the session's device plays; null without a session or archive.
  Archive* sessionArchive() const;
};

using Handler = std::function<std::vector<nlohmann::json>(HandlerContext&)>;

class HandlerTable {
 public:
  struct Entry {
    Endpoint endpoint;  // where the request must arrive
    Handler handler;
  };

  // A later registration of a name replaces the earlier one.
  void add(std::string msgname, Endpoint endpoint, Handler handler);
  const Entry* find(std::string_view msgname) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace game_server
