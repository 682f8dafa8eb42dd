// The signature rules, judged against sessions the store opened.
#include "game_server/lib/accounts.h"

#include <gtest/gtest.h>

#include <limits>

#include "servers/game_server/support/wire_bytes.h"

namespace game_server {
namespace {

using game_server_test::md5HexOf;

TEST(Signature, IsTheLowercaseDigestOfSessionKeyAndTime) {
  // The well-known MD5 of empty input ties md5Hex to the standard rather than to the test's own
  // helper.
  EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  // The parts are joined without separators in the order id, key, time. With no session, only the
  // time is left to be hashed.
  EXPECT_EQ(expectedSign("sid", "key", "1700000000"), md5HexOf("sidkey1700000000"));
  EXPECT_EQ(expectedSign("", "", "1700000000"), md5HexOf("1700000000"));
}

// Opens two sessions for one device and one for another, so that second_ is the current session of
// device-a, first_ its earlier one, and other_ belongs to a stranger.
class SignatureCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    first_ = accounts_.openSession("device-a", 100);
    second_ = accounts_.openSession("device-a", 200);
    other_ = accounts_.openSession("device-b", 300);
  }

  // Signs the given text followed by the time and passes that same time along, so a case differs
  // only in its session header and in what was signed.
  SignatureCheck check(const std::optional<std::string>& session, const std::string& signedText) {
    return accounts_.checkSignature(session, md5HexOf(signedText + time_), time_);
  }

  Accounts accounts_;
  Session first_, second_, other_;
  std::string time_ = "1700000123";
};

TEST_F(SignatureCheckTest, LegalSignsAreClassified) {
  // The header and the signed text vary independently, because a request may be signed under one
  // state and posted under another. With second_.id in the header, for example, a sign made from
  // first_.secretKey alone counts as Renewal, and one made from the time alone as BeforeSignIn.
  const struct {
    const char* what;
    std::optional<std::string> header;
    std::string signedText;
    SignMatch expected;
  } cases[] = {
      {"the session of the header", second_.id, second_.id + second_.secretKey, SignMatch::Current},
      {"before sign-in, no session yet", std::nullopt, "", SignMatch::BeforeSignIn},
      {"queued before the login, posted after it", second_.id, "", SignMatch::BeforeSignIn},
      {"queued under the device's earlier session", second_.id, first_.id + first_.secretKey,
       SignMatch::EarlierSession},
      {"made while renewing (id emptied, key kept)", std::nullopt, first_.secretKey, SignMatch::Renewal},
      {"renewal sign posted with the new session", second_.id, first_.secretKey, SignMatch::Renewal},
  };
  for (const auto& c : cases) {
    const auto result = check(c.header, c.signedText);
    EXPECT_EQ(result.match, c.expected) << c.what << ": " << result.reason;
  }
}

TEST_F(SignatureCheckTest, WrongSignsAreMismatches) {
  // Sign and time are given outright here, since either may be absent. The unknown session carries
  // a digest that is correct for its id with an empty key, and is still refused: a matching digest
  // does not help a session that was never opened.
  const struct {
    const char* what;
    std::optional<std::string> header;
    std::optional<std::string> sign;
    std::optional<std::string> time;
  } cases[] = {
      {"key and id swapped", second_.id, md5HexOf(second_.secretKey + second_.id + time_), time_},
      {"upper-case digits", second_.id,
       [&] {
         std::string upper = md5HexOf(second_.id + second_.secretKey + time_);
         // The cast is needed because toupper is undefined for negative char values.
         for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return upper;
       }(),
       time_},
      {"another device's session", second_.id, md5HexOf(other_.id + other_.secretKey + time_), time_},
      {"another t than signed", second_.id, md5HexOf(second_.id + second_.secretKey + time_), "1700000124"},
      {"a session the server never opened", std::string("feedface"), md5HexOf("feedface" + time_), time_},
      {"no sign", second_.id, std::nullopt, time_},
      {"no t", second_.id, md5HexOf(second_.id + second_.secretKey + time_), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto result = accounts_.checkSignature(c.header, c.sign, c.time);
    EXPECT_EQ(result.match, SignMatch::Mismatch) << c.what;
    // Each mismatch must also say why.
    EXPECT_FALSE(result.reason.empty()) << c.what;
  }
}

TEST(Accounts, DevicesArchivesAndBoundAccounts) {
  Accounts accounts;
  // The first call creates the archive and later calls return the same object. The reference is
  // kept while device-b's archive is created, so archives must not move in memory when others are
  // added.
  Archive& own = accounts.archiveForDevice("device-a");
  EXPECT_EQ(&accounts.archiveForDevice("device-a"), &own);
  EXPECT_NE(accounts.archiveForDevice("device-b").id, own.id);

  accounts.bindAccount(own, {kFacebookOpenId, "10001", "pic", "user10001"});
  // The same open type with another user id replaces the first binding instead of adding a second.
  accounts.bindAccount(own, {kFacebookOpenId, "10002", "pic2", "user10002"});
  ASSERT_EQ(own.accounts.size(), 1u) << "one account per open type";
  EXPECT_EQ(own.accounts.front().userid, "10002");
  EXPECT_EQ(accounts.findAccountOwner(kFacebookOpenId, "10002"), &own);

  // From here on device-b leads to the archive of device-a, and its former archive is no longer
  // found through it.
  accounts.moveDevice("device-b", own.id);
  EXPECT_EQ(accounts.findDeviceArchive("device-b"), &own);
  // This token stands for a fixed user id; an unknown token is returned unchanged as the id.
  EXPECT_EQ(accounts.userIdForToken("quill48263"), "10001");
  EXPECT_EQ(accounts.userIdForToken("other-token"), "other-token");
}

TEST(Accounts, RoleInfoCarriesAmountsInWireForm) {
  Accounts accounts;
  // The amount needs 33 bits, so a cut to 32 bits would show up as a missing 1. In wire form,
  // amounts are strings of 0x and 16 upper-case hex digits: 1000 becomes 0x00000000000003E8.
  Archive& archive = accounts.createArchive(0x100000ABCll);
  Role& role = archive.role;
  role.exp = 1000;
  const auto info = roleInfoJson(role);
  EXPECT_EQ(info["gold"], "0x0000000100000ABC");
  EXPECT_EQ(info["exp"], "0x00000000000003E8");
  EXPECT_EQ(info["themeids"], nlohmann::json({1001}));
  // These fields travel as plain JSON numbers, unlike gold and exp.
  for (const char* field : {"lv", "vip", "vipexp", "collect_time"}) {
    EXPECT_TRUE(info[field].is_number()) << field;
  }
}

TEST(Ledger, EveryGoldChangeIsFiledAndTheEntriesSumToTheBalance) {
  Accounts accounts;
  // Without an argument an archive starts with 1000000 gold, which the results below build on.
  Archive& a = accounts.createArchive();
  Archive& b = accounts.createArchive(50);
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // The cases run in order and each starts from the balance left by those before it: 1000000 +
  // 2500 = 1002500, then - 2000 = 1000500, so a debit of 1000501 is one too many. The most
  // negative amount has no positive counterpart in 64 bits. Two of the largest credits bring b
  // from 0 to 2^64 - 2, and 2 more would pass the limit.
  const struct {
    const char* what;
    Archive* archive;
    std::int64_t amount;
    std::optional<std::uint64_t> result;  // absent: refused
    bool filed;
  } cases[] = {
      {"a credit", &a, 2500, 1002500, true},
      {"a debit", &a, -2000, 1000500, true},
      {"another player's debit", &b, -50, 0, true},
      {"a debit beyond the balance", &a, -1000501, std::nullopt, false},
      {"a debit from nothing", &b, -1, std::nullopt, false},
      {"the most negative amount", &a, std::numeric_limits<std::int64_t>::min(), std::nullopt, false},
      {"nothing at all", &a, 0, 1000500, false},
      {"the largest credit", &b, std::numeric_limits<std::int64_t>::max(), 0x7FFFFFFFFFFFFFFFull, true},
      {"up to the 64-bit limit", &b, std::numeric_limits<std::int64_t>::max(), max - 1, true},
      {"past the 64-bit limit", &b, 2, std::nullopt, false},
  };
  for (const auto& c : cases) {
    const std::size_t before = accounts.ledger().entries().size();
    const std::uint64_t goldBefore = c.archive->role.gold();
    const auto result = accounts.changeGold(*c.archive, c.amount, {"test", 34, 7});
    EXPECT_EQ(result, c.result) << c.what;
    // Only a change that moves gold is filed. An amount of 0 succeeds and returns the balance, but
    // leaves no entry.
    EXPECT_EQ(accounts.ledger().entries().size(), before + (c.filed ? 1 : 0)) << c.what;
    if (!c.result) {
      EXPECT_EQ(c.archive->role.gold(), goldBefore) << c.what << ": a refused change moved gold";
    }
  }

  for (const Archive* archive : {&a, &b}) {
    const auto entries = accounts.ledger().entriesOf(archive->id);
    ASSERT_FALSE(entries.empty());
    // The starting gold is an entry of its own, without a msgid because no request caused it.
    // Without it the sums below would not reach the balance.
    EXPECT_EQ(entries.front().cause, "start");
    EXPECT_FALSE(entries.front().msgid);
    std::uint64_t sum = 0;
    for (const auto& entry : entries) {
      // A debit of 2000 is added as 2^64 - 2000, which after wrapping takes 2000 away. A signed
      // sum would overflow on b's two largest credits.
      sum += static_cast<std::uint64_t>(entry.amount);  // wraps like the balance does
      EXPECT_EQ(entry.balance, sum) << "entry " << entry.index;
      EXPECT_EQ(entry.player, archive->id);
    }
    EXPECT_EQ(sum, archive->role.gold());
  }
  // Indexes count across all players: 0 and 1 are the start entries of a and b, so 2 is the first
  // credit.
  const LedgerEntry& credit = accounts.ledger().entries().at(2);
  EXPECT_EQ(toJson(credit), nlohmann::json({{"index", 2},
                                            {"player", a.id},
                                            {"cause", "test"},
                                            {"msgid", 34},
                                            {"serial", 7},
                                            {"amount", 2500},
                                            {"balance", 1002500}}));
}

}  // namespace
}  // namespace game_server
