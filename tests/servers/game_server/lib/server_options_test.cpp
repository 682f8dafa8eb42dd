/*
 * Turns command lines into launch options and checks the result: defaults, flags over
 * configuration file, fixture command lists, and refusal of bad input. Files named on the command
 * line are written to a temporary folder first and read during the parse. Values from a
 * configuration file are overridden one by one by flags, whereas misbehaviour rules from both
 * sources are collected together. A refused command line yields no options and leaves its reason
 * in the error string.
 */
#include "game_server/lib/server_options.h"

#include <gtest/gtest.h>

#include <fstream>

#include "servers/game_server/support/temp_folder.h"

namespace game_server {
namespace {

// Lets tests that expect success leave out the error string; those that check a refusal pass one
// in.
std::optional<LaunchOptions> parse(const std::vector<std::string>& arguments, std::string* error = nullptr) {
  return parseLaunchOptions(arguments, error);
}

TEST(ServerOptions, DefaultsSuitLocalPlay) {
  const auto options = parse({});
  ASSERT_TRUE(options);
  EXPECT_EQ(options->server.gamePort, 18081);
  EXPECT_EQ(options->server.authPort, 18443);
  EXPECT_FALSE(options->server.bindPort);
  EXPECT_TRUE(options->server.misbehaviours.empty());
  EXPECT_TRUE(options->server.verbose);
  EXPECT_EQ(options->server.holdCap, std::chrono::seconds(120));
  const auto capped = parse({"--hold-cap-seconds", "5"});
  ASSERT_TRUE(capped);
  EXPECT_EQ(capped->server.holdCap, std::chrono::seconds(5));
}

TEST(ServerOptions, FlagsWinOverTheConfigurationFile) {
  game_server_test::TempFolder folder;
  const auto config = folder.path() / "server.json";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before parse() opens it.
  std::ofstream(config) << R"({"gamePort": 9001, "authPort": 9443, "bindPort": 9444, "certDir": "from-config",
                               "mode": "status500", "misbehave": [{"kind": "exit", "count": 2}], "verbose": false})";
  // The port flag stands before --config and still wins: 0 replaces the file's 9001, while
  // authPort, which no flag names, keeps 9443.
  const auto options = parse({"--game-port", "0", "--config", config.string(), "--mode", "silent", "--misbehave",
                              R"({"kind":"ack","ack":"none"})", "--port-file", "ports.json"});
  ASSERT_TRUE(options);
  EXPECT_EQ(options->server.gamePort, 0);
  EXPECT_EQ(options->server.authPort, 9443);
  EXPECT_EQ(options->server.bindPort, 9444);
  EXPECT_EQ(options->server.certDir, "from-config");
  EXPECT_FALSE(options->server.verbose);
  EXPECT_EQ(options->portFile, "ports.json");
  const auto& rules = options->server.misbehaviours;
  // Two rules come from the file and two from the flags, none replacing another. A mode turns into
  // a rule with "always" set, so "silent" becomes kind silent, always true.
  ASSERT_EQ(rules.size(), 4u);
  for (const auto& expected :
       {nlohmann::json({{"kind", "status500"}, {"always", true}}), nlohmann::json({{"kind", "exit"}, {"count", 2}}),
        nlohmann::json({{"kind", "silent"}, {"always", true}}), nlohmann::json({{"kind", "ack"}, {"ack", "none"}})}) {
    // Looks for each rule anywhere in the list, so their order is left open.
    EXPECT_NE(std::find(rules.begin(), rules.end(), expected), rules.end()) << expected;
  }
}

TEST(ServerOptions, TheMachineTablesAndTheSeedComeFromFlagsOrTheFile) {
  game_server_test::TempFolder folder;
  const auto config = folder.path() / "server.json";
  std::ofstream(config) << R"({"dataDir": "tables", "themesDir": "packages", "seed": 7})";
  const auto fromFile = parse({"--config", config.string()});
  ASSERT_TRUE(fromFile);
  EXPECT_EQ(fromFile->server.dataDir, "tables");
  EXPECT_EQ(fromFile->server.themesDir, "packages");
  EXPECT_EQ(fromFile->server.seed, 7u);
  // The seed is the largest unsigned 64-bit number, 2^64 - 1, which a signed integer or a double
  // could not hold exactly.
  const auto fromFlags =
      parse({"--config", config.string(), "--data-dir", "assets/data", "--seed", "18446744073709551615"});
  ASSERT_TRUE(fromFlags);
  EXPECT_EQ(fromFlags->server.dataDir, "assets/data");
  EXPECT_EQ(fromFlags->server.seed, 18446744073709551615u);
  EXPECT_FALSE(parse({})->server.dataDir);
}

TEST(ServerOptions, AFixtureCommandTakesTheMembersOfItsFromFileUnderItsOwn) {
  game_server_test::TempFolder folder;
  // The member "default" is false here and true in the command that draws on this file, so the
  // result shows which side wins.
  std::ofstream(folder.path() / "friends.json") << R"({"comment": "x", "friendids": ["1"], "default": false})";
  std::ofstream(folder.path() / "play.json")
      << R"({"commands": [{"command": "friends", "from": "friends.json", "default": true}, {"command": "clock"}]})";
  const auto options = parse({"--fixture", (folder.path() / "play.json").string(), "--state", "state.json"});
  ASSERT_TRUE(options);
  EXPECT_EQ(options->server.stateFile, "state.json");
  ASSERT_EQ(options->server.fixture.size(), 2u);
  // The command's own true has won, friendids came over from the file, and neither "comment" nor
  // "from" is left in the merged command.
  EXPECT_EQ(options->server.fixture[0],
            nlohmann::json({{"command", "friends"}, {"friendids", {"1"}}, {"default", true}}));
  EXPECT_EQ(options->server.fixture[1], nlohmann::json({{"command", "clock"}}));
}

TEST(ServerOptions, BadInputIsRefusedWithAReason) {
  game_server_test::TempFolder folder;
  const auto config = folder.path() / "bad.json";
  std::ofstream(config) << R"({"gamePort": "eighty"})";
  // Writes the text to a file in the temporary folder and returns its path, so each case can build
  // its own input in place.
  auto fixture = [&](const char* name, const char* text) {
    std::ofstream(folder.path() / name) << text;
    return (folder.path() / name).string();
  };
  // Covers wrong JSON shapes, a "from" that leaves the fixture's folder, missing files, a flag
  // without its value and an unknown flag. Among the numbers, 70000 exceeds the highest port,
  // 65535, and "7x" must fail although it begins with a digit.
  const std::vector<std::vector<std::string>> cases = {
      {"--fixture", fixture("no-list.json", R"({"commands": {}})")},
      {"--fixture", fixture("not-objects.json", R"({"commands": [1]})")},
      {"--fixture", fixture("from-away.json", R"({"commands": [{"command": "friends", "from": "../friends.json"}]})")},
      {"--fixture", fixture("from-none.json", R"({"commands": [{"command": "friends", "from": "none.json"}]})")},
      {"--game-port", "70000"},      {"--game-port"},       {"--auth-port", "x"},
      {"--misbehave", "[]"},         {"--frobnicate", "1"}, {"--config", (folder.path() / "none.json").string()},
      {"--config", config.string()}, {"--seed", "-1"},      {"--seed", "7x"},
      {"--hold-cap-seconds", "-1"},  {"--hold-cap-seconds", "soon"},
  };
  for (const auto& arguments : cases) {
    // Declared inside the loop, so a reason left by an earlier case cannot satisfy the check for
    // this one.
    std::string error;
    EXPECT_FALSE(parse(arguments, &error)) << arguments[0];
    EXPECT_FALSE(error.empty()) << arguments[0];
  }
}

}  // namespace
}  // namespace game_server
