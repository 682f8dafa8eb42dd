// A purchase of the running client through the desktop store stand-in, checked and credited by the
// stand-in game server in-process: the coins, the status of the store's purchases and the server's
// ledger after a normal purchase, after the client ends at each point of the road, and after a
// withheld answer.
//
// The client runs on the test clock, stepped one network tick at a time (ServerSteps).
#ifdef LUMATIDE_TEST_IN_PROCESS_GAME_SERVER

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/GameStart.h"
#include "app/Global.h"
#include "app/bridge/DesktopStore.h"
#include "app/define/userdata_define.h"
#include "app/network/NetworkManager.h"
#include "app/scenes/MainScene.h"
#include "app/utils/int64.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/module/charge/ChargeManager.h"
#include "app/world/module/login/LoginManager.h"
#include "app/world/module/login/LoginWnd.h"
#include "app/world/support/server_steps.h"
#include "engine/platform/device.h"
#include "engine/ui/widgets.h"
#include "game_server/lib/game_server.h"
#include "support/app_fixture.h"
#include "support/store_keys.h"

namespace {

using RealClock = std::chrono::steady_clock;

// Runs a client against one game server that the whole suite shares. The server keeps its ledger
// by device id, so each test takes a new id and starts with an account of its own. startClient and
// endClient may alternate within a test: device stays the same, so the next start returns to the
// same account and to the purchases the store still holds.
class PurchaseRoadTest : public testing_support::AppTest {
public:
    using AppTest::director;

    // Port 0 lets the system pick free ports, which startClient reads back from the running
    // server. A failed start leaves server null and its text in startProblem, and SetUp then fails
    // with that text before anything uses the pointer.
    static void SetUpTestSuite() {
        game_server::ServerOptions options;
        options.gamePort = 0;
        options.authPort = 0;
        options.certDir = std::filesystem::path(LUMATIDE_TEST_BINARY_DIR) / "test-game-server-purchase";
        options.verbose = false;
        // The public half of the key pair whose key file startClient gives to the desktop store.
        // The two must belong together, or the server could not verify what the store signs.
        options.store.publicKey = testing_support::storeTestKeys().publicKey;
        server = std::make_unique<game_server::GameServer>(options);
        if (!server->start(&startProblem)) server.reset();
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(server) << startProblem;
        server->control({{"command", "clear"}});
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The counter is static, so the ids stay distinct when a test is repeated in one process:
        // a third run gives "purchase-" + test name + "-3".
        device = "purchase-" + std::string(test->name()) + "-" + std::to_string(++testsRun);
        auto& files = engine::FileUtils::instance();
        files.setDefaultResourceRootPath(LUMATIDE_TEST_ASSET_DIR);
        files.setSearchPaths({"", LUMATIDE_TEST_GENERATED_ASSET_DIR});
    }
    void TearDown() override {
        // Also ends a client that a failed assertion left running. After a test that has already
        // ended its own client this is a second call in a row, so endClient has to bear being
        // repeated.
        endClient();
        AppTest::TearDown();
    }

    // Starts the client as a guest and enters the lobby.
    void startClient() {
        engine::Device::instance().setDeviceId(device);
        AppConfig config = testConfig("linux");
        config.applyOverride("config_common.NEED_UPDATE=false");
        config.applyOverride("deployment.game_port=" + std::to_string(server->gamePort()));
        config.applyOverride("deployment.auth_port=" + std::to_string(server->authPort()));
        config.applyOverride("deployment.bind_port=" + std::to_string(server->bindPort()));
        config.applyOverride("deployment.game_ca_file=\"" + server->certificates().authority.string() + "\"");
        config.applyOverride("deployment.desktop_store=true");
        config.applyOverride("deployment.desktop_store_key_file=\"" + testing_support::storeTestKeys().keyFile + "\"");
        config.applyOverride("deployment.store_public_key=\"" + testing_support::storeTestKeys().publicKey + "\"");
        GameStart::launch(config);
        // The manager, its window and the button come up over several steps, so each link is
        // checked before the next is used.
        ASSERT_TRUE(stepUntil([&]() -> bool {
            auto login = std::dynamic_pointer_cast<LoginManager>(global().loginMgr);
            auto wnd = login ? login->loginWnd() : nullptr;
            return wnd && wnd->csb && wnd->csb->isVisible() && wnd->laterBtn->isVisible();
        }));
        auto wnd = std::dynamic_pointer_cast<LoginManager>(global().loginMgr)->loginWnd();
        const engine::Rect box = wnd->laterBtn->getWorldBoundingBox();
        director().eventDispatcher().tap({box.midX(), box.midY()});
        ASSERT_TRUE(stepUntil([&] { return inLobby(); }));
        // The condition is never true, so this makes three steps and its result is ignored. After
        // a restart these steps are where an unfinished purchase gets credited; the crash test
        // checks the ledger straight afterwards.
        stepUntil([] { return false; }, 3);  // redeliveries, reports and verdicts settle
    }
    // Ends the client process: the run, the screen and the store's memory (its file stays).
    void endClient() {
        Global::endRun();
        director().reset();
        GameStart::resetForTest();
        bridge::setStaticBridge(nullptr);
    }

    HttpClient* transport() { return testing_support::ServerSteps::transport(); }
    void step() {
        // This failure is not fatal, so stepUntil goes on to its limit and the caller's own
        // assertion reports what was missing.
        if (!steps.step()) ADD_FAILURE() << "the server did not answer within ten seconds";
    }
    // Checks before each step, so a condition that already holds costs no step, and once more
    // after the last: the default allows 15 steps and 16 checks. A fatal failure ends the stepping
    // early.
    bool stepUntil(const std::function<bool()>& done, int limit = 15) {
        for (int i = 0; i < limit && !HasFatalFailure(); ++i) {
            if (done()) return true;
            step();
        }
        return done();
    }
    bool inLobby() { return std::dynamic_pointer_cast<MainScene>(global().sceneMgr->curScene()) != nullptr; }
    // Buys an item; `result` holds the answer once it has come.
    void buy(int goodsid) {
        // Cleared before the call, so an earlier purchase's answer cannot pass for this one and an
        // immediate answer would be kept.
        result.reset();
        global().chargeMgr->buy(goodsid, [this](bool ok) { result = ok; });
    }
    std::shared_ptr<bridge::DesktopStore> store() { return bridge::installedDesktopStore(); }
    nlohmann::json ledger() { return server->control({{"command", "ledger"}, {"deviceid", device}}); }
    std::vector<std::int64_t> purchaseCredits() {
        std::vector<std::int64_t> out;
        // Held in a local because the loop takes a reference into it; looping over
        // ledger()["entries"] directly could leave that reference pointing into a destroyed
        // temporary.
        const nlohmann::json book = ledger();
        for (const auto& e : book["entries"])
            if (e["cause"] == "purchase") out.push_back(e["amount"].get<std::int64_t>());
        return out;
    }
    std::uint64_t clientGold() { return static_cast<std::uint64_t>(int64::i64_toInt(global().role.gold)); }
    std::size_t reportsOnServer() {
        std::size_t n = 0;
        const nlohmann::json records = server->control({{"command", "records"}});
        // Adds 1 for a match and 0 otherwise; a record without a msgname counts as the empty name
        // and adds nothing.
        for (const auto& r : records["requests"]) n += r.value("msgname", "") == "play_store_buy_c2s";
        return n;
    }
    void expectNoSecretLogged() {
        for (const auto& line : logLines) {
            EXPECT_EQ(line.find("purchaseToken"), std::string::npos) << line;
            EXPECT_EQ(line.find("@@@"), std::string::npos) << line;
            for (const auto& p : store()->owned()) EXPECT_EQ(line.find(p.signature), std::string::npos) << line;
        }
    }
    // One credit of `amount` in the ledger, the client's balance equal to the server's, nothing owned.
    void expectCreditedOnce(std::int64_t amount) {
        // Compares the whole list, so a missing, doubled or wrong credit fails alike. It suits an
        // account with a single purchase; a second one makes the list longer.
        EXPECT_EQ(purchaseCredits(), std::vector<std::int64_t>{amount});
        EXPECT_EQ(clientGold(), ledger()["balance"].get<std::uint64_t>());
        EXPECT_TRUE(store()->owned().empty());
    }

    static inline std::unique_ptr<game_server::GameServer> server;
    static inline std::string startProblem;
    static inline int testsRun = 0;
    testing_support::ServerSteps steps{clock};
    std::string device;
    std::optional<bool> result;
};

TEST_F(PurchaseRoadTest, ABoughtPackageIsCreditedByTheServerAndConsumed) {
    startClient();
    const std::uint64_t before = clientGold();
    buy(1);
    ASSERT_TRUE(stepUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    expectCreditedOnce(27500);  // 25,000 with the first-time 10 %
    EXPECT_EQ(clientGold(), before + 27500);
    EXPECT_EQ(userdata_util::get_int(setting_key::buy_time), 1);
    EXPECT_FALSE(std::dynamic_pointer_cast<ChargeManager>(global().chargeMgr)->helper().is_lock());

    // 26,250 is 25,000 with 5 % added, against 10 % the first time. The list is compared in order,
    // so the first credit must also be unchanged.
    buy(1);  // the second purchase gets time2
    ASSERT_TRUE(stepUntil([&] { return result.has_value(); }));
    EXPECT_EQ(purchaseCredits(), (std::vector<std::int64_t>{27500, 26250}));
    buy(15);  // the sale item has no bonus record
    ASSERT_TRUE(stepUntil([&] { return result.has_value(); }));
    EXPECT_EQ(purchaseCredits().back(), 150000);
    EXPECT_EQ(clientGold(), ledger()["balance"].get<std::uint64_t>());
    expectNoSecretLogged();
}

TEST_F(PurchaseRoadTest, EndingTheClientAnywhereOnTheRoadCreditsThePurchaseOnceAfterTheNextStart) {
    struct CrashPoint {
        const char* name;
        std::function<void(PurchaseRoadTest&)> reach;
    };
    // Ordered by how far the purchase has got. Each entry brings a fresh client to its point and
    // returns without finishing the purchase, and the loop then ends the client there.
    const std::vector<CrashPoint> points = {
        {"paid, the store's answer still pending",
         [](PurchaseRoadTest& t) {
             // The scripted answer is delayed far beyond this round, which ends the client at
             // once. The store already owns the purchase, so only the next start can report it.
             t.store()->script({bridge::DesktopStore::Step::Success, 60000});
             t.buy(4);
             EXPECT_EQ(t.store()->owned().size(), 1u);
         }},
        {"the report queued and on its way",
         [](PurchaseRoadTest& t) {
             t.buy(4);
             // One bare main loop rather than step(), which waits for the server's answer: here
             // the client has to end before it handles that answer.
             t.director().mainLoop(0.0f);  // the store answers: 58 is queued and posted
             // Real time, because the server works while the test clock stands still. The cap
             // keeps a lost report from hanging the test.
             const auto cap = RealClock::now() + std::chrono::seconds(10);
             while (t.reportsOnServer() == 0 && RealClock::now() < cap)
                 std::this_thread::sleep_for(std::chrono::milliseconds(2));
             // Gives the server time beyond recording the request. The client's main loop does not
             // run meanwhile, so the answer stays unhandled.
             std::this_thread::sleep_for(std::chrono::milliseconds(50));
         }},
        {"59 handled, the consume answer still pending",
         [](PurchaseRoadTest& t) {
             t.buy(4);
             const std::uint64_t before = t.clientGold();
             t.director().mainLoop(0.0f);
             // The balance changes when 59 is handled, while the buyer's callback waits for the
             // consume answer. The empty result below shows that the stop lies between the two.
             ASSERT_TRUE(t.stepUntil([&] { return t.clientGold() != before; }));
             EXPECT_FALSE(t.result.has_value());
         }},
    };
    for (const CrashPoint& point : points) {
        SCOPED_TRACE(point.name);
        // A longer id for every round ("...-2+", "...-2++") means a new account, so the first-time
        // bonus applies each time and the ledger holds just one purchase.
        device += "+";
        startClient();
        point.reach(*this);
        endClient();
        startClient();
        expectCreditedOnce(448000);  // 320,000 with the first-time 40 %
        expectNoSecretLogged();
        endClient();
    }
}

TEST_F(PurchaseRoadTest, AWithheldAnswerResentIsCreditedOnceOnBothSides) {
    startClient();
    // The server takes the report but sends no answer, which brings the transport to WAIT with the
    // purchase open. reTrySend then posts the same report again.
    server->control({{"command", "misbehave"}, {"kind", "ack"}, {"ack", "none"}, {"msgname", "play_store_buy_c2s"}});
    buy(2);
    director().mainLoop(0.0f);
    ASSERT_TRUE(stepUntil([&] { return transport()->statu() == STATU::WAIT; }));
    std::dynamic_pointer_cast<NetworkManager>(global().networkMgr)->reTrySend();
    ASSERT_TRUE(stepUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    expectCreditedOnce(84000);  // 70,000 with the first-time 20 %
    // The last recorded request has to be the repost, marked as replayed: the second answer came
    // without a second credit.
    const auto requests = server->control({{"command", "records"}})["requests"];
    EXPECT_TRUE(requests.back()["replayed"].get<bool>()) << "the repost ran no handler";
}

}  // namespace

#endif
