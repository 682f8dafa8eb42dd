/*
 * Drives an account service over local HTTP with queries built and signed the way a client does
 * it. The fixture starts a fresh service on a free port for each test, and the query helper puts
 * the parameters in the agreed order and signs the values the caller lists. Replies are compared
 * as JSON, while the service's own record of requests and accounts shows what arrived and what was
 * stored. The tests build on state within one service: a bind has to come before the login or
 * unbind that relies on it. The form decoder is checked on its own at the end.
 */
#include "game_server/lib/account_service.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace {

using game_server::AccountService;
using nlohmann::json;

constexpr const char* kKey = "test-account-key";

// A signed query as the client builds it: deviceid, the own keys, time and sign, form-encoded.
std::string query(const std::vector<std::pair<std::string, std::string>>& own,
                  const std::vector<std::string>& signedValues, const std::string& device = "dev-1",
                  const std::string& key = kKey) {
  // Form encoding: letters, digits and - _ . * stay, a blank becomes a plus, and other bytes
  // become a percent sign with two upper-case hex digits. "Ann #1 & co" turns into
  // "Ann+%231+%26+co". The bytes are taken as unsigned because isalnum is undefined for negative
  // values and %02X would print more than two digits for them.
  auto encode = [](const std::string& v) {
    std::string out;
    for (unsigned char c : v) {
      if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '*') {
        out += static_cast<char>(c);
      } else if (c == ' ') {
        out += '+';
      } else {
        // Room for the percent sign, two digits and the closing null.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        out += hex;
      }
    }
    return out;
  };
  // The time is signed first, then the values in the caller's order. They are signed as plain
  // text, before any encoding, and their order may differ from that of the query.
  std::vector<std::string> signing{"1767225600"};
  signing.insert(signing.end(), signedValues.begin(), signedValues.end());
  std::string q = "deviceid=" + encode(device);
  for (const auto& [k, v] : own) q += "&" + k + "=" + encode(v);
  return q + "&time=1767225600&sign=" + game_server::accountSign(key, signing);
}

class AccountServiceTest : public ::testing::Test {
 protected:
  // The port is known only after start(), so the client has to be made last.
  void SetUp() override {
    game_server::AccountServiceOptions options;
    options.port = 0;
    options.signKey = kKey;
    service = std::make_unique<AccountService>(options);
    ASSERT_TRUE(service->start());
    client = std::make_unique<httplib::Client>("127.0.0.1", service->port());
    client->set_url_encode(false);  // the query goes out as the client built it
  }
  // Null stands both for no answer and for a status other than 200. The service's own refusals
  // arrive with status 200 and an "error" result, so they come through as JSON.
  json get(const std::string& path, const std::string& q) {
    auto result = client->Get(path + "?" + q);
    if (!result || result->status != 200) return nullptr;
    return json::parse(result->body);
  }

  // Members are destroyed in reverse order, so the client goes before the service it talks to.
  std::unique_ptr<AccountService> service;
  std::unique_ptr<httplib::Client> client;
};

TEST_F(AccountServiceTest, ASignedDeviceLoginMakesTheAccountAndIsOnRecordAsReceived) {
  const std::string q = query({}, {"dev-1"});
  const json reply = get("/account/devicelogin", q);
  EXPECT_EQ(reply["result"], "ok");
  EXPECT_EQ(reply["info"]["uid"], 1001);
  EXPECT_EQ(reply["info"]["fbid"], "");
  EXPECT_EQ(reply["info"]["olddevice"], "0");
  ASSERT_EQ(service->received().size(), 1u);
  // The record keeps the query exactly as sent, still encoded, which allows a comparison with the
  // whole string.
  EXPECT_EQ(service->received()[0].query, q);
  EXPECT_TRUE(service->received()[0].signOk);
  EXPECT_TRUE(service->received()[0].orderOk);

  // The mark is kept per device and changes what later logins report, even for an identical query.
  service->markOldDevice("dev-1");
  EXPECT_EQ(get("/account/devicelogin", q)["info"]["olddevice"], "1");
}

TEST_F(AccountServiceTest, RequestsThatAreNotSignedOrOrderedAsAgreedAreRefused) {
  EXPECT_EQ(get("/account/devicelogin", query({}, {"dev-1"}, "dev-1", "another key")),
            (json{{"result", "error"}, {"info", "1"}}));
  // The service expects fbid before the device id in the signed text; here the two are swapped.
  EXPECT_EQ(get("/account/fblogin", query({{"fbid", "f1"}}, {"dev-1", "f1"})),
            (json{{"result", "error"}, {"info", "1"}}))
      << "signed values in the wrong order";
  // The sign is wrong here too, yet the answer is 2, so the parameter order is judged before the
  // signature. The codes also differ in type: "1" is a string and 2 a number, and the JSON
  // comparison tells them apart.
  EXPECT_EQ(get("/account/devicelogin", "time=1&deviceid=dev-1&sign=x"), (json{{"result", "error"}, {"info", 2}}));
  // Refused requests are recorded as well; this is the third.
  EXPECT_FALSE(service->received()[2].orderOk);

  // The signing key is left at its default. A query signed with an empty key must still be
  // refused, so a service without a key accepts no one.
  game_server::AccountServiceOptions keyless;
  keyless.port = 0;
  AccountService unkeyed(keyless);
  ASSERT_TRUE(unkeyed.start());
  httplib::Client other("127.0.0.1", unkeyed.port());
  other.set_url_encode(false);
  auto result = other.Get("/account/devicelogin?" + query({}, {"dev-1"}, "dev-1", ""));
  ASSERT_TRUE(result);
  EXPECT_EQ(json::parse(result->body)["info"], "1");
}

// Follows one identity through its life: bound by dev-1, refused to dev-2, used by dev-2 to log
// in, then unbound.
TEST_F(AccountServiceTest, AnIdentityIsBoundToOneAccountAtATime) {
  const std::string name = "Ann #1 & co";
  EXPECT_EQ(get("/account/fbbind", query({{"fbid", "f1"}, {"fbname", name}}, {"f1", "dev-1"})),
            (json{{"result", "ok"}}));
  EXPECT_EQ(service->account("dev-1")["fbname"], name) << "the name reaches the service intact";
  EXPECT_EQ(get("/account/checkfbbind", query({{"fbid", "f1"}}, {"f1", "dev-2"}, "dev-2"))["info"], "1");
  // Code 4 answers an attempt to bind an identity that another account already holds.
  EXPECT_EQ(get("/account/fbbind", query({{"fbid", "f1"}, {"fbname", "B"}}, {"f1", "dev-2"}, "dev-2"))["info"], 4);
  // Login goes by the identity, not the device: dev-2 receives the uid of the account that dev-1
  // bound.
  EXPECT_EQ(get("/account/fblogin", query({{"fbid", "f1"}}, {"f1", "dev-2"}, "dev-2"))["info"]["uid"], 1001);

  EXPECT_EQ(get("/account/fbunbind", query({}, {"dev-1"}))["result"], "ok");
  // Code 3 means that nothing is bound, both for a second unbind and for a login with a freed
  // identity.
  EXPECT_EQ(get("/account/fbunbind", query({}, {"dev-1"}))["info"], 3);
  EXPECT_EQ(get("/account/checkfbbind", query({{"fbid", "f1"}}, {"f1", "dev-1"}))["info"], "0");
  EXPECT_EQ(get("/account/fblogin", query({{"fbid", "f1"}}, {"f1", "dev-1"}))["info"], 3);

  // The signed order is gmail, device, gid, although the query carries gmail and gid side by side.
  EXPECT_EQ(get("/account/googlebind", query({{"gmail", "a@b.c"}, {"gid", "g1"}}, {"a@b.c", "dev-1", "g1"}))["result"],
            "ok");
  EXPECT_EQ(get("/account/gcbind", query({{"id", "c1"}, {"name", "Cee"}}, {"c1", "dev-1"}))["result"], "ok");
  const json account = service->account("dev-1");
  EXPECT_EQ(account["gmail"], "a@b.c");
  EXPECT_EQ(account["gid"], "g1");
  EXPECT_EQ(account["gamecenterid"], "c1");
  EXPECT_EQ(account["gamecentername"], "Cee");

  // The device stays the same but gets a new uid, and the identities bound before stay behind with
  // the old account.
  const json fresh = get("/account/new", query({}, {"dev-1"}));
  EXPECT_EQ(fresh["result"], "ok");
  EXPECT_NE(fresh["info"]["uid"], 1001);
  EXPECT_EQ(service->account("dev-1")["gid"], "") << "a new game starts a new account";
}

// Starting on a taken port has to fail with a message that names the port.
TEST_F(AccountServiceTest, ASecondServiceOnTheSamePortIsRefused) {
  game_server::AccountServiceOptions same;
  same.port = service->port();
  AccountService second(same);
  std::string error;
  EXPECT_FALSE(second.start(&error));
  EXPECT_NE(error.find(std::to_string(service->port())), std::string::npos) << error;
}

TEST_F(AccountServiceTest, ServesTheServerListDocument) {
  auto result = client->Get("/serverlist");
  ASSERT_TRUE(result);
  EXPECT_EQ(json::parse(result->body), game_server::sampleServerList());
  // The document can be replaced while the service runs; the next request already gets the new
  // one.
  service->setServerList({{"server", json::array()}});
  EXPECT_EQ(json::parse(client->Get("/serverlist")->body), (json{{"server", json::array()}}));
}

// A percent sign is decoded only when two hex digits follow. "%23" becomes "#", while "%zz" and
// the cut-off "%4" stay as they are.
TEST(AccountServiceForm, DecodesBlanksAndEscapesAndKeepsMalformedOnes) {
  EXPECT_EQ(game_server::formDecode("Ann+%231+%26+co"), "Ann #1 & co");
  EXPECT_EQ(game_server::formDecode("100%"), "100%");
  EXPECT_EQ(game_server::formDecode("%zz%4"), "%zz%4");
}

}  // namespace
