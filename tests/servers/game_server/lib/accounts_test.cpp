// The signature rules, judged against sessions the store opened.
#include "game_server/lib/accounts.h"

#include <gtest/gtest.h>

#include "servers/game_server/support/wire_bytes.h"

namespace game_server {
namespace {

using game_server_test::md5HexOf;

TEST(Signature, IsTheLowercaseDigestOfSessionKeyAndTime) {
  EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(expectedSign("sid", "key", "1700000000"), md5HexOf("sidkey1700000000"));
  EXPECT_EQ(expectedSign("", "", "1700000000"), md5HexOf("1700000000"));
}

class SignatureCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    first_ = accounts_.openSession("device-a", 100);
    second_ = accounts_.openSession("device-a", 200);
    other_ = accounts_.openSession("device-b", 300);
  }

  SignatureCheck check(const std::optional<std::string>& session, const std::string& signedText) {
    return accounts_.checkSignature(session, md5HexOf(signedText + time_), time_);
  }

  Accounts accounts_;
  Session first_, second_, other_;
  std::string time_ = "1700000123";
};

TEST_F(SignatureCheckTest, LegalSignsAreClassified) {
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
    EXPECT_FALSE(result.reason.empty()) << c.what;
  }
}

TEST(Accounts, DevicesArchivesAndBoundAccounts) {
  Accounts accounts;
  Archive& own = accounts.archiveForDevice("device-a");
  EXPECT_EQ(&accounts.archiveForDevice("device-a"), &own);
  EXPECT_NE(accounts.archiveForDevice("device-b").id, own.id);

  accounts.bindAccount(own, {kFacebookOpenId, "10001", "pic", "user10001"});
  accounts.bindAccount(own, {kFacebookOpenId, "10002", "pic2", "user10002"});
  ASSERT_EQ(own.accounts.size(), 1u) << "one account per open type";
  EXPECT_EQ(own.accounts.front().userid, "10002");
  EXPECT_EQ(accounts.findAccountOwner(kFacebookOpenId, "10002"), &own);

  accounts.moveDevice("device-b", own.id);
  EXPECT_EQ(accounts.findDeviceArchive("device-b"), &own);
  EXPECT_EQ(accounts.userIdForToken("quill48263"), "10001");
  EXPECT_EQ(accounts.userIdForToken("other-token"), "other-token");
}

TEST(Accounts, RoleInfoCarriesAmountsInWireForm) {
  Role role;
  role.gold = 0x100000ABCull;
  role.exp = 1000;
  const auto info = roleInfoJson(role);
  EXPECT_EQ(info["gold"], "0x0000000100000ABC");
  EXPECT_EQ(info["exp"], "0x00000000000003E8");
  EXPECT_EQ(info["themeids"], nlohmann::json({1001}));
  for (const char* field : {"lv", "vip", "vipexp", "collect_time"}) {
    EXPECT_TRUE(info[field].is_number()) << field;
  }
}

}  // namespace
}  // namespace game_server
