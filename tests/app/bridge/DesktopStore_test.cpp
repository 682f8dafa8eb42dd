// The desktop store stand-in: answers on a later frame, signed records, owned purchases kept and
// redelivered, the scripted outcomes, and every other call passed on.
#include "app/bridge/DesktopStore.h"

#include <gtest/gtest.h>

#include "app/Global.h"
#include "app/bridge/GoogleServiceHelper.h"
#include "app/world/manager/SchedulerManager.h"
#include "support/app_fixture.h"
#include "support/recording_bridge.h"
#include "support/store_keys.h"

namespace {

using bridge::DesktopStore;
using bridge::GoogleServiceHelper;

// Each test runs inside a started run, with the scripted store standing in the static bridge slot
// and `recording` behind it to catch the calls the store does not answer itself. Answers arrive
// only while frames run, so a test buys or asks first, then calls frame(), then looks at what
// came.
class DesktopStoreTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        startRun();
    }
    void TearDown() override {
        bridge::setStaticBridge(previous);
        AppTest::TearDown();
    }
    // Gives the new run its own started scheduler. Tests that act out a restart call
    // Global::endRun() first and then this, just as SetUp does for the first run.
    void startRun() {
        Global::beginRun();
        global().schedulerMgr = std::make_shared<SchedulerManager>();
        global().schedulerMgr->start();
    }
    std::shared_ptr<DesktopStore> install() {
        // The file path is the same for each install within a test, which is how a second store
        // finds the purchases of the first.
        auto store = std::make_shared<DesktopStore>(
            recording,
            DesktopStore::Settings{testing_support::storeTestKeys().keyFile, writablePath() + "store.json", ""});
        auto before = bridge::setStaticBridge(store);
        // Only the first install keeps the bridge it replaced. A second install finds `recording`
        // or an earlier store in the slot, and saving that would make TearDown restore the wrong
        // bridge.
        if (!previous) previous = before;
        return store;
    }
    void frame() {
        // The test clock and the loop's own step move by the same 16 ms, so that waits measured
        // either way agree.
        clock.advanceMillis(16);
        director().mainLoop(0.016f);
    }
    // Buys `sku` and gives the answers that come within `frames` frames.
    std::vector<std::string> buy(const std::string& sku, int frames = 2) {
        auto answers = std::make_shared<std::vector<std::string>>();  // a late answer may come after we return
        // Keeps whether the call itself was accepted, which is separate from the answers that
        // arrive through the callback.
        last = GoogleServiceHelper::buy(
            sku, [answers](const std::string& a) { answers->push_back(a); }, "payload-7");
        for (int i = 0; i < frames; ++i) frame();
        return *answers;
    }

    std::shared_ptr<testing_support::RecordingBridge> recording = std::make_shared<testing_support::RecordingBridge>();
    std::shared_ptr<bridge::StaticBridge> previous;
    bool last = false;
};

TEST_F(DesktopStoreTest, BillingStartsOnALaterFrameOnlyForItsOwnKey) {
    install();
    std::vector<std::string> answers;
    GoogleServiceHelper::iap_init([&](const std::string& a) { answers.push_back(a); },
                                  testing_support::storeTestKeys().publicKey);
    GoogleServiceHelper::iap_init([&](const std::string& a) { answers.push_back(a); }, "another key");
    EXPECT_TRUE(answers.empty()) << "no answer inside the call";
    frame();
    EXPECT_EQ(answers, (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(testing_support::storeTestKeys().publicKey.size(), 392u);

    // The count of one also shows that the two iap_init calls above were answered by the store and
    // not passed on.
    bridge::staticBridge().callJava("com/morvel/lib/FacebookHelper", "login", {}, "(I)V");
    ASSERT_EQ(recording->calls.size(), 1u) << "other classes reach the bridge it replaced";
}

TEST_F(DesktopStoreTest, APurchaseIsASignedRecordKeptUntilConsumedAndRedeliveredAtTheNextStart) {
    auto store = install();
    const auto answers = buy("coins_3");
    ASSERT_EQ(answers.size(), 1u);
    // An answer is the record, then "@@@", then the signature, so the signature starts three
    // characters after `at`. The check needs the record text exactly as received, since JSON
    // written out again could differ from the signed bytes.
    const auto at = answers[0].find("@@@");
    ASSERT_NE(at, std::string::npos);
    const std::string record = answers[0].substr(0, at);
    EXPECT_TRUE(testing_support::verifiesWith(store->publicKey(), record, answers[0].substr(at + 3)));
    const auto fields = nlohmann::json::parse(record);
    EXPECT_EQ(fields["productId"], "coins_3");
    EXPECT_EQ(fields["developerPayload"], "payload-7");
    for (const char* key : {"orderId", "purchaseToken", "purchaseTime"}) EXPECT_TRUE(fields.contains(key)) << key;
    EXPECT_EQ(buy("coins_3"), std::vector<std::string>{"0"}) << "an owned product cannot be bought again";
    const std::string second = buy("coins_4").at(0);
    EXPECT_NE(nlohmann::json::parse(second.substr(0, second.find("@@@")))["orderId"], fields["orderId"]);

    // The next start: a new stand-in reads the owned purchases and delivers them through init_goods.
    Global::endRun();
    startRun();
    bridge::setStaticBridge(recording);
    install();
    std::vector<std::string> redelivered;
    // Product ids are joined with "###". The strings must equal the first answers in full,
    // signature included, and come in the order asked.
    GoogleServiceHelper::goods_init("coins_3###coins_4", [&](const std::string& a) { redelivered.push_back(a); });
    frame();
    EXPECT_EQ(redelivered, (std::vector<std::string>{answers[0], second}));

    std::string consumed;
    GoogleServiceHelper::consume("coins_3", [&](const std::string& a) { consumed = a; });
    frame();
    EXPECT_EQ(consumed, "1");
    EXPECT_EQ(bridge::installedDesktopStore()->owned().size(), 1u);
    GoogleServiceHelper::consume("coins_3", [&](const std::string& a) { consumed = a; });
    frame();
    EXPECT_EQ(consumed, "0") << "nothing left to consume";
}

TEST_F(DesktopStoreTest, ScriptedOutcomes) {
    auto store = install();
    // Each buy below takes the next outcome in order, and "@1000" delays the last one by 1000 ms.
    // The three frames after the coins_5 purchase cover only 48 ms, so its answer is still due.
    ASSERT_TRUE(store->scriptText("cancel,no-answer,fail,no-signature,duplicate,success@1000"));
    EXPECT_EQ(buy("coins_1"), std::vector<std::string>{"0"});
    EXPECT_TRUE(buy("coins_1", 5).empty());
    EXPECT_TRUE(buy("coins_1").empty());
    EXPECT_FALSE(last) << "the failing call";
    EXPECT_TRUE(logged("call com/morvel/lib/GoogleServiceHelper buy error:scripted failure"));
    const auto plain = buy("coins_1");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].find("@@@"), std::string::npos);
    const auto twice = buy("coins_2");
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ(twice[0], twice[1]);
    EXPECT_TRUE(buy("coins_5", 3).empty()) << "the delayed answer has not come yet";
    clock.advanceMillis(1000);
    director().mainLoop(1.0f);
    // The three are coins_1, coins_2 and coins_5: the doubled answer for coins_2 does not count as
    // a second purchase.
    EXPECT_EQ(store->owned().size(), 3u);
    EXPECT_FALSE(store->scriptText("sometimes"));
}

TEST_F(DesktopStoreTest, AnAnswerPendingWhenTheRunEndsIsDropped) {
    install();
    std::vector<std::string> answers;
    GoogleServiceHelper::buy(
        "coins_1", [&](const std::string& a) { answers.push_back(a); }, "");
    // The run ends before any frame, so the answer is still waiting. Two frames in the new run
    // then show that it was dropped and not merely late.
    Global::endRun();
    startRun();
    frame();
    frame();
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(bridge::installedDesktopStore()->owned().size(), 1u) << "paid: it is delivered at the next start";
}

}  // namespace
