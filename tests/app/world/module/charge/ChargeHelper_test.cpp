// The purchase driver's roads on the Google Play road through a recording bridge, with the shop
// manager's report and verdict over a recording network manager.
#include "app/world/module/charge/ChargeManager.h"

#include <gtest/gtest.h>

#include "app/bridge/GoogleServiceHelper.h"
#include "app/define/userdata_define.h"
#include "app/utils/int64.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/SchedulerManager.h"
#include "app/world/module/login/login_fixture.h"
#include "support/recording_bridge.h"

namespace {

constexpr const char* kSignature = "c2lnbmF0dXJlLW9mLXRoZS1yZWNvcmQ=";
constexpr const char* kToken = "tok-0f3e9a77";

// Builds the purchase record as the store delivers it to the buy callback. The product id decides
// which goods are reported to the server, and the order id is what the shop manager keeps for its
// dialog.
std::string record(const std::string& product, const std::string& order) {
    return nlohmann::json{{"orderId", order}, {"productId", product}, {"purchaseToken", kToken}, {"purchaseTime", 1}}
        .dump();
}

// Runs the purchase path end to end with both outer sides recorded: bridge holds the calls to the
// store, network the messages to the server. A test plays both by answering a recorded call and
// replying to a sent message. Members are public because the Road lambdas work through a
// ChargeTest reference, where a derived test has no access to protected ones.
class ChargeTest : public testing_support::WindowsTest {
public:
    using WindowsTest::clock;
    using WindowsTest::director;
    using WindowsTest::logged;
    using WindowsTest::uicenter;

    void SetUp() override {
        WindowsTest::SetUp();
        runLobby();
        network = std::make_shared<login_test::FakeNetwork>();
        // Has to be in place before the ShopManager is built, since that one registers its
        // handlers on the network manager it finds.
        global().networkMgr = network;
        global().shopMgr = std::make_shared<ShopManager>();  // its handlers on the recording network
        global().config.set("store_public_key", "PUBLIC-KEY");
        // The time-out road moves the clock by exactly these five seconds, so the two values
        // change together.
        global().config.set("store_timeout_s", 5);
        // Set before the ChargeManager is built and started; the App Store and desktop tests
        // likewise change the name first and then build their own manager.
        engine::Device::instance().setPlatformName("android");
        charge = std::make_shared<ChargeManager>();
        global().chargeMgr = charge;
    }
    void TearDown() override {
        // The device is one shared instance that outlives the fixture, so the name must be put
        // back for the tests that follow.
        engine::Device::instance().setPlatformName("linux");
        WindowsTest::TearDown();
    }

    ChargeHelper& helper() { return charge->helper(); }
    // The pointers lead into the bridge's own list. Use them at once and ask again after any step
    // that may record or clear calls.
    std::vector<const testing_support::RecordingBridge::Call*> calls(const std::string& method) {
        std::vector<const testing_support::RecordingBridge::Call*> out;
        for (const auto& c : bridge->calls)
            if (c.method == method) out.push_back(&c);
        return out;
    }
    // Plays the store's answer to the latest call of that method. The call stays recorded, so it
    // can be answered again, which is how a redelivery reaches the same buy callback. A failed
    // assertion leaves only this helper, and the calling test runs on.
    void answerLast(const std::string& method, const std::string& text) {
        auto found = calls(method);
        ASSERT_FALSE(found.empty()) << "no " << method << " call";
        // Copied before it runs, because an answer can trigger further bridge calls (init_iap
        // leads to init_goods) and so change the list that found points into.
        const bridge::BridgeCallback callback = *found.back()->callback();
        callback(text);
    }
    // Brings the helper to the state in which it accepts purchases: init() sends the public key,
    // and the answer "1" sets the ready flag. It expects exactly one init_iap call on record, so
    // earlier ones must be cleared first.
    void ready() {
        charge->init();
        ASSERT_EQ(calls("init_iap").size(), 1u);
        EXPECT_EQ(calls("init_iap")[0]->argList(), (std::vector<std::string>{"callback", "text:PUBLIC-KEY", "int:1"}));
        answerLast("init_iap", "1");
        ASSERT_TRUE(helper().is_ok());
    }
    void buy(int goods) {
        // Appends each answer instead of keeping the last, so a purchase answered twice, or in the
        // wrong order, shows up in results.
        charge->buy(goods, [this](bool ok) { results.push_back(ok); });
    }
    std::uint64_t gold() { return static_cast<std::uint64_t>(int64::i64_toInt(global().role.gold)); }
    std::size_t reports() {
        std::size_t n = 0;
        // Each comparison adds 0 or 1. A message without a name counts as 0.
        for (const auto& s : network->sent) n += s.msg.value("msgname", "") == "play_store_buy_c2s";
        return n;
    }
    void noSecretLogged() {
        for (const auto& line : logLines) {
            EXPECT_EQ(line.find(kSignature), std::string::npos) << line;
            EXPECT_EQ(line.find(kToken), std::string::npos) << line;
            // The field's name is searched for too, which catches a logged record even when the
            // token itself is cut or masked.
            EXPECT_EQ(line.find("purchaseToken"), std::string::npos) << line;
        }
    }

    testing_support::InstalledBridge bridge;
    std::shared_ptr<login_test::FakeNetwork> network;
    std::shared_ptr<ChargeManager> charge;
    std::vector<bool> results;
};

TEST_F(ChargeTest, StartRegistersEveryCatalogueProductOnceAndASecondStartAsksAgain) {
    ready();
    ASSERT_EQ(calls("init_goods").size(), 1u);
    const auto args = calls("init_goods")[0]->argList();
    // Searching backwards from position 0 makes this a prefix test. All product ids travel in one
    // text, joined by ###.
    EXPECT_EQ(args[0].rfind("text:coins_1###coins_2###", 0), 0u) << args[0];
    EXPECT_NE(args[0].find("coins_15"), std::string::npos);
    // The second start records a second init_iap call, and answerLast() picks that one.
    charge->init();
    answerLast("init_iap", "2");
    EXPECT_FALSE(helper().is_ok()) << "the ready flag follows the new answer";
}

// Each road from buy(4) to its end: the result function's answers, the lock, consumes and coins.
TEST_F(ChargeTest, PurchaseRoads) {
    // One scenario with the state expected at its end: the answers given to the buyer, the reports
    // sent to the server, the consume calls, and the resulting balance, which starts at 0 for each
    // road.
    struct Road {
        const char* name;
        std::function<void(ChargeTest&)> run;
        std::vector<bool> results;
        std::size_t reports;
        std::size_t consumes;
        std::uint64_t gold;
    };
    const std::string paid = record("coins_4", "GPA.1") + "@@@" + kSignature;
    const std::vector<Road> roads = {
        {"success: consumed and answered on 59",
         [&](ChargeTest& t) {
             // The order under test is store answer, report to the server, verdict, consume, and
             // only then the buyer's answer. The balance comes from the verdict's hexadecimal
             // text: 0x100 is 256.
             t.buy(4);
             t.answerLast("buy", paid);
             EXPECT_TRUE(t.helper().is_lock()) << "the lock waits for the verdict";
             EXPECT_TRUE(t.calls("consume").empty()) << "nothing is consumed before the verdict";
             t.network->reply("play_store_buy_success_s2c", {{"gold", "0x0000000000000100"}});
             EXPECT_TRUE(t.results.empty()) << "the answer waits for the consume answer";
             t.answerLast("consume", "1");
         },
         {true},
         1,
         1,
         256},
        {"cancel", [](ChargeTest& t) { t.buy(4), t.answerLast("buy", "0"); }, {false}, 0, 0, 0},
        {"not ready",
         [](ChargeTest& t) {
             // The loop skips ready() for this road, and init_iap stays unanswered here, so the
             // purchase must be refused without reaching the store.
             t.charge->init();
             t.buy(4);
             EXPECT_TRUE(t.calls("buy").empty());
         },
         {false},
         0,
         0,
         0},
        {"double tap: the second is refused, the first completes",
         [&](ChargeTest& t) {
             t.buy(4);
             // Refused at once, while the first purchase is still open, which is why false comes
             // before true in the expected results.
             t.buy(4);
             t.answerLast("buy", paid);
             t.network->reply("play_store_buy_success_s2c", {{"gold", "0x0000000000000100"}});
             t.answerLast("consume", "1");
         },
         {false, true},
         1,
         1,
         256},
        {"no product id", [](ChargeTest& t) { t.buy(99); }, {false}, 0, 0, 0},
        {"failing call",
         [](ChargeTest& t) {
             // Queued after ready() has made its calls, so the buy call is the one that takes this
             // failure.
             t.bridge->results.push_back({false, "boom", std::nullopt});
             t.buy(4);
             EXPECT_TRUE(t.logged("call com/morvel/lib/GoogleServiceHelper buy error:boom"));
         },
         {false},
         0,
         0,
         0},
        {"no @@@: reported without a signature",
         [](ChargeTest& t) {
             // The missing signature does not hold the record back: it is still reported, and
             // after the server's refusal it is still consumed.
             t.buy(4);
             t.answerLast("buy", record("coins_4", "GPA.2"));
             EXPECT_FALSE(t.network->last().msg.contains("signature"));
             t.network->reply("play_store_buy_failed_s2c", {{"reasonid", 1}});
             t.answerLast("consume", "1");
         },
         {false},
         1,
         1,
         0},
        {"refusal: consumed, answered false, the dialog names the order",
         [&](ChargeTest& t) {
             t.buy(4);
             t.answerLast("buy", paid);
             t.network->reply("play_store_buy_failed_s2c", {{"reasonid", 4}});
             EXPECT_EQ(global().shopMgr->lastOrderId(), "GPA.1");
             t.bridge->results.push_back({false, "gone", std::nullopt});  // the consume call fails: answered at once
             t.answerLast("consume", "x");
         },
         {false},
         1,
         1,
         0},
        {"duplicate order: 59 without gold",
         [&](ChargeTest& t) {
             t.buy(4);
             t.answerLast("buy", paid);
             // A success without a gold field leaves the balance alone, yet the purchase is
             // consumed and the buyer gets true.
             t.network->reply("play_store_buy_success_s2c");
             t.answerLast("consume", "1");
         },
         {true},
         1,
         1,
         0},
        {"store time-out, then the late answer is a redelivery",
         [&](ChargeTest& t) {
             t.buy(4);
             // The clock and the frame time both move by the full five seconds. The buyer gets
             // false and the lock opens; the late answer is then still reported, credited (0x10 is
             // 16) and consumed, but adds no second entry to results.
             t.clock.advanceMillis(5000);
             t.director().mainLoop(5.0f);
             EXPECT_EQ(t.results, std::vector<bool>{false});
             EXPECT_FALSE(t.helper().is_lock());
             t.answerLast("buy", paid);
             EXPECT_EQ(t.network->last().msg["goodsid"], 4) << "the goods id from the product id";
             t.network->reply("play_store_buy_success_s2c", {{"gold", "0x0000000000000010"}});
             t.answerLast("consume", "1");
             EXPECT_EQ(t.uicenter->vipPoints, std::vector<int>{200}) << "the redelivery's status points, once";
         },
         {false},
         1,
         1,
         16},
        {"report dropped outside GAMING: unconsumed, false",
         [&](ChargeTest& t) {
             // The network takes no message, so the server never learns of the purchase. Consuming
             // it now would use it up without any credit, hence the expected 0 consumes.
             t.network->queues = false;
             t.buy(4);
             t.answerLast("buy", paid);
         },
         {false},
         0,
         0,
         0},
        {"a redelivery of another product while a purchase is in flight",
         [&](ChargeTest& t) {
             t.buy(4);
             // Arrives through the callback of the coins_4 purchase but names coins_2. It must run
             // its own report, credit and consume without ending the open purchase, which the
             // later "0" cancels.
             t.answerLast("buy", record("coins_2", "GPA.9") + "@@@" + kSignature);
             EXPECT_EQ(t.network->last().msg["goodsid"], 2);
             EXPECT_TRUE(t.helper().is_lock()) << "the purchase in flight goes on";
             t.network->reply("play_store_buy_success_s2c", {{"gold", "0x0000000000000001"}});
             t.answerLast("consume", "1");
             EXPECT_TRUE(t.results.empty());
             t.answerLast("buy", "0");
         },
         {false},
         1,
         1,
         1},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // The roads share one test, so each rebuilds the fixture. Tearing down comes first because
        // the framework has already set up once, and it also tears down after the last road.
        TearDown();
        SetUp();
        // The bridge and results are members that survive the rebuild, so they are emptied by
        // hand. This has to precede ready(), which counts the init_iap calls.
        bridge->calls.clear();
        bridge->results.clear();
        results.clear();
        if (std::string(road.name) != "not ready") ready();
        road.run(*this);
        EXPECT_EQ(results, road.results);
        EXPECT_FALSE(helper().is_lock());
        EXPECT_EQ(reports(), road.reports);
        EXPECT_EQ(calls("consume").size(), road.consumes);
        EXPECT_EQ(gold(), road.gold);
        // No report may still be waiting for a verdict, whichever way the road ended.
        EXPECT_EQ(global().shopMgr->waitingReports(), 0u);
        noSecretLogged();
        // The next purchase can start.
        if (helper().is_ok()) {
            // The road may have made buy calls of its own, so only the increase is checked. A lock
            // left closed would refuse this purchase and record nothing.
            const std::size_t before = calls("buy").size();
            buy(4);
            EXPECT_EQ(calls("buy").size(), before + 1);
        }
    }
}

TEST_F(ChargeTest, TheTestSwitchAsksForTheStoresTestProductAndTheDesktopRoadRefusesEverything) {
    ready();
    // With the switch on, the store is asked for its test product whatever goods are chosen. It is
    // global, so it goes back to false once the purchase has ended.
    global().DEBUG_ = true;
    buy(2);
    EXPECT_EQ(calls("buy").back()->argList()[0], "text:android.test.purchased");
    answerLast("buy", "0");
    global().DEBUG_ = false;

    engine::Device::instance().setPlatformName("linux");
    auto desktop = std::make_shared<ChargeManager>();
    desktop->init();
    // Starts as true, so that the false below proves the callback really ran, and did so before
    // buy() returned.
    bool answer = true;
    desktop->buy(4, [&](bool ok) { answer = ok; });
    EXPECT_FALSE(answer);
    EXPECT_EQ(desktop->helper().road(), ChargeHelper::Road::None);
}

TEST_F(ChargeTest, TheAppStoreRoadEndsWithFalseAndAClearedPayload) {
    engine::Device::instance().setPlatformName("ios");
    auto ios = std::make_shared<ChargeManager>();
    // The bridge hands these out in order, one for each call, so they must match the calls init()
    // makes. The 1 from the second is needed for is_ok().
    bridge->results = {{true, "", std::nullopt}, {true, "", 1}};  // startup, IsProductAvailable
    ios->init();
    ASSERT_TRUE(ios->helper().is_ok());
    std::vector<bool> got;
    ios->buy(3, [&](bool ok) { got.push_back(ok); });
    ASSERT_EQ(bridge->calls.back().method, "buyRequest");
    EXPECT_EQ(bridge->calls.back().namedList()->at("id"), "text:ios_coins_3");
    // Even a well-formed answer with an order and a receipt ends in false on this road, and the
    // lock must still open.
    bridge->answer("order-1@@@receipt-data");
    EXPECT_EQ(got, std::vector<bool>{false});
    EXPECT_FALSE(ios->helper().is_lock());
    // The default "x" tells a stored empty text from a missing key, so this passes only if the
    // state was really written as empty.
    EXPECT_EQ(userdata_util::get_str(USERDATA_KEY_STR_IOS_CHARGE_STATE, "x"), "");
    EXPECT_FALSE(logged("receipt-data"));
}

}  // namespace
