// The stand-in's purchase report: the signature, record and product checks, one credit per order,
// the coin amounts and the status points.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "game_server/lib/handlers/handlers.h"

namespace game_server {
namespace {

// EVP_EncodeBlock writes four characters for each started group of three bytes, so a 256-byte
// signature becomes 4 * 86 = 344 characters. It also writes a closing NUL, which lands on the
// string's own terminator.
std::string base64(const unsigned char* data, std::size_t size) {
  std::string out(4 * ((size + 2) / 3), '\0');
  out.resize(static_cast<std::size_t>(
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size))));
  return out;
}

class StoreHandlerTest : public ::testing::Test {
 protected:
  // The key pair is made once for the suite because generating RSA keys is slow. The tests share
  // it and don't change it, while the accounts and handlers are new for each test.
  static void SetUpTestSuite() { key = EVP_RSA_gen(2048); }
  static void TearDownTestSuite() { EVP_PKEY_free(key); }

  void SetUp() override {
    unsigned char* der = nullptr;
    // With a null output pointer, i2d_PUBKEY allocates the DER buffer itself, so OPENSSL_free must
    // release it once the base64 copy exists.
    const int size = i2d_PUBKEY(key, &der);
    options.publicKey = base64(der, static_cast<std::size_t>(size));
    OPENSSL_free(der);
    registerAllHandlers(table, options);
    archive = &accounts.archiveForDevice("dev-1");
    session = &accounts.openSession("dev-1", 100);
  }

  // Signs with SHA-256 and the suite's private key, the counterpart of the public key that SetUp
  // puts into the options.
  static std::string sign(const std::string& text) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::size_t size = 0;
    EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key);
    // The call without an output buffer only asks for the greatest signature size. The second call
    // needs a buffer of that size and sets size to the length it really wrote.
    EVP_DigestSign(context, nullptr, &size, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    std::string raw(size, '\0');
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(raw.data()), &size,
                   reinterpret_cast<const unsigned char*>(text.data()), text.size());
    EVP_MD_CTX_free(context);
    return base64(reinterpret_cast<const unsigned char*>(raw.data()), size);
  }
  static std::string record(const std::string& order, const std::string& product) {
    return nlohmann::json{{"orderId", order}, {"productId", product}, {"purchaseToken", "t"}}.dump();
  }

  // Calls the handler directly, without a server. The message is taken by value, so stamping the
  // id and name leaves the caller's copy alone, and at(0) throws if the handler answers nothing.
  nlohmann::json report(nlohmann::json message) {
    message["msgid"] = 58;
    message["msgname"] = "play_store_buy_c2s";
    const Effects effects;
    HandlerContext context{Endpoint::Game, message, session, 100, accounts, effects, ++serial};
    const auto answer = table.find("play_store_buy_c2s")->handler(context);
    return answer.at(0);
  }
  // The dumped record is kept in one string because the signature covers its exact bytes; the text
  // signed and the text sent must be the same.
  nlohmann::json buy(int goodsid, const std::string& order, const std::string& product) {
    const std::string data = record(order, product);
    return report({{"goodsid", goodsid}, {"purchaseData", data}, {"signature", sign(data)}});
  }
  // Amounts stay in ledger order, and entries with another cause are left out.
  std::vector<std::int64_t> credits() const {
    std::vector<std::int64_t> out;
    for (const auto& e : accounts.ledger().entriesOf(archive->id))
      if (e.cause == "purchase") out.push_back(e.amount);
    return out;
  }

  static inline EVP_PKEY* key = nullptr;
  StoreOptions options;
  HandlerTable table;
  Accounts accounts;
  Archive* archive = nullptr;
  const Session* session = nullptr;
  long long serial = 1;
};

// Goods 1 is worth 25,000 coins: the first purchase pays 25,000 x 1.1 = 27,500 and a later one
// 25,000 x 1.05 = 26,250. The repeated order A adds no ledger entry, so five reports leave four
// credits.
TEST_F(StoreHandlerTest, EachOrderIsCreditedOnceWithTheFirstPurchaseBonusThenTheLaterOne) {
  EXPECT_EQ(buy(1, "A", "coins_1"),
            (nlohmann::json{
                {"msgname", "play_store_buy_success_s2c"}, {"msgid", 59}, {"gold", "0x0000000000006B6C"}}));  // 27,500
  EXPECT_FALSE(buy(1, "A", "coins_1").contains("gold")) << "a known order";
  EXPECT_EQ(buy(1, "B", "coins_1")["gold"], "0x000000000000668A");    // 26,250
  EXPECT_EQ(buy(15, "C", "coins_15")["gold"], "0x00000000000249F0");  // 150,000, no bonus record
  archive->role.lv = 45;                                              // bet 5
  EXPECT_EQ(buy(3, "D", "coins_3")["gold"], "0x00000000000D2924");    // 150,000 x 5 x 1.15
  EXPECT_EQ(credits(), (std::vector<std::int64_t>{27500, 26250, 150000, 862500}));
  // One term for each credited order, A to D, 150 in all; the repeat of A earns no points.
  EXPECT_EQ(archive->role.vipexp, 20 + 20 + 10 + 100);
  EXPECT_EQ(archive->role.gold(), kStartingGold + 27500 + 26250 + 150000 + 862500);
}

// The checks run in the order signature, record, goods, product, and each case passes those before
// the one it is meant to fail. That is why even the text that is not JSON carries a valid
// signature. The added space would still parse as JSON, so only the signature can refuse it.
TEST_F(StoreHandlerTest, RefusalsNameTheirReasonAndCreditNothing) {
  const std::string data = record("R", "coins_2");
  struct Case {
    const char* what;
    nlohmann::json message;
    int reason;
  };
  const std::vector<Case> cases = {
      {"no signature", {{"goodsid", 2}, {"purchaseData", data}}, 1},
      {"another text signed", {{"goodsid", 2}, {"purchaseData", data + " "}, {"signature", sign(data)}}, 1},
      {"not JSON", {{"goodsid", 2}, {"purchaseData", "x"}, {"signature", sign("x")}}, 2},
      {"no order id",
       {{"goodsid", 2},
        {"purchaseData", R"({"productId":"coins_2"})"},
        {"signature", sign(R"({"productId":"coins_2"})")}},
       2},
      {"unknown goods", {{"goodsid", 0}, {"purchaseData", data}, {"signature", sign(data)}}, 3},
      {"another goods' product", {{"goodsid", 3}, {"purchaseData", data}, {"signature", sign(data)}}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto answer = report(c.message);
    EXPECT_EQ(answer["msgname"], "play_store_buy_failed_s2c");
    EXPECT_EQ(answer["reasonid"], c.reason);
  }
  EXPECT_TRUE(credits().empty());
  EXPECT_EQ(buy(2, "R", "android.test.purchased")["reasonid"], 4) << "the test product needs the debug mode";
  // Order R was refused several times above, so this credit shows that a refusal does not mark the
  // order as known.
  EXPECT_EQ(buy(2, "R", "coins_2")["gold"], "0x0000000000014820") << "the refused order can still be credited";
}

TEST_F(StoreHandlerTest, TiersRiseByOneAtTheirThresholdAndTheTierMultipliesTheCoins) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("store-tiers-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const char* name : {"game_store.json", "game_store_extra_bonus.json", "game_store_bet_level.json"})
    std::filesystem::copy_file(std::filesystem::path(LUMATIDE_GAME_DATA_DIR) / name, dir / name,
                               std::filesystem::copy_options::overwrite_existing);
  // These two small tables replace the game's own so that one purchase can pass several
  // thresholds; the other three files are copied unchanged.
  std::ofstream(dir / "rewards.json") << R"([{"bet_storecoins": 1}, {"bet_storecoins": 1.5}, {"bet_storecoins": 2}])";
  std::ofstream(dir / "game_vip.json") << R"([{"vip_exp": 30}, {"vip_exp": 40}, {"vip_exp": 1000}])";
  options.debug = true;
  options.dataDir = dir;
  // The handlers registered in SetUp came from the earlier options, so an empty table is filled
  // again after debug and dataDir are set.
  table = HandlerTable();
  registerAllHandlers(table, options);
  // Starting from zero makes the total after the first purchase exactly 1000, which is past both
  // 30 and 40.
  archive->role.vipexp = 0;
  EXPECT_EQ(buy(6, "T1", "android.test.purchased")["gold"], "0x00000000002BF200");  // 1,800,000 x 1.6, tier 1
  EXPECT_EQ(archive->role.vipexp, 1000);
  EXPECT_EQ(archive->role.vip, 2) << "one tier per purchase, though two thresholds are passed";
  // The coins use the tier held before the purchase: T1 was paid at tier 1 although it raised the
  // tier to 2. T2 is the first order for goods 1 but gets the later bonus of 1.05, so the
  // first-purchase bonus belongs to the account, not to each product.
  EXPECT_EQ(buy(1, "T2", "coins_1")["gold"], "0x00000000000099CF") << "25,000 x 1.5 x 1.05 at tier 2";
  EXPECT_EQ(archive->role.vip, 3);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace game_server
