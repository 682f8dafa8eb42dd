// Entering and spinning the client's machines on loopback, checked by the test's own reading of
// the client's tables: refusals, a seeded run against an independent pay and level checker with
// the coin ledger, and a bonus game resumed through the enter-machine reply.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "game_server/lib/game_server.h"
#include "servers/game_server/support/game_server_fixture.h"
#include "servers/game_server/support/wire_bytes.h"

namespace {

using game_server_test::Exchange;
using game_server_test::GameServerFixture;
using game_server_test::SessionKeys;
using nlohmann::json;

// The build defines the macro as the source directory, so the tests find the data files from any
// working directory.
const std::string kSource = LUMATIDE_TEST_SOURCE_DIR;

// A missing file leaves the stream empty and parse throws, so a wrong path fails loudly instead of
// giving empty tables.
json readJson(const std::string& path) {
  std::ifstream file(path);
  return json::parse(file);
}

std::string wire(std::uint64_t value) {
  // "0x", 16 digits and the closing zero take exactly 19 characters.
  char text[19];
  std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(value));
  return text;
}

// Skips the "0x" and reads the rest as hexadecimal; a value that is not a string throws.
std::uint64_t fromWire(const json& text) { return std::stoull(text.get<std::string>().substr(2), nullptr, 16); }

// The test's own reading of the machine rules, straight from the client's files.
struct Rules {
  json themes = readJson(kSource + "/assets/data/game_theme.json");
  json ladder = readJson(kSource + "/assets/data/game_bet.json");
  json ranges = readJson(kSource + "/assets/data/game_bet_level.json");
  json levels = readJson(kSource + "/assets/data/game_level.json");
  json pays = readJson(kSource + "/assets/data/game_paytable.json");

  // An unknown id gives a null json, so callers pass only ids that are in the table.
  json theme(int id) const {
    for (const auto& t : themes)
      if (t["themeID"] == id) return t;
    return nullptr;
  }
  json paylines(int id) const {
    return readJson(kSource + "/assets/themes/" + std::to_string(id) + "/res/data/game_theme_line.json");
  }
  // E(lv) by the closed form of the increment.
  std::uint64_t levelEnd(int lv) const {
    // Up to level 29 the end is read from the table; from 30 on, increments are added to the end
    // of level 29. A player leaves a level once the experience reaches this value.
    if (lv < 30) return levels[std::to_string(lv)]["exp"].get<std::uint64_t>();
    std::uint64_t e = levelEnd(29);
    for (std::uint64_t i = 30; i <= static_cast<std::uint64_t>(lv); ++i) {
      // x counts whole blocks of 30 levels from 30 on, and z the steps of 5 levels within a block.
      // Level 30 has x = 0, y = 1, z = 0 and adds 150000 + 50000 = 200000; level 36 has z = 1 and
      // adds 250000; level 60 has x = 1, y = 2, z = 0 and adds 150000 + 300000 + 100000 = 550000.
      // 30 * y never exceeds i, so the unsigned subtraction cannot wrap.
      const std::uint64_t x = (i - 30) / 30, y = x + 1, z = (i - 30 * y) / 5;
      e += 150000 + 150000 * x * (x + 1) + 50000 * y * (z + 1);
    }
    return e;
  }
  // Gives a position on the bet ladder that counts from 1, as betAt() expects; a level in no range
  // falls back to the lowest bet.
  int maxBetPos(int lv) const {
    for (const auto& r : ranges)
      if (r["minlevel"] <= lv && lv <= r["maxlevel"]) return r["betpos"];
    return 1;
  }
  long long betAt(int pos) const { return ladder[pos - 1]["bet"]; }
  // Pay per line bet of `count` symbols at position p (1..9), from the pay text "5 kind\n4\n3\n2".
  std::uint64_t symbolPay(int p, int count) const {
    std::istringstream in(pays["Node_" + std::to_string(p)].get<std::string>());
    std::vector<std::uint64_t> row;
    for (std::string line; std::getline(in, line);) row.push_back(std::stoull(line));
    // The first row is for five of a kind, so count 5 reads row 0 and count 3 row 2. A count with
    // no row pays 0.
    const std::size_t slot = 5 - count;
    return count >= 1 && slot < row.size() ? row[slot] : 0;
  }
  // Each line of this text has the form count=pay. The commas in the pay must go first, since
  // stoull would stop at one and read 10,000 as 10.
  std::uint64_t wildPay(int count) const {
    std::istringstream in(pays["Node_wild_text2"].get<std::string>());
    for (std::string line; std::getline(in, line);) {
      std::string number = line.substr(line.find('=') + 1);
      std::erase(number, ',');
      if (std::stoi(line.substr(0, line.find('='))) == count) return std::stoull(number);
    }
    return 0;
  }

  // The pay here is for a line bet of 1; callers multiply by the bet that counts for the spin.
  // lineinfos is compared with the reply as a list, so its order matters: paylines, then scatters,
  // then bonuses.
  struct Expected {
    json lineinfos = json::array();
    std::uint64_t perLineBet = 0;
    int freeSpins = 0;
    int bonusTimes = 0;
  };
  // What a spin of `grid` (cells 1..15, replacements applied) must pay on the first `lines` lines.
  Expected expect(int id, std::vector<int> grid, int lines, bool bonusAllowed) const {
    const json t = theme(id);
    const std::vector<int> symbols = t["symbols"];
    // The last three ids of a machine's symbol list are its wild, scatter and bonus, in this
    // order; those before them are plain symbols.
    const int wild = symbols[symbols.size() - 3], scatter = symbols[symbols.size() - 2],
              bonus = symbols[symbols.size() - 1];
    Expected e;
    const json table = paylines(id);
    for (int l = 0; l < lines && l < static_cast<int>(table.size()); ++l) {
      const std::vector<int> cells = table[l]["line_pos"];
      // Wilds at the start of a line can pay in two ways: as a run of wilds, or as part of the run
      // of the first other symbol. Both are worked out and the better one is kept. For wild, wild,
      // 1003, wild, 1005 this compares two wilds with four of 1003.
      int leading = 0;
      while (leading < 5 && grid[cells[leading] - 1] == wild) ++leading;
      std::uint64_t best = wildPay(leading);
      int run = leading;
      // With five wilds there is no sixth cell to look at, and the wild pay stands.
      if (leading < 5) {
        const int lead = grid[cells[leading] - 1];
        // Wilds do not stand in for scatter or bonus, so a line that meets one of these first can
        // pay only for its leading wilds.
        if (lead != scatter && lead != bonus) {
          int k = leading;
          while (k < 5 && (grid[cells[k] - 1] == lead || grid[cells[k] - 1] == wild)) ++k;
          // Turns the id into the number of its pay text, 1003 into 3 when the list starts at
          // 1001. This relies on the ids being consecutive.
          const int position = lead - symbols[0] + 1;
          // On a tie the symbol run wins, which changes the listed cells because it is longer than
          // the run of wilds. The second test keeps a pay of 0 from counting as a win.
          if (symbolPay(position, k) >= best && symbolPay(position, k) > 0) {
            best = symbolPay(position, k);
            run = k;
          }
        }
      }
      if (best > 0) {
        e.lineinfos.push_back({{"lineid", table[l]["line_id"]},
                               {"flag", 0},
                               {"indexs", std::vector<int>(cells.begin(), cells.begin() + run)}});
        e.perLineBet += best;
      }
    }
    // Scatters and bonuses count anywhere on the grid, independent of the paylines and of how many
    // are played.
    std::vector<int> scatters, bonuses;
    for (int i = 1; i <= 15; ++i) {
      if (grid[i - 1] == scatter) scatters.push_back(i);
      if (grid[i - 1] == bonus) bonuses.push_back(i);
    }
    if (scatters.size() >= 3) {
      // Three scatters give 5 free spins, four give 10, five or more give 20.
      e.freeSpins = scatters.size() >= 5 ? 20 : scatters.size() == 4 ? 10 : 5;
      e.lineinfos.push_back({{"lineid", "noneline"}, {"flag", 1}, {"indexs", scatters}});
    }
    if (bonuses.size() >= 3 && bonusAllowed) {
      // Three bonuses multiply the bonus game's score by 1, four by 3, five or more by 8.
      e.bonusTimes = bonuses.size() >= 5 ? 8 : bonuses.size() == 4 ? 3 : 1;
      e.lineinfos.push_back({{"lineid", "noneline"}, {"flag", 2}, {"indexs", bonuses}});
    }
    return e;
  }
};

// gold is the whole stake, bet x lines, unless a test passes another amount to provoke the refusal
// for a mismatch.
json spinRequest(int themeid, long long bet, int lines, int isfree, std::optional<std::uint64_t> gold = {}) {
  return {{"msgid", 34},        {"msgname", "user_theme_spin_c2s"},
          {"themeid", themeid}, {"gold", wire(gold.value_or(static_cast<std::uint64_t>(bet * lines)))},
          {"lines", lines},     {"bet", bet},
          {"isfree", isfree}};
}

class MachineHandlersTest : public GameServerFixture {
 protected:
  // Server and Rules read the same data files but interpret them separately. The fixed seed makes
  // the random spins repeat from run to run.
  void SetUp() override {
    game_server::ServerOptions options;
    options.dataDir = kSource + "/assets/data";
    options.themesDir = kSource + "/assets/themes";
    options.seed = 1919;
    startServer(options);
  }

  // A device playing an archive of this balance and level (loaded through a forced bind conflict,
  // so even its start is in the ledger).
  SessionKeys player(const std::string& device, std::int64_t gold, int lv = 1, std::uint64_t exp = 0) {
    const SessionKeys keys = login(device);
    // Has to be set before the bind: it makes the first bind answer with a conflict, and the
    // second message then accepts the archive offered with it.
    control(
        {{"command", "misbehave"}, {"kind", "bind-conflict"}, {"archive", {{"gold", gold}, {"lv", lv}, {"exp", exp}}}});
    const json bind = {
        {"opentype", 5012}, {"deviceid", device}, {"token", "t-" + device}, {"name", device}, {"img", ""}};
    json first = bind, second = bind;
    first.update({{"msgid", 21}, {"msgname", "platform_bind_c2s"}});
    second.update({{"msgid", 25}, {"msgname", "platform_bind_use_archive_c2s"}});
    EXPECT_EQ(post("/bind", first, keys, keys.id).messages.at(0)["msgname"], "platform_bind_conflict_s2c");
    EXPECT_EQ(post("/bind", second, keys, keys.id).messages.at(0)["msgname"], "platform_bind_use_archive_success_s2c");
    return keys;
  }
  json send(const SessionKeys& keys, const json& message) {
    const Exchange answer = post("/game", message, keys, keys.id);
    EXPECT_EQ(answer.messages.size(), 1u) << message.dump();
    return answer.messages.empty() ? json() : answer.messages[0];
  }
  json roleOf(const SessionKeys& keys) {
    return send(keys, {{"msgid", 28}, {"msgname", "user_enter_lobby_c2s"}})["roleinfo"];
  }
  json ledgerOf(const std::string& device) { return control({{"command", "ledger"}, {"deviceid", device}}); }
  // Expects the command to be accepted, so the test of refused scripts calls control() directly.
  json machine(json command) {
    command["command"] = "machine";
    const json answer = control(command);
    EXPECT_EQ(answer.value("ok", false), true) << answer.dump();
    return answer;
  }

  Rules rules;
};

TEST_F(MachineHandlersTest, SpinRequestsAreRefusedByTheCheckTheyFail) {
  struct Case {
    const char* what;
    std::int64_t balance;
    json request;
    json freespins;  // the machine's run before the spin, or null
    int reason;      // 0: accepted
  };
  // Level 1 plays with a stake of 100 x 9 = 900 coins: 899 is refused and exactly 900 is enough. A
  // free spin needs no coins but does need a run with spins left, which is why spin 5 of 5 is
  // refused with the same reason as no run at all.
  const Case cases[] = {
      {"one coin short", 899, spinRequest(1001, 100, 9, 0), nullptr, 315},
      {"equal balance", 900, spinRequest(1001, 100, 9, 0), nullptr, 0},
      {"bet above the level", 1000000, spinRequest(1001, 200, 9, 0), nullptr, 314},
      {"bet on no ladder row", 1000000, spinRequest(1001, 75, 9, 0), nullptr, 313},
      {"gold not bet x lines", 1000000, spinRequest(1001, 100, 9, 0, 800), nullptr, 311},
      {"more lines than the machine has", 1000000, spinRequest(1001, 50, 10, 0), nullptr, 312},
      {"no lines", 1000000, spinRequest(1001, 50, 0, 0), nullptr, 312},
      {"a machine locked at this level", 1000000, spinRequest(1004, 50, 9, 0), nullptr, 303},
      {"a machine of no table", 1000000, spinRequest(1999, 50, 9, 0), nullptr, 302},
      {"free spin without a run", 1000000, spinRequest(1001, 50, 9, 1), nullptr, 316},
      {"free spin of a finished run",
       1000000,
       spinRequest(1001, 50, 9, 1),
       {{"max_spin", 5}, {"spin", 5}, {"total_gold", 0}, {"bet", 50}, {"lines", 9}},
       316},
      {"free spin with a run and no coins",
       0,
       spinRequest(1001, 100, 9, 1),
       {{"max_spin", 5}, {"spin", 1}, {"total_gold", 0}, {"bet", 100}, {"lines", 9}},
       0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A device of its own for each case keeps runs, balances and ledgers apart.
    const std::string device = "refusal-" + std::to_string(n++);
    const SessionKeys keys = player(device, c.balance);
    if (!c.freespins.is_null()) machine({{"themeid", 1001}, {"deviceid", device}, {"freespins", c.freespins}});
    // Read after the setup, whose own entries would otherwise count as the spin's.
    const json before = ledgerOf(device);
    const json reply = send(keys, c.request);
    const json after = ledgerOf(device);
    if (c.reason != 0) {
      EXPECT_EQ(reply["msgname"], "user_theme_spin_failed_s2c");
      EXPECT_EQ(reply["reasonid"], c.reason);
      EXPECT_EQ(after["entries"].size(), before["entries"].size()) << "a refused spin moves no coin";
      continue;
    }
    ASSERT_EQ(reply["msgname"], "user_theme_spin_success_s2c");
    const std::uint64_t win = fromWire(reply["rewardinfo"]["gold"]);
    const bool free = c.request["isfree"] == 1;
    // An ordinary spin takes the 900 and adds the win; a free spin only adds. The sum has no term
    // for a level-up, so a stake that ends the level would break it.
    EXPECT_EQ(after["balance"].get<std::uint64_t>(), c.balance - (free ? 0 : 900) + win);
    // Experience grows by the coins staked, so a free spin earns none.
    EXPECT_EQ(reply["rewardinfo"]["exp"], wire(free ? 0 : 900));
  }
}

TEST_F(MachineHandlersTest, AResumedFreeSpinIsPaidAtTheRunsBetAndLinesWhateverItsOwnLines) {
  const SessionKeys keys = player("resume", 1000);
  // Three of symbol 1 on the second payline, five along the fourth (1, 7, 13, 9, 5).
  const std::vector<int> grid = {1001, 1001, 1001, 1004, 1001, 1005, 1001, 1006,
                                 1001, 1007, 1008, 1009, 1001, 1002, 1003};
  // The same grid is judged at the run's 3 lines and at the request's 9. The fourth line pays only
  // in the second, so the two totals show which count the server used.
  const auto atRun = rules.expect(1001, grid, 3, false), atRequest = rules.expect(1001, grid, 9, false);
  ASSERT_NE(atRun.perLineBet, atRequest.perLineBet) << "the case must tell the two line counts apart";
  const json answer =
      machine({{"themeid", 1001},
               {"deviceid", "resume"},
               {"freespins", {{"max_spin", 10}, {"spin", 4}, {"total_gold", 700}, {"bet", 50}, {"lines", 3}}},
               {"results", {{{"symbols", grid}}}}});
  // The resume record leaves out the run's line count, so the client cannot know it; the server
  // has to keep it.
  EXPECT_EQ(answer["themeinfo"],
            json({{"gameid", 0}, {"max_spin", 10}, {"spin", 4}, {"total_gold", 700}, {"bet", 50}}));
  const json entered = send(keys, {{"msgid", 31}, {"msgname", "user_enter_theme_c2s"}, {"themeid", 1001}});
  EXPECT_EQ(entered["themeinfo"], answer["themeinfo"]);

  // The client plays the resumed run at its table's nine lines and its own bet position.
  const json reply = send(keys, spinRequest(1001, 100, 9, 1));
  ASSERT_EQ(reply["msgname"], "user_theme_spin_success_s2c") << reply.dump();
  EXPECT_EQ(reply["lineinfos"], atRun.lineinfos);
  // The run's bet of 50 is paid, not the 100 of the request.
  EXPECT_EQ(fromWire(reply["rewardinfo"]["gold"]), atRun.perLineBet * 50);
  EXPECT_EQ(ledgerOf("resume")["balance"].get<std::uint64_t>(), 1000 + atRun.perLineBet * 50);
  const json again = send(keys, {{"msgid", 31}, {"msgname", "user_enter_theme_c2s"}, {"themeid", 1001}});
  // The spin just played moves the count from 4 to 5, and its win joins the 700 gathered before.
  EXPECT_EQ(again["themeinfo"]["spin"], 5);
  EXPECT_EQ(again["themeinfo"]["total_gold"], 700 + atRun.perLineBet * 50);
}

TEST_F(MachineHandlersTest, EnterMachineAnswersTheResumeRecordOrRefusesAMachineThatCannotBePlayed) {
  const SessionKeys keys = player("enter", 1000, 2);
  auto enter = [&](int id) {
    return send(keys, {{"msgid", 31}, {"msgname", "user_enter_theme_c2s"}, {"themeid", id}});
  };
  // A machine without a run or an open bonus game answers with zeros, not with a missing record.
  EXPECT_EQ(enter(1003)["themeinfo"],
            json({{"gameid", 0}, {"max_spin", 0}, {"spin", 0}, {"total_gold", 0}, {"bet", 0}}));
  EXPECT_EQ(enter(1004)["reasonid"], 303);  // unlocked at level 5
  EXPECT_EQ(enter(4242)["reasonid"], 302);
  // The id as text is malformed and gets reason 4, although machine 1001 exists.
  EXPECT_EQ(send(keys, {{"msgid", 31}, {"msgname", "user_enter_theme_c2s"}, {"themeid", "1001"}})["reasonid"], 4);
}

TEST_F(MachineHandlersTest, ASeededRunPaysWhatTheTablesSayAndKeepsBalanceLevelAndLedgerEqual) {
  const SessionKeys keys = player("run", 1000000);
  const std::vector<int> symbols = rules.theme(1001)["symbols"];
  const int wild = symbols[symbols.size() - 3];
  // The test's own model of the player, advanced by the rules after each spin and compared with
  // the server, never corrected from it.
  std::uint64_t balance = 1000000, exp = 0;
  int lv = 1, freeLeft = 0, runLines = 0;
  long long runBet = 0;
  int freeRuns = 0, bonusGames = 0, replaced = 0, levelUps = 0;
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE("spin " + std::to_string(i));
    // Whether a spin is free comes from the test's own count; if it drifted from the server's, the
    // server would refuse a free spin or take a stake the model does not expect.
    const bool free = freeLeft > 0;
    const long long bet = rules.betAt(rules.maxBetPos(lv));
    const json reply = send(keys, spinRequest(1001, bet, 9, free ? 1 : 0));
    ASSERT_EQ(reply["msgname"], "user_theme_spin_success_s2c") << reply.dump();
    // 0 marks a cell not yet filled, so the check below also catches an index that is sent twice.
    std::vector<int> grid(15, 0);
    ASSERT_EQ(reply["symbols"].size(), 15u);
    for (const auto& cell : reply["symbols"]) {
      const int index = cell["index"];
      ASSERT_TRUE(index >= 1 && index <= 15 && grid[index - 1] == 0) << cell.dump();
      ASSERT_NE(std::find(symbols.begin(), symbols.end(), cell["symbolid"].get<int>()), symbols.end()) << cell.dump();
      grid[index - 1] = cell["symbolid"];
    }
    for (const auto& cell : reply["replaces"]) {
      const int index = cell["index"];
      // The three special ids come last, so any id below the wild's is a plain symbol.
      ASSERT_LT(grid[index - 1], symbols[symbols.size() - 3]) << "only a plain symbol turns wild";
      ASSERT_EQ(cell["symbolid"], wild);
      // The replacements have to be in the grid before expect() runs, because lines are paid with
      // the wilds in place.
      grid[index - 1] = wild;
      ++replaced;
    }
    // During a run the bet of the spin that started it counts, even if a level-up has since raised
    // the bet sent with the request.
    const long long payBet = free ? runBet : bet;
    const auto expected = rules.expect(1001, grid, free ? runLines : 9, true);
    const json& reward = reply["rewardinfo"];
    EXPECT_EQ(reply["lineinfos"], expected.lineinfos);
    const std::uint64_t win = expected.perLineBet * static_cast<std::uint64_t>(payBet);
    EXPECT_EQ(fromWire(reward["gold"]), win);
    EXPECT_EQ(reward["spin"], expected.freeSpins);
    for (const auto& card : reward["cardids"]) {  // now and then a random spin awards cards of the table
      const int id = card.get<int>();
      // A card id is a set number times 100 plus a card number: 100103 is card 3 of set 1001.
      EXPECT_TRUE(id / 100 >= 1001 && id / 100 <= 1012 && id % 100 >= 1 && id % 100 <= 10) << card.dump();
    }
    const std::uint64_t paid = free ? 0 : static_cast<std::uint64_t>(bet * 9);
    EXPECT_EQ(reward["exp"], wire(paid));
    balance = balance - paid + win;
    exp += paid;
    // A loop, because one stake may end more than one level. Reaching level 2 pays 100 coins,
    // level 3 pays 200.
    while (rules.levelEnd(lv) <= exp) {
      ++lv;
      balance += static_cast<std::uint64_t>(lv - 1) * 100;
      ++levelUps;
    }
    // The spin just played is taken off before new ones are added: with 5 left, a spin that wins 5
    // more leaves 4 + 5 = 9.
    if (free) --freeLeft;
    if (expected.freeSpins > 0) {
      // Only a paid spin sets the run's bet and lines; free spins won within a run extend it on
      // the old terms.
      if (!free) {
        runBet = bet;
        runLines = 9;
        ++freeRuns;
      }
      freeLeft += expected.freeSpins;
    }
    if (expected.bonusTimes == 0) {
      EXPECT_EQ(reward["gameid"], 0);
    } else {
      ++bonusGames;
      const int gameid = reward["gameid"];
      ASSERT_NE(gameid, 0);
      json game = json::parse(
          send(keys, {{"msgid", 46}, {"msgname", "query_mini_game_info_c2s"}, {"gameid", gameid}})["gameinfo"]
              .get<std::string>());
      EXPECT_EQ(game["bet"], payBet);
      EXPECT_EQ(game["times"], expected.bonusTimes);
      // The total promised in "score" must be what is already played plus the scores of every
      // turn, stored under "1", "2" and so on.
      long long score = game["currScore"];
      for (int turn = 1; game.contains(std::to_string(turn)); ++turn) {
        for (const auto& catchScore : game[std::to_string(turn)]["clickScores"]) score += catchScore.get<long long>();
      }
      EXPECT_EQ(game["score"], score);
      auto choose = [&](int serial, int step, long long value) {
        const json operate = {{"gameSerial", serial}, {"step", step}, {"stepValue", value}};
        return send(keys, {{"msgid", 49},
                           {"msgname", "play_mini_game_c2s"},
                           {"gameid", gameid},
                           {"operate", operate.dump()}})["msgname"];
      };
      // Plays the game to its end in the order the server demands: step 1 picks a fish, step 2 is
      // sent once for each click score, counting from 1, and step 3 names the next turn. A next
      // turn of 0 ends the game.
      for (int serial = game["gameSerial"];; ++serial) {
        const json turn = game[std::to_string(serial)];
        ASSERT_EQ(choose(serial, 1, turn["fishs"][2]), "play_mini_game_success_s2c");
        for (std::size_t c = 1; c <= turn["clickScores"].size(); ++c) {
          ASSERT_EQ(choose(serial, 2, static_cast<long long>(c)), "play_mini_game_success_s2c");
        }
        ASSERT_EQ(choose(serial, 3, turn["nextGameSerial"]), "play_mini_game_success_s2c");
        if (turn["nextGameSerial"] == 0) break;
      }
      // The bonus pays bet x times x score, and it is added only here because the game is credited
      // when it ends.
      balance += static_cast<std::uint64_t>(payBet * expected.bonusTimes * score);
    }
    // Checks the model after every 60 spins, so a drift is found near its cause; the last check
    // falls on spin 299, the final one.
    if (i % 60 == 59) {
      const json role = roleOf(keys);
      ASSERT_EQ(role["lv"], lv);
      ASSERT_EQ(role["exp"], wire(exp));
      ASSERT_EQ(role["gold"], wire(balance));
    }
  }
  const json ledger = ledgerOf("run");
  EXPECT_EQ(ledger["balance"].get<std::uint64_t>(), balance);
  // Signed, because stakes are negative entries. The start entry is part of the sum, so all
  // entries together must give the balance exactly.
  std::int64_t sum = 0;
  std::map<std::string, int> causes;
  for (const auto& entry : ledger["entries"]) {
    sum += entry["amount"].get<std::int64_t>();
    ++causes[entry["cause"]];
    if (entry["cause"] != "start") {
      EXPECT_TRUE(entry["serial"].is_number_integer()) << entry.dump();
      // Each entry names the request that caused it: the last choice of a bonus game, 49, or a
      // spin, 34, which also covers level-ups. The start entry comes from no such request and is
      // left out.
      EXPECT_EQ(entry["msgid"], entry["cause"] == "bonus-win" ? 49 : 34) << entry.dump();
    }
  }
  EXPECT_EQ(static_cast<std::uint64_t>(sum), balance);
  EXPECT_EQ(causes["level-up"], levelUps);
  EXPECT_EQ(causes["bonus-win"], bonusGames);
  // The seed makes a run that meets every road at least once.
  EXPECT_GT(freeRuns, 0);
  EXPECT_GT(bonusGames, 0);
  EXPECT_GT(replaced, 0);
  EXPECT_GT(levelUps, 2);
}

TEST_F(MachineHandlersTest, ABonusGameLeftHalfwayResumesThroughTheEnterReplyAndPaysOnce) {
  const SessionKeys keys = player("bonus", 100000);
  // Three bonus symbols on cells 1, 7 and 13, and nothing else that pays.
  const std::vector<int> grid = {1012, 1002, 1003, 1004, 1005, 1006, 1012, 1008,
                                 1009, 1002, 1003, 1004, 1012, 1006, 1007};
  // Scripts one grid and one bonus game of two turns, with click scores 10 and 20, then 5.
  machine({{"themeid", 1001}, {"results", {{{"symbols", grid}}}}, {"gameinfos", {{{"turns", {{10, 20}, {5}}}}}}});
  const json spun = send(keys, spinRequest(1001, 50, 9, 0));
  EXPECT_EQ(spun["lineinfos"], json::parse(R"([{"lineid": "noneline", "flag": 2, "indexs": [1, 7, 13]}])"));
  const int gameid = spun["rewardinfo"]["gameid"];
  ASSERT_NE(gameid, 0);
  auto query = [&](int id) {
    return send(keys, {{"msgid", 46}, {"msgname", "query_mini_game_info_c2s"}, {"gameid", id}});
  };
  auto choose = [&](int id, int serial, int step, long long value) {
    const json operate = {{"gameSerial", serial}, {"step", step}, {"stepValue", value}};
    return send(keys, {{"msgid", 49}, {"msgname", "play_mini_game_c2s"}, {"gameid", id}, {"operate", operate.dump()}});
  };
  auto enter = [&] { return send(keys, {{"msgid", 31}, {"msgname", "user_enter_theme_c2s"}, {"themeid", 1001}}); };
  const json fresh = json::parse(query(gameid)["gameinfo"].get<std::string>());
  EXPECT_EQ(fresh["bet"], 50);
  EXPECT_EQ(fresh["times"], 1);
  // 10 + 20 + 5 = 35, the whole game's score, known before the first choice; it stays the same
  // while currScore grows.
  EXPECT_EQ(fresh["score"], 35);
  EXPECT_EQ(fresh["1"]["nextGameSerial"], 2);
  EXPECT_EQ(fresh["2"]["nextGameSerial"], 0);
  EXPECT_EQ(choose(gameid, 1, 1, fresh["1"]["fishs"][0])["msgname"], "play_mini_game_success_s2c");
  // Only the first of the two clicks in turn 1 is played, so the game stops in the middle of a
  // turn, not between turns.
  EXPECT_EQ(choose(gameid, 1, 2, 1)["msgname"], "play_mini_game_success_s2c");

  // The player leaves; the machine's resume record names the game, and its query what was played.
  EXPECT_EQ(enter()["themeinfo"]["gameid"], gameid);
  const json resumed = json::parse(query(gameid)["gameinfo"].get<std::string>());
  EXPECT_EQ(resumed["gameSerial"], 1);
  // Only the first click's 10 has been earned so far.
  EXPECT_EQ(resumed["currScore"], 10);
  EXPECT_EQ(resumed["1"]["step"], 2);
  EXPECT_EQ(resumed["1"]["stepMaps"]["2"], 1);
  EXPECT_EQ(resumed["score"], 35);

  // Only the next expected choice is taken.
  EXPECT_EQ(choose(gameid, 1, 2, 1)["reasonid"], 323);
  EXPECT_EQ(choose(gameid, 1, 3, 2)["reasonid"], 323);
  EXPECT_EQ(choose(gameid, 2, 2, 2)["reasonid"], 323);
  EXPECT_EQ(choose(gameid + 1, 1, 2, 2)["reasonid"], 321);
  EXPECT_EQ(
      send(keys, {{"msgid", 49}, {"msgname", "play_mini_game_c2s"}, {"gameid", gameid}, {"operate", "{"}})["reasonid"],
      322);
  // Counted in the middle of the game, so a payment made before the last choice would show as an
  // extra entry.
  const std::size_t entriesBefore = ledgerOf("bonus")["entries"].size();
  // The rest of the game in order: click 2 and on to turn 2, then a fish, the single click, and 0
  // to finish.
  for (const auto& [serial, step, value] :
       std::vector<std::tuple<int, int, long long>>{{1, 2, 2}, {1, 3, 2}, {2, 1, 3}, {2, 2, 1}, {2, 3, 0}}) {
    EXPECT_EQ(choose(gameid, serial, step, value)["msgname"], "play_mini_game_success_s2c")
        << serial << " " << step << " " << value;
  }
  const json ledger = ledgerOf("bonus");
  ASSERT_EQ(ledger["entries"].size(), entriesBefore + 1);
  EXPECT_EQ(ledger["entries"].back()["cause"], "bonus-win");
  // The bet of 50, times 1 for three bonuses, times the score of 35 makes 1750, in one entry.
  EXPECT_EQ(ledger["entries"].back()["amount"], 50 * 1 * 35);
  // A finished game is gone: it can be neither queried nor played again, so the prize cannot be
  // claimed twice, and the machine no longer names it.
  EXPECT_EQ(query(gameid)["msgname"], "query_mini_game_info_failed_s2c");
  EXPECT_EQ(choose(gameid, 2, 3, 0)["msgname"], "play_mini_game_failed_s2c");
  EXPECT_EQ(enter()["themeinfo"]["gameid"], 0);
}

TEST_F(MachineHandlersTest, ARepostedSpinIsAnsweredAgainAndMovesNoCoinTwice) {
  const SessionKeys keys = player("repost", 100000);
  const std::string packet = game_server_test::requestPacket(spinRequest(1001, 50, 9, 0));
  // The packet and headers are built once by hand so that both posts are identical down to the
  // serial; send() would take a new serial each time.
  const auto headers = game_server_test::protocolHeaders(nextSerial_++, keys, keys.id);
  const Exchange first = postBytes("/game", packet, headers);
  const std::size_t entries = ledgerOf("repost")["entries"].size();
  const Exchange again = postBytes("/game", packet, headers);
  // Equal bytes mean the client is told the same grid and win as before, and the entry count shows
  // the stake was not taken again.
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(ledgerOf("repost")["entries"].size(), entries);
}

TEST_F(MachineHandlersTest, ScriptedPlayIsCheckedBeforeAnythingChanges) {
  // The device exists, so the case that names it is refused for its incomplete run, which lacks
  // total_gold, bet and lines, and not for an unknown player.
  player("script", 1000);
  for (const json& bad :
       {json{{"themeid", 1999}}, json{{"themeid", 1001}, {"results", {{{"symbols", {1001, 1002}}}}}},
        json{{"themeid", 1001}, {"results", {{{"symbols", std::vector<int>(15, 2001)}}}}},
        json{{"themeid", 1001},
             {"results",
              {{{"symbols", std::vector<int>(15, 1011)}, {"replaces", {{{"index", 1}, {"symbolid", 1010}}}}}}}},
        json{{"themeid", 1001}, {"gameinfos", {{{"turns", json::array()}}}}},
        json{{"themeid", 1001}, {"freespins", {{"max_spin", 5}, {"spin", 1}}}, {"deviceid", "script"}},
        json{{"themeid", 1001},
             {"freespins", {{"max_spin", 5}, {"spin", 1}, {"total_gold", 0}, {"bet", 50}, {"lines", 9}}}}}) {
    json command = bad;
    command["command"] = "machine";
    const json answer = control(command);
    EXPECT_EQ(answer.value("ok", true), false) << bad.dump();
    EXPECT_TRUE(answer.value("error", "").starts_with("machine: ")) << answer.dump();
  }
  // A command with only a machine id adds nothing and reports the length of the queue; 0 shows
  // that no refused script left a result behind.
  EXPECT_EQ(machine({{"themeid", 1001}})["queued"], 0);
}

}  // namespace
