#pragma once
// Misbehaviour rules: what the control channel or the start-up mode makes the server do wrong on
// the requests it matches (no answer, an error status, odd replies).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "game_server/lib/framing.h"

namespace game_server {

// How a reply acknowledges the request's serial.
enum class AckStyle {
  Header,         // "serial: N" response header
  CapitalHeader,  // "Serial: N", which a client must not take as an acknowledgement
  Message,        // a user_request_info_s2c record carrying sn, and no header
  None,
};

// Ways to spoil a reply packet.
enum class Garble {
  BadZip,       // zip flag 122 over bytes that are no zlib stream
  Truncated,    // the packet ends inside the last record's body
  BadFlag,      // a pack flag no codec has
  BadBody,      // a well-framed record whose body is not JSON
  ShortRecord,  // a record with fewer than three header bytes
  FlagOnly,     // the pack flag and nothing else
};

struct Effects {
  std::vector<std::string> kinds;  // what was applied, for the record
  bool hold = false;               // no answer until released (or the server stops)
  bool drop = false;               // held, and never answered: `release` passes it by
  std::optional<int> status;       // an error status with an empty body
  // The handler acts and its answer is stored for a repost, but this error status goes out.
  std::optional<int> statusAfterActing;
  bool exitPush = false;           // user_exit_s2c after the answer
  bool extraAck = false;           // a user_request_info_s2c record after the answer
  std::vector<nlohmann::json> append;
  std::optional<std::vector<nlohmann::json>> replace;  // answer with exactly these messages
  Compression compression = Compression::Auto;
  std::optional<Garble> garble;
  AckStyle ack = AckStyle::Header;
  std::optional<long long> ackSerial;  // acknowledge this serial instead of the request's
  std::uint8_t packFlag = kPackJson;
  std::optional<nlohmann::json> bindConflict;  // answer the bind with a conflict over this archive
};

struct Rule {
  Effects effects;
  std::optional<std::string> msgname;  // only requests of this message
  std::optional<std::string> path;     // only requests to this endpoint path
  int remaining = 1;
  bool always = false;
  nlohmann::json source;  // the rule as given, to be parsed again from the state file
  bool standing = false;  // given at start-up: every start adds it again, so the state file leaves it out
};

// A rule from a control command: {"kind": name or [names], "count": n, "always": bool,
// "msgname": ..., "path": ..., and the parameters of the kinds}.
std::optional<Rule> parseRule(const nlohmann::json& given, std::string* error);
std::vector<std::string> misbehaviourKinds();

class Misbehaviours {
 public:
  void add(Rule rule);
  void clear();
  // The effects of the oldest rule that matches, counted down; plain effects when none does.
  Effects take(std::string_view path, std::string_view msgname);
  nlohmann::json describe() const;
  // The rules added since the start as the state file keeps them, and back, after the standing
  // ones (a rule that no longer parses is named, and nothing changes).
  nlohmann::json toJson() const;
  bool fromJson(const nlohmann::json& saved, std::string* error);

 private:
  std::vector<Rule> rules_;
};

}  // namespace game_server
