// The friends' coin gifts at the game endpoint: the inbox (86), the friends the player may gift today
// (89), the gift to them (92) and the collection and send-back of received gifts (95), over the
// friend book of the session's archive. 92 and 95 must name the player's own social id (open type
// 5012). A request is checked whole before anything changes: a refusal changes nothing.
#include <algorithm>
#include <limits>
#include <set>

#include "game_server/lib/handlers/handlers.h"
#include "game_server/lib/message_catalogue.h"

namespace game_server {
namespace {

// Refusal reasons of the gift messages.
constexpr int kReasonNotThePlayer = 901;   // userid is not the player's social id
constexpr int kReasonNotATarget = 902;     // a friend id that is no gift target today, or twice
constexpr int kReasonUnknownGift = 903;    // a collectid not in the inbox, or twice
constexpr int kReasonCollected = 904;      // a gift collected before
constexpr int kReasonNoSendBack = 905;     // a gift sent back before, or one that cannot be
constexpr int kReasonCreditRefused = 906;  // the ledger refused the credit

constexpr int kCollect = 1, kSendBack = 2, kCollectAndSendBack = 3;

std::optional<std::string> socialIdOf(const Archive& archive) {
  for (const auto& account : archive.accounts) {
    if (account.opentype == kFacebookOpenId) return account.userid;
  }
  return std::nullopt;
}

std::string nameOf(const Archive& archive) {
  for (const auto& account : archive.accounts) {
    if (account.opentype == kFacebookOpenId && !account.username.empty()) return account.username;
  }
  return "player" + std::to_string(archive.id);
}

bool hasInt(const nlohmann::json& message, const char* key, int value) {
  auto it = message.find(key);
  return it != message.end() && it->is_number_integer() && it->get<long long>() == value;
}

// The request's userid is the player's social id (a guest has none).
bool fromThePlayer(const nlohmann::json& message, const Archive& archive) {
  auto it = message.find("userid");
  const auto own = socialIdOf(archive);
  return own && it != message.end() && it->is_string() && it->get<std::string>() == *own;
}

// Today's sent list: a new game day starts it empty.
std::vector<std::string>& sentToday(FriendBook& book, const HandlerContext& context) {
  const long long today = gameDayOf(context.now, context.clock ? context.clock->dayStart : BonusClock{}.dayStart);
  if (book.sentDay != today) {
    if (book.sentDay != -1) book.sentToday.clear();
    book.sentDay = today;
  }
  return book.sentToday;
}

// The friend players of the friend list not gifted today, in the players' order.
std::vector<const FriendPlayer*> giftTargets(FriendBook& book, const HandlerContext& context) {
  const std::vector<std::string>& sent = sentToday(book, context);
  std::vector<const FriendPlayer*> targets;
  for (const auto& player : book.players) {
    const bool friendNow =
        std::find(book.friendids.begin(), book.friendids.end(), player.userid) != book.friendids.end();
    const bool gifted = std::find(sent.begin(), sent.end(), player.userid) != sent.end();
    if (friendNow && !gifted) targets.push_back(&player);
  }
  return targets;
}

// A gift from `from` into the inbox of the archive that plays the social account `to`, if one does.
void deliverGift(HandlerContext& context, const Archive& from, const std::string& to, std::uint64_t coins) {
  Archive* friendArchive = context.accounts.findAccountOwner(kFacebookOpenId, to);
  const auto sender = socialIdOf(from);
  if (!friendArchive || friendArchive->id == from.id || !sender) return;
  FriendBook& book = friendBookOf(*friendArchive, context.accounts);
  ReceivedGift gift;
  gift.userid = *sender;
  gift.name = nameOf(from);
  gift.itemcount = coins;
  book.gifts.push_back(std::move(gift));
  numberGifts(*friendArchive);
}

nlohmann::json giftJson(const ReceivedGift& gift) {
  return {{"collectid", gift.collectid}, {"userid", gift.userid}, {"name", gift.name},
          {"status", gift.status()},     {"flag", gift.flag},     {"iteminfo", {{"itemcount", gift.itemcount}}}};
}

nlohmann::json inboxJson(const FriendBook& book) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& gift : book.gifts) list.push_back(giftJson(gift));
  return list;
}

std::vector<nlohmann::json> queryCollectInfo(HandlerContext& context) {
  Archive* archive = context.sessionArchive();
  if (!archive) return {failedReply("query_collect_info_failed_s2c", kReasonNoArchive)};
  return {makeMessage("query_collect_info_success_s2c",
                      {{"collectinfos", inboxJson(friendBookOf(*archive, context.accounts))}})};
}

std::vector<nlohmann::json> querySendFriends(HandlerContext& context) {
  const char* failed = "query_send_friends_failed_s2c";
  Archive* archive = context.sessionArchive();
  if (!archive) return {failedReply(failed, kReasonNoArchive)};
  if (!hasInt(context.message, "opentype", kFacebookOpenId) || !hasInt(context.message, "sendtype", 1)) {
    return {failedReply(failed, kReasonInputFormat)};
  }
  nlohmann::json infos = nlohmann::json::array();
  for (const FriendPlayer* player : giftTargets(friendBookOf(*archive, context.accounts), context)) {
    infos.push_back({{"userid", player->userid}, {"name", player->name}});
  }
  return {makeMessage("query_send_friends_success_s2c", {{"friendinfos", infos}})};
}

std::vector<nlohmann::json> sendFriendGift(HandlerContext& context) {
  const char* failed = "send_friend_gift_failed_s2c";
  Archive* archive = context.sessionArchive();
  if (!archive) return {failedReply(failed, kReasonNoArchive)};
  const auto& message = context.message;
  auto ids = message.find("friendids");
  if (ids == message.end() || !ids->is_array() || !hasInt(message, "sendtype", 1)) {
    return {failedReply(failed, kReasonInputFormat)};
  }
  if (!fromThePlayer(message, *archive)) return {failedReply(failed, kReasonNotThePlayer)};
  FriendBook& book = friendBookOf(*archive, context.accounts);
  std::set<std::string> open;
  for (const FriendPlayer* player : giftTargets(book, context)) open.insert(player->userid);
  std::vector<std::string> chosen;
  for (const auto& id : *ids) {
    if (!id.is_string()) return {failedReply(failed, kReasonInputFormat)};
    if (open.erase(id.get<std::string>()) == 0) return {failedReply(failed, kReasonNotATarget)};
    chosen.push_back(id.get<std::string>());
  }
  for (const auto& id : chosen) {
    sentToday(book, context).push_back(id);
    deliverGift(context, *archive, id, kSentGiftCoins);
  }
  return {makeMessage("send_friend_gift_success_s2c")};
}

std::vector<nlohmann::json> collectFriendGift(HandlerContext& context) {
  const char* failed = "collect_friend_gift_failed_s2c";
  Archive* archive = context.sessionArchive();
  if (!archive) return {failedReply(failed, kReasonNoArchive)};
  const auto& message = context.message;
  auto type = message.find("collecttype");
  auto ids = message.find("collectids");
  if (type == message.end() || !type->is_number_integer() || type->get<long long>() < kCollect ||
      type->get<long long>() > kCollectAndSendBack || ids == message.end() || !ids->is_array()) {
    return {failedReply(failed, kReasonInputFormat)};
  }
  if (!fromThePlayer(message, *archive)) return {failedReply(failed, kReasonNotThePlayer)};
  const int kind = type->get<int>();
  const bool collect = kind == kCollect || kind == kCollectAndSendBack;
  const bool sendBack = kind == kSendBack || kind == kCollectAndSendBack;
  FriendBook& book = friendBookOf(*archive, context.accounts);

  // Every id names a gift of the inbox, once, that can take the action; the credit fits.
  std::vector<std::size_t> chosen;
  std::uint64_t credit = 0;
  for (const auto& id : *ids) {
    auto gift =
        std::find_if(book.gifts.begin(), book.gifts.end(), [&](const ReceivedGift& g) { return g.collectid == id; });
    const auto index = static_cast<std::size_t>(gift - book.gifts.begin());
    if (gift == book.gifts.end() || std::find(chosen.begin(), chosen.end(), index) != chosen.end()) {
      return {failedReply(failed, kReasonUnknownGift)};
    }
    if (collect && gift->collected) return {failedReply(failed, kReasonCollected)};
    if (sendBack && (gift->sentBack || gift->flag == 1)) return {failedReply(failed, kReasonNoSendBack)};
    if (collect) credit += gift->itemcount;  // each at most kMaxGiftCoins: no overflow for any inbox size here
    chosen.push_back(index);
  }
  if (credit > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
      credit > std::numeric_limits<std::uint64_t>::max() - archive->role.gold()) {
    return {failedReply(failed, kReasonCreditRefused)};
  }
  for (std::size_t index : chosen) {
    ReceivedGift& gift = book.gifts[index];
    if (collect) {
      // Each gift is its own ledger entry; the checks above make the credit succeed.
      if (!context.accounts.changeGold(*archive, static_cast<std::int64_t>(gift.itemcount),
                                       context.goldCause("friend-gift"))) {
        return {failedReply(failed, kReasonCreditRefused)};
      }
      gift.collected = true;
    }
    if (sendBack) {
      gift.sentBack = true;
      deliverGift(context, *archive, gift.userid, gift.itemcount);
    }
  }
  return {makeMessage("collect_friend_gift_success_s2c")};
}

}  // namespace

nlohmann::json giftsControl(const nlohmann::json& command, Accounts& accounts) {
  const auto device = command.value("deviceid", nlohmann::json());
  if (!device.is_string()) return {{"ok", false}, {"error", "gifts needs \"deviceid\", a text"}};
  nlohmann::json fixture = nlohmann::json::object();
  for (const char* key : {"gifts", "sent"}) {
    if (command.contains(key)) fixture[key] = command[key];
  }
  std::string problem;
  auto parsed = friendBookFromJson(fixture, &problem);
  if (!parsed) return {{"ok", false}, {"error", "gifts: " + problem}};
  Archive& archive = accounts.archiveForDevice(device.get<std::string>());
  FriendBook& book = friendBookOf(archive, accounts);
  if (command.contains("gifts")) book.gifts = std::move(parsed->gifts);
  if (command.contains("sent")) {
    book.sentToday = std::move(parsed->sentToday);
    book.sentDay = -1;  // the list is today's
  }
  numberGifts(archive);
  return {{"ok", true}, {"collectinfos", inboxJson(book)}};
}

void registerGiftHandlers(HandlerTable& table) {
  table.add("query_collect_info_c2s", Endpoint::Game, queryCollectInfo);
  table.add("query_send_friends_c2s", Endpoint::Game, querySendFriends);
  table.add("send_friend_gift_c2s", Endpoint::Game, sendFriendGift);
  table.add("collect_friend_gift_c2s", Endpoint::Game, collectFriendGift);
}

}  // namespace game_server
