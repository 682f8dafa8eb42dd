/*
 * Turns the command line, and the JSON files it names, into one LaunchOptions, and writes the
 * ports in use to a file for other programs. Parsing takes two passes: configuration files are
 * applied first, then the flags are read left to right over the same options. A flag therefore
 * replaces a configured value, while misbehaviour rules from both sources add up. The first
 * problem ends parsing, with no options returned and its text handed back through the error
 * string. Friends and fixture files are read and checked during parsing, so a bad one fails it
 * too.
 */
#include "game_server/lib/server_options.h"

#include <charconv>
#include <fstream>

#include "game_server/lib/handlers/handlers.h"

namespace game_server {
namespace {

std::optional<std::uint16_t> portNumber(const nlohmann::json& value) {
  // The type test comes first because get<long long>() throws on a string. An unsigned number past
  // the signed range, such as 18446744073709551615, converts to -1 and is refused by the lower
  // bound.
  if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > 65535) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value.get<int>());
}

std::optional<std::uint16_t> portFromText(std::string_view text) {
  unsigned value = 0;
  // from_chars stops at the first character it cannot use, so the end test below refuses "80x",
  // and the unsigned target refuses a minus sign. 65536 parses but is over the limit; 0 passes and
  // asks for a free port.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty() || value > 65535) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// A fixture command with its "from" file's members under its own ("from" names a JSON object file
// beside the fixture, such as the friends fixture).
std::optional<nlohmann::json> fixtureCommand(const nlohmann::json& command, const std::filesystem::path& folder,
                                             std::string* problem) {
  const auto from = command.find("from");
  if (from == command.end()) return command;
  // Refusing a slash also keeps an absolute path from replacing the folder when the two are joined
  // below.
  if (!from->is_string() || from->get_ref<const std::string&>().find('/') != std::string::npos) {
    *problem = "\"from\" names a file beside the fixture";
    return std::nullopt;
  }
  std::ifstream in(folder / from->get<std::string>());
  // With exceptions switched off, bad JSON comes back as a discarded value. That is no object, and
  // neither is the null used for a file that did not open, so one test covers both.
  nlohmann::json full = in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
  if (!full.is_object()) {
    *problem = "\"" + from->get<std::string>() + "\" cannot be read or is not a JSON object";
    return std::nullopt;
  }
  // The file's comment is dropped before the merge, so one in the command itself survives. A
  // command {"from": "f.json", "a": 1} over a file {"a": 0, "b": 2} gives {"a": 1, "b": 2}.
  // Members are replaced whole; nested objects are not merged.
  full.erase("comment");
  for (const auto& [key, member] : command.items()) {
    if (key != "from") full[key] = member;
  }
  return full;
}

// The short form behind "mode" and --mode: the kind silent becomes {"kind": "silent", "always":
// true}. The kind itself is not checked here.
nlohmann::json standingMode(const std::string& kind) { return {{"kind", kind}, {"always", true}}; }

// Writes each member into the options as it is read, so after a failure the earlier members stay
// applied; the caller then gives up the whole object. An unknown key and a known key of the wrong
// type end in the same error, so a misspelt setting does not pass silently.
bool applyConfig(const std::filesystem::path& path, LaunchOptions& options, std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = "cannot read the configuration " + path.string();
    return false;
  }
  const auto config = nlohmann::json::parse(file, nullptr, false);
  if (!config.is_object()) {
    error = "the configuration " + path.string() + " is not a JSON object";
    return false;
  }
  for (const auto& [key, value] : config.items()) {
    // The three ports share one check. bindPort is optional, so emplace() below fills it and
    // yields a reference that can be assigned like the two plain ports; it runs only when that key
    // is the one being read.
    if (key == "gamePort" || key == "authPort" || key == "bindPort") {
      const auto port = portNumber(value);
      if (!port) {
        error = "configuration \"" + key + "\" is not a port";
        return false;
      }
      (key == "gamePort"   ? options.server.gamePort
       : key == "authPort" ? options.server.authPort
                           : options.server.bindPort.emplace()) = *port;
    } else if (key == "certDir" && value.is_string()) {
      options.server.certDir = value.get<std::string>();
    } else if (key == "portFile" && value.is_string()) {
      options.portFile = value.get<std::string>();
    } else if (key == "verbose" && value.is_boolean()) {
      options.server.verbose = value.get<bool>();
    } else if ((key == "dataDir" || key == "themesDir") && value.is_string()) {
      (key == "dataDir" ? options.server.dataDir : options.server.themesDir) = value.get<std::string>();
      // The store options hold their own copy of the data folder, so the two are set together,
      // here and for --data-dir.
      if (key == "dataDir") options.server.store.dataDir = value.get<std::string>();
    } else if (key == "seed" && value.is_number_unsigned()) {
      options.server.seed = value.get<std::uint64_t>();
    } else if (key == "storePublicKey" && value.is_string()) {
      options.server.store.publicKey = value.get<std::string>();
    } else if (key == "storeDebug" && value.is_boolean()) {
      options.server.store.debug = value.get<bool>();
    } else if (key == "mode" && value.is_string()) {
      // nlohmann's objects iterate in key order, so the "misbehave" rules are added before the
      // "mode" one, wherever the two stand in the file.
      options.server.misbehaviours.push_back(standingMode(value.get<std::string>()));
    } else if (key == "misbehave" && value.is_array()) {
      for (const auto& rule : value) {
        options.server.misbehaviours.push_back(rule);
      }
    } else {
      error = "configuration \"" + key + "\" is unknown or of the wrong type";
      return false;
    }
  }
  return true;
}

}  // namespace

// Kept by hand: the parser takes nothing from this text, so a new flag or configuration key has to
// be added here as well. Some flags, such as --state, --fixture and --tcp-port, have no
// configuration key.
std::string usageText() {
  return "usage: lumatide-game-server [options]\n"
         "  --config FILE       JSON settings: gamePort, authPort, bindPort, certDir, portFile, verbose,\n"
         "                      dataDir, themesDir, seed, storePublicKey, storeDebug,\n"
         "                      mode (a kind), misbehave (a list of rules); flags win over it\n"
         "  --game-port N       plain port of /game and the control channel (default 18081; 0 = free)\n"
         "  --auth-port N       TLS port of /auth (default 18443; 0 = free)\n"
         "  --bind-port N       TLS port of /bind (default: the auth port's listener)\n"
         "  --cert-dir DIR      where the test authority and server certificate live (default\n"
         "                      game-server-certs); made there when missing or expired\n"
         "  --data-dir DIR      the client's tables (game_theme.json, game_bet.json, ...): play machines;\n"
         "                      the store catalogue, level bets and tiers (default: the client's data/)\n"
         "  --themes-dir DIR    the machine packages, each <id>/res/data/game_theme_line.json\n"
         "                      (default: the data folder)\n"
         "  --seed N            the seed of the random reels (default: a fresh one, logged)\n"
         "  --mode KIND         a standing misbehaviour from the start (repeatable): silent, status500,\n"
         "                      status401, exit, multi, compressed, garbled, msgpack, ...\n"
         "  --misbehave JSON    a standing rule as the control channel takes it (repeatable)\n"
         "  --port-file FILE    write {game, auth, bind, authority} there once listening\n"
         "  --account-port N    also serve the account service and /serverlist there (0 = free)\n"
         "  --account-sign-key K  the key account-service signatures are checked with\n"
         "  --tcp-port N        also serve the TCP game stream there (0 = free)\n"
         "  --store-public-key K  the store's Base64 public key purchase reports are checked with\n"
         "  --store-debug       accept the store's test product for any goods id\n"
         "  --friends-file FILE every archive's friend list and friend players (JSON: friendids, players)\n"
         "  --first-chest-seconds N  a new player's first chest is due N seconds after the archive is made\n"
         "  --hold-cap-seconds N  a held request waits at most N seconds for its release (default 120)\n"
         "  --state FILE        keep the players, ledger, stored replies and fault plan in FILE, read at\n"
         "                      start and rewritten after every request\n"
         "  --fixture FILE      JSON {\"commands\": [control commands]} run at a first start (no state yet)\n"
         "  --quiet             no line per request\n";
}

// A repeated flag with a single value keeps the last one, while --mode, --misbehave and --fixture
// add to their lists. `error` may be null.
std::optional<LaunchOptions> parseLaunchOptions(const std::vector<std::string>& arguments, std::string* error) {
  LaunchOptions options;
  std::string problem;
  auto fail = [&](std::string text) -> std::optional<LaunchOptions> {
    if (error) {
      *error = std::move(text);
    }
    return std::nullopt;
  };
  // The configuration first, so that every flag overrides it.
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    // The loop stops one short of the end, so a trailing --config without a file is left for the
    // second pass to report. Several configurations are applied in order, later ones over earlier
    // ones.
    if (arguments[i] == "--config" && !applyConfig(arguments[i + 1], options, problem)) {
      return fail(problem);
    }
  }
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& flag = arguments[i];
    if (flag == "--help" || flag == "-h") {
      // Help does not end the parse: a bad flag after it, or a bad configuration read in the first
      // pass, still gives nullopt.
      options.help = true;
      continue;
    }
    if (flag == "--quiet") {
      options.server.verbose = false;
      continue;
    }
    if (flag == "--store-debug") {
      options.server.store.debug = true;
      continue;
    }
    // The flags without a value are dealt with above, so from here on one more argument is needed.
    // An unknown flag in last place also ends here, hence the double wording.
    if (i + 1 >= arguments.size()) {
      return fail(flag + " needs a value, or is unknown");
    }
    // The next argument is the value even when it begins with dashes: "--seed --quiet" fails as a
    // bad seed and does not silence the server.
    const std::string& value = arguments[++i];
    if (flag == "--config") {
      // Already applied in the first pass; only its value had to be stepped over.
      continue;
    }
    if (flag == "--account-port" || flag == "--tcp-port") {
      const auto port = portFromText(value);
      if (!port) {
        return fail(flag + " needs a port number, not \"" + value + "\"");
      }
      (flag == "--account-port" ? options.accountPort : options.tcpPort) = *port;
    } else if (flag == "--account-sign-key") {
      options.accountSignKey = value;
    } else if (flag == "--store-public-key") {
      options.server.store.publicKey = value;
    } else if (flag == "--game-port" || flag == "--auth-port" || flag == "--bind-port") {
      const auto port = portFromText(value);
      if (!port) {
        return fail(flag + " needs a port number, not \"" + value + "\"");
      }
      (flag == "--game-port"   ? options.server.gamePort
       : flag == "--auth-port" ? options.server.authPort
                               : options.server.bindPort.emplace()) = *port;
    } else if (flag == "--data-dir" || flag == "--themes-dir") {
      (flag == "--data-dir" ? options.server.dataDir : options.server.themesDir) = value;
      if (flag == "--data-dir") options.server.store.dataDir = value;
    } else if (flag == "--seed") {
      std::uint64_t seed = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
      // Refuses "12x", a minus sign and numbers past 64 bits instead of using the part that could
      // be read.
      if (ec != std::errc() || end != value.data() + value.size() || value.empty()) {
        return fail("--seed needs a whole number, not \"" + value + "\"");
      }
      options.server.seed = seed;
    } else if (flag == "--friends-file") {
      std::ifstream in(value);
      nlohmann::json friends = nlohmann::json::parse(in, nullptr, false);
      std::string why;
      if (!in.good() && !in.eof()) return fail("--friends-file: cannot read \"" + value + "\"");
      // friendBookFromJson serves only as a check here: its result is dropped and the JSON itself
      // is kept in the options. `why` stays empty when the text was not JSON at all.
      if (friends.is_discarded() || !friendBookFromJson(friends, &why))
        return fail("--friends-file: \"" + value + "\" is not a friends fixture" + (why.empty() ? "" : ": " + why));
      options.server.friends = std::move(friends);
    } else if (flag == "--state") {
      options.server.stateFile = value;
    } else if (flag == "--fixture") {
      std::ifstream in(value);
      const nlohmann::json fixture = in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
      // A file that does not open, bad JSON, a value that is no object and an object without
      // "commands" all leave null here, so the list test below catches them together.
      const auto commands = fixture.is_object() ? fixture.value("commands", nlohmann::json()) : nlohmann::json();
      if (!commands.is_array()) return fail("--fixture: \"" + value + "\" is not a JSON object with a \"commands\" list");
      for (const auto& command : commands) {
        if (!command.is_object()) return fail("--fixture: every command of \"" + value + "\" is an object");
        // A bare fixture name has an empty parent path, so a "from" file is then looked up in the
        // working directory, where the fixture itself was found.
        auto full = fixtureCommand(command, std::filesystem::path(value).parent_path(), &problem);
        if (!full) return fail("--fixture: \"" + value + "\": " + problem);
        options.server.fixture.push_back(std::move(*full));
      }
    } else if (flag == "--first-chest-seconds" || flag == "--hold-cap-seconds") {
      long long seconds = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      // The target is signed, so "-5" parses and is refused by the last test, with the same
      // message as text that is no number.
      if (ec != std::errc() || end != value.data() + value.size() || value.empty() || seconds < 0) {
        return fail(flag + " needs a whole number of 0 or more, not \"" + value + "\"");
      }
      if (flag == "--hold-cap-seconds") {
        options.server.holdCap = std::chrono::seconds(seconds);
      } else {
        options.server.firstChestSeconds = seconds;
      }
    } else if (flag == "--cert-dir") {
      options.server.certDir = value;
    } else if (flag == "--port-file") {
      options.portFile = value;
    } else if (flag == "--mode") {
      options.server.misbehaviours.push_back(standingMode(value));
    } else if (flag == "--misbehave") {
      const auto rule = nlohmann::json::parse(value, nullptr, false);
      if (!rule.is_object()) {
        return fail("--misbehave needs a JSON object");
      }
      // Only the outer shape has been checked: the rule's members are passed on as given.
      options.server.misbehaviours.push_back(rule);
    } else {
      return fail("unknown option " + flag);
    }
  }
  return options;
}

nlohmann::json portFileJson(const GameServer& server) {
  // The ports come from the server and not from the options, where 0 asks for a free one. The
  // authority's path is made absolute so that a reader with another working directory can open it.
  return {{"game", server.gamePort()},
          {"auth", server.authPort()},
          {"bind", server.bindPort()},
          {"authority", std::filesystem::absolute(server.certificates().authority).string()}};
}

bool writePortFile(const std::filesystem::path& path, const GameServer& server, std::string* error,
                   const nlohmann::json& extra) {
  // The text goes to a neighbouring file that is renamed at the end, so a program waiting for
  // `path` does not find it half written. The inner block closes the stream before the rename;
  // otherwise buffered text could still be missing under the final name.
  const std::filesystem::path temporary = path.string() + ".tmp";
  {
    std::ofstream file(temporary, std::ios::trunc);
    nlohmann::json ports = portFileJson(server);
    // update() overwrites equal keys, so a member of `extra` named "game" would replace the
    // server's own port.
    ports.update(extra);
    file << ports.dump(2) << "\n";
    if (!file) {
      if (error) {
        *error = "cannot write " + temporary.string();
      }
      return false;
    }
  }
  std::error_code renameError;
  // The error_code form returns a failure instead of throwing, so it can be reported like a failed
  // write.
  std::filesystem::rename(temporary, path, renameError);
  if (renameError && error) {
    *error = "cannot write " + path.string() + ": " + renameError.message();
  }
  return !renameError;
}

}  // namespace game_server
