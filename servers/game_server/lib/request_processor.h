#pragma once
// One request from bytes to answer, without the network: header and serial checks, packet and
// body decoding, the signature check, the misbehaviour that applies, the handler and the reply.
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "game_server/lib/bonus_clock.h"

#include "game_server/lib/accounts.h"
#include "game_server/lib/card_book.h"
#include "game_server/lib/fault_plan.h"
#include "game_server/lib/handler_table.h"
#include "game_server/lib/machine_play.h"
#include "game_server/lib/misbehaviour.h"
#include "game_server/lib/recorder.h"
#include "game_server/lib/reply_builder.h"
#include "game_server/lib/reply_cache.h"
#include "game_server/lib/serial_book.h"

namespace game_server {

struct ServerState {
  Accounts accounts;
  BonusClock clock;
  HandlerTable handlers;
  Misbehaviours misbehaviours;
  FaultPlan faults;  // drawn for a request no misbehaviour rule claims
  SerialBook serials;
  ReplyCache replies;
  std::optional<MachineRoom> machines;  // present when the server was given the machine tables
  std::optional<CardBook> cards;        // present when the server was given the data tables
};

struct IncomingRequest {
  std::string path;
  std::string requestLine;                                   // raw, when a capture has it
  std::vector<std::string> headerLines;                      // raw, in order, when a capture has it
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case; the raw lines win
  std::string body;
};

struct Outcome {
  RecordedRequest record;  // index not yet given
  std::optional<SignatureMismatch> mismatch;
  Reply reply;
  bool hold = false;
  bool drop = false;  // held and never answered
};

// `served` lists the endpoints of the port the request came in on.
Outcome processRequest(ServerState& state, const IncomingRequest& request, const std::vector<Endpoint>& served,
                       long long now);

}  // namespace game_server
