// The friends' requests at the game endpoint: the server's friend list (68), its update (71) and the
// four friend rankings (74 level, 77 top win, 80 balance, 83 status points), all under the social
// network's open type 5012 only, over the friend book of the session's archive.
#include <algorithm>
#include <functional>

#include "game_server/lib/handlers/handlers.h"
#include "game_server/lib/message_catalogue.h"
#include "game_server/lib/wire_amount.h"

namespace game_server {
namespace {

nlohmann::json failure(const std::string& why) { return {{"ok", false}, {"error", why}}; }

// A missing type, or one sent as text or as a fraction, counts as not matching, so callers refuse
// it as a format error.
bool isFacebook(const nlohmann::json& message) {
  auto it = message.find("opentype");
  return it != message.end() && it->is_number_integer() && it->get<int>() == kFacebookOpenId;
}

// The archive's friend book, seeded from the default friends the first time it is used.
FriendBook& bookOf(Archive& archive, const Accounts& accounts) {
  // The flag decides, not an empty list: a player who has removed every friend keeps an empty book
  // instead of getting the default friends back.
  if (!archive.friends.seeded) {
    archive.friends = accounts.defaultFriends();
    // Set after the assignment, because that replaces the whole book, its flag included.
    archive.friends.seeded = true;
  }
  return archive.friends;
}

// Gives nothing when the key is missing, the value is no list or a single element is not a text.
// An empty list is a valid result, distinct from that.
std::optional<std::vector<std::string>> idList(const nlohmann::json& message, const char* key) {
  auto it = message.find(key);
  if (it == message.end() || !it->is_array()) return std::nullopt;
  std::vector<std::string> ids;
  for (const auto& id : *it) {
    if (!id.is_string()) return std::nullopt;
    ids.push_back(id.get<std::string>());
  }
  return ids;
}

// The player as a ranking entry: their social account of type 5012 and their record.
FriendPlayer playerEntry(const Archive& archive) {
  FriendPlayer self;
  for (const auto& account : archive.accounts) {
    if (account.opentype != kFacebookOpenId) continue;
    self.userid = account.userid;
    self.name = account.username;
    self.img = account.img;
  }
  // A player without a named social account shows under the archive's id, for example "player7"
  // for archive 7.
  if (self.name.empty()) self.name = "player" + std::to_string(archive.id);
  self.lv = archive.role.lv;
  self.blance = archive.role.gold();
  self.vipexp = archive.role.vipexp;
  return self;
}

// What sets one ranking apart from the others. `request` is the stem of the message names: rank
// adds the reply suffixes and the registration adds "_c2s". `list` is the key of the reply's
// entries, `field` the key of the value in each entry, and `value` supplies both the sort order
// and that number.
struct Ranking {
  const char* request;
  const char* list;
  const char* field;
  std::function<std::uint64_t(const FriendPlayer&)> value;
  bool amount;  // a 64-bit amount on the wire
};

// Serves every ranking: it collects the friends and the player, sorts them by the ranking's value
// from high to low and returns the requested window.
std::vector<nlohmann::json> rank(HandlerContext& context, const Ranking& ranking) {
  const std::string base = ranking.request;
  const std::string failed = base + "_failed_s2c";
  Archive* archive = context.sessionArchive();
  if (!archive) return {failedReply(failed, kReasonNoArchive)};
  const auto& message = context.message;
  auto start = message.find("start");
  auto offset = message.find("offset");
  // `start` is a position counted from 1 and `offset` is the number of entries wanted, where 0 is
  // allowed and gives an empty list. These checks come before bookOf, so a refused request does
  // not seed the book.
  if (!isFacebook(message) || start == message.end() || !start->is_number_integer() || start->get<long long>() < 1 ||
      offset == message.end() || !offset->is_number_integer() || offset->get<long long>() < 0) {
    return {failedReply(failed, kReasonInputFormat)};
  }
  const FriendBook& book = bookOf(*archive, context.accounts);
  std::vector<FriendPlayer> ranked;
  for (const auto& player : book.players) {
    // The book's players may include people who are not friends now; they are left out. A friend
    // id without a player record has no values to rank and does not appear either.
    if (std::find(book.friendids.begin(), book.friendids.end(), player.userid) != book.friendids.end()) {
      ranked.push_back(player);
    }
  }
  // Appended last, and the sort below is stable, so the player comes after friends with an equal
  // value, and tied friends keep the book's order.
  ranked.push_back(playerEntry(*archive));
  std::stable_sort(ranked.begin(), ranked.end(),
                   [&](const FriendPlayer& a, const FriendPlayer& b) { return ranking.value(a) > ranking.value(b); });
  nlohmann::json entries = nlohmann::json::array();
  // With start 3, offset 2 and four ranked players, first is 2 and the loop takes indexes 2 and 3.
  // A start past the end gives an empty list.
  const auto first = static_cast<std::size_t>(start->get<long long>() - 1);
  const auto count = static_cast<std::size_t>(offset->get<long long>());
  // Comparing the distance i - first with count avoids the sum first + count, which could overflow
  // for a huge offset.
  for (std::size_t i = first; i < ranked.size() && i - first < count; ++i) {
    const FriendPlayer& player = ranked[i];
    nlohmann::json entry = {{"userid", player.userid}, {"name", player.name}, {"img", player.img}};
    const std::uint64_t value = ranking.value(player);
    if (ranking.amount) {
      entry[ranking.field] = amountToWire(value);
    } else {
      entry[ranking.field] = static_cast<long long>(value);
    }
    entries.push_back(std::move(entry));
  }
  return {makeMessage(base + "_success_s2c", {{ranking.list, entries}})};
}

std::vector<nlohmann::json> queryFriend(HandlerContext& context) {
  Archive* archive = context.sessionArchive();
  if (!archive) return {failedReply("query_friend_failed_s2c", kReasonNoArchive)};
  if (!isFacebook(context.message)) return {failedReply("query_friend_failed_s2c", kReasonInputFormat)};
  // A first query seeds the book, so a new archive answers with the default friends.
  const FriendBook& book = bookOf(*archive, context.accounts);
  nlohmann::json ids = nlohmann::json::array();
  for (const auto& id : book.friendids) ids.push_back(id);
  return {makeMessage("query_friend_success_s2c", {{"friendids", ids}})};
}

std::vector<nlohmann::json> updateFriend(HandlerContext& context) {
  Archive* archive = context.sessionArchive();
  if (!archive) return {failedReply("update_friend_failed_s2c", kReasonNoArchive)};
  const auto add = idList(context.message, "add_friendids");
  const auto del = idList(context.message, "del_friendids");
  // Both lists must be present, even if one is empty. They are checked whole before the book is
  // touched, so a malformed request changes nothing.
  if (!isFacebook(context.message) || !add || !del) {
    return {failedReply("update_friend_failed_s2c", kReasonInputFormat)};
  }
  FriendBook& book = bookOf(*archive, context.accounts);
  // Removals run before additions, so an id in both lists ends up as a friend, moved to the end of
  // the list.
  for (const auto& id : *del) {
    book.friendids.erase(std::remove(book.friendids.begin(), book.friendids.end(), id), book.friendids.end());
  }
  for (const auto& id : *add) {
    // An id already in the list is skipped, which also covers an id repeated within the request.
    // The player records stay untouched by this update, so a friend removed and added again ranks
    // with the same record.
    if (std::find(book.friendids.begin(), book.friendids.end(), id) == book.friendids.end()) {
      book.friendids.push_back(id);
    }
  }
  return {makeMessage("update_friend_success_s2c")};
}

// A whole number of 0 or more from a number or a wire amount.
bool takeAmount(const nlohmann::json& record, const char* key, std::uint64_t& target) {
  auto it = record.find(key);
  // A missing key is no error: the target keeps the value it had.
  if (it == record.end()) return true;
  // The unsigned case is tested first, because an amount above the signed 64-bit maximum would not
  // survive the signed comparison. Negative numbers and fractions fall through to the refusal.
  if (it->is_number_unsigned() || (it->is_number_integer() && it->get<long long>() >= 0)) {
    target = it->get<std::uint64_t>();
    return true;
  }
  if (it->is_string()) {
    if (auto amount = amountFromWire(it->get<std::string>())) {
      target = *amount;
      return true;
    }
  }
  return false;
}

}  // namespace

// Reads the book field by field and stops at the first malformed one, leaving its reason in
// `problem`. Both lists are optional, and null gives an empty book.
std::optional<FriendBook> friendBookFromJson(const nlohmann::json& fixture, std::string* problem) {
  FriendBook book;
  // Marks the book as already filled, so bookOf does not replace even an empty fixture with the
  // default friends.
  book.seeded = true;
  if (fixture.is_null()) return book;
  if (!fixture.is_object()) {
    *problem = "the friends must be a record with friendids and players";
    return std::nullopt;
  }
  if (fixture.contains("friendids")) {
    const auto ids = idList(fixture, "friendids");
    if (!ids) {
      *problem = "friendids must be a list of texts";
      return std::nullopt;
    }
    book.friendids = *ids;
  }
  if (auto players = fixture.find("players"); players != fixture.end()) {
    if (!players->is_array()) {
      *problem = "players must be a list of records";
      return std::nullopt;
    }
    for (const auto& p : *players) {
      FriendPlayer player;
      if (!p.is_object() || !p.contains("userid") || !p["userid"].is_string()) {
        *problem = "every player needs a text userid";
        return std::nullopt;
      }
      player.userid = p["userid"].get<std::string>();
      // A player without a name shows the user id instead; a missing level counts as 1 and missing
      // points as 0.
      player.name = p.value("name", player.userid);
      player.img = p.value("img", std::string());
      player.lv = p.value("lv", 1);
      player.vipexp = p.value("vipexp", 0);
      if (!takeAmount(p, "blance", player.blance) || !takeAmount(p, "topwin", player.topwin)) {
        *problem = "blance and topwin must be whole numbers of 0 or more, or wire amounts";
        return std::nullopt;
      }
      book.players.push_back(std::move(player));
    }
  }
  return book;
}

nlohmann::json friendsControl(const nlohmann::json& command, Accounts& accounts) {
  // "default": true wins over a device or account in the same command.
  const bool everyArchive = command.value("default", false) == true;
  std::string problem;
  nlohmann::json fixture = command;
  // These members address the command and are not part of the book, so they are dropped before the
  // rest is read as a fixture.
  for (const char* key : {"command", "deviceid", "account", "default"}) fixture.erase(key);
  auto book = friendBookFromJson(fixture, &problem);
  if (!book) return failure("friends: " + problem);
  // The count and ids for the reply are taken now, because the book is moved away below.
  const std::size_t players = book->players.size();
  const std::vector<std::string> ids = book->friendids;
  if (everyArchive) {
    // bookOf copies the default only into an archive whose book is not seeded yet; a seeded book
    // is not refreshed from it.
    accounts.setDefaultFriends(std::move(*book));
  } else if (Archive* archive = controlArchive(command, accounts, &problem)) {
    archive->friends = std::move(*book);
  } else {
    return failure("friends " + problem + ", or \"default\": true");
  }
  return {{"ok", true}, {"friendids", ids}, {"players", players}};
}

void registerFriendHandlers(HandlerTable& table) {
  table.add("query_friend_c2s", Endpoint::Game, queryFriend);
  table.add("update_friend_c2s", Endpoint::Game, updateFriend);
  // Level and status points are raised to at least 0 before the cast: as an unsigned number, -1
  // would become the largest value and rank first.
  const Ranking rankings[] = {
      {"query_friend_level_rank", "friend_lv_ranks", "lv",
       [](const FriendPlayer& p) { return static_cast<std::uint64_t>(std::max(p.lv, 0)); }, false},
      {"query_friend_top_win_rank", "friend_top_win_ranks", "topwin", [](const FriendPlayer& p) { return p.topwin; },
       true},
      {"query_friend_blance_rank", "friend_blance_ranks", "blance", [](const FriendPlayer& p) { return p.blance; },
       true},
      {"query_vip_rank", "vip_ranks", "vipexp",
       [](const FriendPlayer& p) { return static_cast<std::uint64_t>(std::max(p.vipexp, 0)); }, false},
  };
  for (const Ranking& ranking : rankings) {
    // Each handler captures its own copy of the ranking, since the array is local and ends with
    // this function.
    table.add(std::string(ranking.request) + "_c2s", Endpoint::Game,
              [ranking](HandlerContext& c) { return rank(c, ranking); });
  }
}

}  // namespace game_server
