/*
 * Turns JSON descriptions of misbehaviour into rules and hands their effects out to matching
 * requests. parseRule looks up each kind name in one table of functions, which write into the
 * rule's single Effects, so several kinds combine in one rule. Misbehaviours keeps the rules in
 * order; take gives out the effects of the first match and counts that rule down until it is used
 * up. toJson and fromJson carry the non-standing rules across a restart by saving each rule's
 * source text with its remaining count and parsing it again.
 */
#include "game_server/lib/misbehaviour.h"

#include <functional>
#include <map>

namespace game_server {
namespace {

using Apply = std::function<bool(const nlohmann::json& given, Effects& effects, std::string& error)>;

std::optional<Garble> garbleNamed(std::string_view name) {
  static const std::map<std::string_view, Garble> kNames = {
      {"bad-zip", Garble::BadZip},   {"truncated", Garble::Truncated},      {"bad-flag", Garble::BadFlag},
      {"bad-body", Garble::BadBody}, {"short-record", Garble::ShortRecord}, {"flag-only", Garble::FlagOnly},
  };
  const auto it = kNames.find(name);
  return it == kNames.end() ? std::nullopt : std::optional<Garble>(it->second);
}

std::optional<AckStyle> ackNamed(std::string_view name) {
  static const std::map<std::string_view, AckStyle> kNames = {
      {"header", AckStyle::Header},
      {"capital", AckStyle::CapitalHeader},
      {"message", AckStyle::Message},
      {"none", AckStyle::None},
  };
  const auto it = kNames.find(name);
  return it == kNames.end() ? std::nullopt : std::optional<AckStyle>(it->second);
}

// Appends to out as it goes, so a bad entry leaves the earlier ones behind. The caller must then
// discard out, as parseRule does by dropping the rule.
bool readMessages(const nlohmann::json& given, std::vector<nlohmann::json>& out, std::string& error) {
  const auto it = given.find("messages");
  if (it == given.end() || !it->is_array()) {
    error = "\"messages\" must be a list of message objects";
    return false;
  }
  for (const auto& message : *it) {
    if (!message.is_object()) {
      error = "\"messages\" must be a list of message objects";
      return false;
    }
    out.push_back(message);
  }
  return true;
}

// An entry writes its effects and returns true, or sets error and returns false to refuse the
// rule. Where two kinds set the same field, the later name wins: ["status500", "status401"] ends
// with status 401.
const std::map<std::string, Apply, std::less<>>& kinds() {
  static const std::map<std::string, Apply, std::less<>> kTable = {
      {"normal", [](const nlohmann::json&, Effects&, std::string&) { return true; }},
      {"silent", [](const nlohmann::json&, Effects& e, std::string&) { return e.hold = true; }},
      {"status500",
       [](const nlohmann::json&, Effects& e, std::string&) {
         e.status = 500;
         return true;
       }},
      {"acted500",
       [](const nlohmann::json&, Effects& e, std::string&) {
         e.statusAfterActing = 500;
         return true;
       }},
      {"status401",
       [](const nlohmann::json&, Effects& e, std::string&) {
         e.status = 401;
         return true;
       }},
      {"exit", [](const nlohmann::json&, Effects& e, std::string&) { return e.exitPush = true; }},
      {"multi",
       [](const nlohmann::json& given, Effects& e, std::string& error) {
         // Without "messages" only the extra acknowledgement is asked for; with it, the given list
         // goes into append and extraAck stays as it was.
         if (!given.contains("messages")) {
           return e.extraAck = true;
         }
         return readMessages(given, e.append, error);
       }},
      {"replace",
       [](const nlohmann::json& given, Effects& e, std::string& error) {
         std::vector<nlohmann::json> messages;
         if (!readMessages(given, messages, error)) {
           return false;
         }
         // An empty list still fills the optional, which keeps a reply of no messages apart from
         // no replacement at all.
         e.replace = std::move(messages);
         return true;
       }},
      {"compressed",
       [](const nlohmann::json&, Effects& e, std::string&) {
         e.compression = Compression::Always;
         return true;
       }},
      {"garbled",
       [](const nlohmann::json& given, Effects& e, std::string& error) {
         const std::string name = given.value("garble", std::string("bad-zip"));
         e.garble = garbleNamed(name);
         if (!e.garble) {
           error = "unknown garble \"" + name + "\"";
         }
         return e.garble.has_value();
       }},
      {"msgpack",
       [](const nlohmann::json&, Effects& e, std::string&) {
         e.packFlag = kPackMsgpack;
         return true;
       }},
      {"protobuf",
       [](const nlohmann::json&, Effects& e, std::string&) {
         e.packFlag = kPackProtobuf;
         return true;
       }},
      {"ack",
       [](const nlohmann::json& given, Effects& e, std::string& error) {
         const std::string name = given.value("ack", std::string("header"));
         const auto style = ackNamed(name);
         if (!style) {
           error = "unknown ack \"" + name + "\"";
           return false;
         }
         e.ack = *style;
         if (const auto it = given.find("serial"); it != given.end()) {
           if (!it->is_number_integer()) {
             error = "\"serial\" must be a whole number";
             return false;
           }
           e.ackSerial = it->get<long long>();
         }
         return true;
       }},
      {"bind-conflict",
       [](const nlohmann::json& given, Effects& e, std::string& error) {
         // A missing archive becomes an empty object, so bindConflict is filled either way;
         // parseRule tests for that when it picks the default msgname.
         const auto archive = given.value("archive", nlohmann::json::object());
         if (!archive.is_object()) {
           error = "\"archive\" must be an object";
           return false;
         }
         e.bindConflict = archive;
         return true;
       }},
  };
  return kTable;
}

}  // namespace

std::vector<std::string> misbehaviourKinds() {
  std::vector<std::string> names;
  // The table is an ordered map, so the names come out sorted.
  for (const auto& [name, apply] : kinds()) {
    names.push_back(name);
  }
  return names;
}

std::optional<Rule> parseRule(const nlohmann::json& given, std::string* error) {
  std::string problem;
  // Returns nullopt, so that a check can report and leave in one statement; a null error just
  // drops the text.
  auto fail = [&](std::string text) {
    if (error) {
      *error = std::move(text);
    }
    return std::nullopt;
  };
  if (!given.is_object()) {
    return fail("a misbehaviour is an object");
  }
  const auto kindIt = given.find("kind");
  std::vector<std::string> names;
  // One name or a list of names. Another type leaves names empty and is reported as missing, and
  // so is an empty list.
  if (kindIt != given.end() && kindIt->is_string()) {
    names.push_back(kindIt->get<std::string>());
  } else if (kindIt != given.end() && kindIt->is_array()) {
    for (const auto& name : *kindIt) {
      if (!name.is_string()) {
        return fail("\"kind\" names must be texts");
      }
      names.push_back(name.get<std::string>());
    }
  }
  if (names.empty()) {
    return fail("\"kind\" is missing");
  }
  Rule rule;
  // Kept whole, so that toJson can save it and fromJson can put it through parseRule again.
  rule.source = given;
  for (const auto& name : names) {
    const auto it = kinds().find(name);
    if (it == kinds().end()) {
      return fail("unknown misbehaviour \"" + name + "\"");
    }
    // The kinds run in the order given, on the same effects, and the first refusal drops the
    // entire rule.
    if (!it->second(given, rule.effects, problem)) {
      return fail(problem);
    }
    rule.effects.kinds.push_back(name);
  }
  if (const auto it = given.find("count"); it != given.end()) {
    // The type is tested before the value is read. A count of 0 is refused because take hands out
    // a rule before counting it down, so it would still apply once.
    if (!it->is_number_integer() || it->get<long long>() < 1) {
      return fail("\"count\" must be a whole number of at least 1");
    }
    rule.remaining = it->get<int>();
  }
  rule.always = given.value("always", false);
  for (const char* key : {"msgname", "path"}) {
    if (const auto it = given.find(key); it != given.end()) {
      if (!it->is_string()) {
        return fail(std::string("\"") + key + "\" must be a text");
      }
      (std::string(key) == "msgname" ? rule.msgname : rule.path) = it->get<std::string>();
    }
  }
  // A forced conflict is a bind answer; unless told otherwise it waits for the bind request.
  if (rule.effects.bindConflict && !rule.msgname) {
    rule.msgname = "platform_bind_c2s";
  }
  return rule;
}

// New rules go last and take searches from the front, so older rules get their turn first.
void Misbehaviours::add(Rule rule) { rules_.push_back(std::move(rule)); }

void Misbehaviours::clear() { rules_.clear(); }

Effects Misbehaviours::take(std::string_view path, std::string_view msgname) {
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    // A filter that is not set matches anything; a rule with both set needs both to match.
    if ((it->msgname && *it->msgname != msgname) || (it->path && *it->path != path)) {
      continue;
    }
    // Copied first, because the rule itself may be erased before the return.
    Effects effects = it->effects;
    // A rule with count 2 goes from 2 to 1 and stays, then from 1 to 0 and is erased. An always
    // rule skips the countdown, so its remaining does not move.
    if (!it->always && --it->remaining <= 0) {
      rules_.erase(it);
    }
    return effects;
  }
  return {};
}

nlohmann::json Misbehaviours::toJson() const {
  auto list = nlohmann::json::array();
  for (const auto& rule : rules_) {
    if (!rule.standing) list.push_back({{"rule", rule.source}, {"remaining", rule.remaining}});
  }
  return list;
}

bool Misbehaviours::fromJson(const nlohmann::json& saved, std::string* error) {
  std::vector<Rule> rules;
  // Anything but an array is read as an empty list, which removes the non-standing rules and
  // succeeds.
  for (const auto& entry : saved.is_array() ? saved : nlohmann::json::array()) {
    std::string problem;
    auto rule = entry.is_object() ? parseRule(entry.value("rule", nlohmann::json()), &problem) : std::nullopt;
    const auto remaining = entry.is_object() ? entry.value("remaining", nlohmann::json()) : nlohmann::json();
    if (!rule || !remaining.is_number_integer()) {
      if (error) *error = "a saved misbehaviour rule does not parse: " + problem;
      return false;
    }
    // parseRule took remaining from the original count, so the saved value replaces it: a rule of
    // count 5 that was used twice resumes at 3.
    rule->remaining = remaining.get<int>();
    rules.push_back(std::move(*rule));
  }
  // Reached only after the entire list has parsed, so a refused entry leaves rules_ untouched. The
  // standing rules end up in front and match before the restored ones.
  std::erase_if(rules_, [](const Rule& rule) { return !rule.standing; });
  for (auto& rule : rules) rules_.push_back(std::move(rule));
  return true;
}

nlohmann::json Misbehaviours::describe() const {
  auto list = nlohmann::json::array();
  for (const auto& rule : rules_) {
    nlohmann::json entry = {{"kind", rule.effects.kinds}};
    // The countdown has no effect on an always rule, so the flag is shown in its place.
    if (rule.always) {
      entry["always"] = true;
    } else {
      entry["remaining"] = rule.remaining;
    }
    if (rule.msgname) {
      entry["msgname"] = *rule.msgname;
    }
    if (rule.path) {
      entry["path"] = *rule.path;
    }
    list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace game_server
