/*
 * Drives a NetworkManager over a fake HTTP layer, so a request leaves only as a record and its
 * answer comes when a test supplies one. SendMsg queues a message under a serial and notes a lock
 * record for it, and a later scheduler tick reads the answer, releases what it acknowledges and
 * calls the handlers. Serials start at 2, which is why the replies to a first request carry that
 * number. The fixture's http pointer is null until the manager's factory has run, so tests that
 * answer requests start the manager first.
 */
#include "app/network/NetworkManager.h"

#include <gtest/gtest.h>

#include <random>

#include "app/proto/tolvan_pb.h"
#include "support/fake_http_layer.h"
#include "support/network_fixture.h"

namespace {

using network_test::FakeHttpLayer;

const EndpointRecord kGame{false, "game.test", 80, "/game"};

// Packs several messages into one reply body: a single leading byte 106, then each encoding
// without its own first byte. Two messages thus give one leading byte and two bodies. The encode
// result is dereferenced directly, so the messages passed in must be encodable.
std::string reply(const std::vector<nlohmann::json>& messages) {
    std::string packet(1, static_cast<char>(106));
    for (const auto& m : messages) packet += tolvan_pb::encode(m, 106)->substr(1);
    return packet;
}

class NetworkManagerTest : public network_test::NetworkTest {
protected:
    NetworkManager& startFake() {
        return start([this] {
            // The manager takes ownership of the layer; http only borrows it and is valid for as
            // long as the manager keeps it.
            auto made = std::make_unique<FakeHttpLayer>();
            http = made.get();
            return made;
        });
    }
    // Drops the result of SendMsg, so tests about a refused message call the manager directly. An
    // empty lock is passed on as absent, which is not the same as false.
    void send(int id, std::optional<bool> lock = true) {
        manager->SendMsg(message(id, "query_lottery_info_c2s"), lock, kGame);
    }
    FakeHttpLayer* http = nullptr;
};

TEST_F(NetworkManagerTest, MessagesAreDroppedBeforeTheClientExistsAndOutsideTheGamingState) {
    manager = std::make_shared<NetworkManager>(services, [this] {
        auto made = std::make_unique<FakeHttpLayer>();
        http = made.get();
        return made;
    });
    EXPECT_FALSE(manager->SendMsg(message(61, "query_lottery_info_c2s"), true, kGame));
    EXPECT_TRUE(manager->recordList().empty());
    manager->StartHttpServer();
    global().gameState = GLOBAL_GAME_STATE::UPDATE;
    EXPECT_FALSE(manager->SendMsg(message(61, "query_lottery_info_c2s"), true, kGame));
    EXPECT_TRUE(http->sent.empty());
    EXPECT_TRUE(manager->recordList().empty());
    EXPECT_EQ(manager->httpClient()->lastSn(), 1) << "no serial is drawn for a dropped message";
}

TEST_F(NetworkManagerTest, StartingTwiceKeepsTheFirstClientAndTheJobsRunEverySecond) {
    startFake();
    HttpClient* first = manager->httpClient();
    const int tickJob = manager->httpHandler();
    EXPECT_NE(tickJob, 0);
    EXPECT_NE(manager->tcpHandler(), 0);
    manager->StartHttpServer();
    EXPECT_TRUE(logged("duplicate Start Http!"));
    EXPECT_EQ(manager->httpClient(), first);
    EXPECT_EQ(manager->httpHandler(), tickJob);
    EXPECT_EQ(global().schedulerMgr->jobCount(), 2u);

    // The tick runs first one second after the start.
    send(61);
    // The answer is stored now but has no effect until the tick job reads it, so the client stays
    // in SENDING through the 999 ms pass and turns IDLE with the last millisecond.
    http->answer(http->last().id, 200, "serial: 2\r\n", reply({message(62, "query_lottery_info_success_s2c")}));
    clock.advanceMillis(999);
    global().schedulerMgr->global_update(0.999f);
    EXPECT_EQ(first->statu(), STATU::SENDING);
    clock.advanceMillis(1);
    global().schedulerMgr->global_update(0.001f);
    EXPECT_EQ(first->statu(), STATU::IDLE);

    manager->StopTimer();
    EXPECT_EQ(global().schedulerMgr->jobCount(), 0u);
    EXPECT_EQ(manager->httpHandler(), 0);
}

TEST_F(NetworkManagerTest, LockRecordsFollowSerialsAndLeaveWithTheirAcknowledgement) {
    startFake();
    send(61);
    send(61, false);
    send(61, std::nullopt);  // absent means locked
    ASSERT_EQ(manager->recordList().size(), 3u);
    EXPECT_EQ(manager->recordList()[0].p_sn, 2);
    EXPECT_FALSE(manager->recordList()[1].p_islock);
    EXPECT_TRUE(manager->recordList()[2].p_islock);
    // Serials 2, 3 and 4 are recorded, so this removes the middle, unlocked record and leaves 2
    // and 4.
    manager->responseMsg(3);  // in any state the record goes; the queue only moves when waiting
    EXPECT_EQ(manager->recordList().size(), 2u);
    EXPECT_EQ(manager->httpClient()->queue().size(), 3u);
}

TEST_F(NetworkManagerTest, WithoutALockedRequestATimeOutRetriesWithoutAsking) {
    startFake();
    send(61, false);
    // After 21 ticks without an answer the request has timed out and the client is idle again. Two
    // more ticks bring the resend, which keeps serial 2 in its first header instead of drawing a
    // new one.
    ticks(21);
    EXPECT_TRUE(services->retryDialogs.empty());
    EXPECT_EQ(manager->httpClient()->statu(), STATU::IDLE);
    ticks(2);
    ASSERT_EQ(http->sent.size(), 2u);
    EXPECT_EQ(http->last().request.headers[0].value, "2");
}

TEST_F(NetworkManagerTest, AMessageThatCannotBeFramedIsNotQueued) {
    startFake();
    nlohmann::json huge = message(61, "query_lottery_info_c2s");
    // The fixed seed gives the same letters on every run. Random letters carry about 4.7 bits
    // each, so 200000 of them deflate to no less than roughly 117000 bytes, well above the 65535
    // that a 16-bit length can express.
    std::mt19937 random(7);
    std::string noise;
    for (int i = 0; i < 200000; ++i) noise += static_cast<char>('a' + random() % 26);
    huge["blob"] = noise;  // does not fit a 16-bit length even deflated
    EXPECT_FALSE(manager->SendMsg(huge, true, kGame));
    EXPECT_TRUE(http->sent.empty());
    EXPECT_TRUE(manager->httpClient()->queue().empty());
    EXPECT_TRUE(manager->recordList().empty());
    EXPECT_TRUE(logged("could not be framed"));
    EXPECT_TRUE(manager->SendMsg(message(61, "query_lottery_info_c2s"), true, kGame)) << "a framed one is queued";
}

TEST_F(NetworkManagerTest, TheExitMessageStopsEverySendButQueuedJobsStillGoOut) {
    startFake();
    send(61);
    send(61);
    // One reply both acknowledges serial 2 and carries the exit message, so the first job leaves
    // the queue in the same tick that ends the gaming state.
    http->answer(http->last().id, 200, "serial: 2\r\n",
                 reply({message(62, "query_lottery_info_success_s2c"), {{"msgname", "user_exit_s2c"}}}));
    tick();
    EXPECT_EQ(global().gameState, GLOBAL_GAME_STATE::ERROR);
    send(61);
    // The one job left is serial 3; the send just above was refused because the state is no longer
    // gaming.
    EXPECT_EQ(manager->httpClient()->queue().size(), 1u);
    tick();
    ASSERT_EQ(http->sent.size(), 2u) << "the job queued before the exit still goes out";
    EXPECT_EQ(http->last().request.headers[0].value, "3");
    http->answer(http->last().id, 200, "serial: 3\r\n", reply({message(62, "query_lottery_info_success_s2c")}));
    ticks(3);
    EXPECT_EQ(http->sent.size(), 2u);
}

TEST_F(NetworkManagerTest, AcknowledgementMessagesNeedAUsableSerial) {
    startFake();
    send(61);
    // No serial header is given, so only the sn inside a message can acknowledge the request. The
    // unusable "two" is logged and passed over, and "2" in the same reply still releases serial 2.
    http->answer(http->last().id, 200, "",
                 reply({{{"msgname", "user_request_info_s2c"}, {"sn", "two"}},
                        {{"msgname", "user_request_info_s2c"}, {"sn", "2"}}}));
    tick();
    EXPECT_TRUE(logged("without a usable sn"));
    EXPECT_EQ(manager->httpClient()->statu(), STATU::IDLE) << "the decimal text acknowledges";
    EXPECT_TRUE(manager->recordList().empty());
}

TEST_F(NetworkManagerTest, HandlersArriveInReplyOrderAndALaterRegistrationReplacesAnEarlierOne) {
    startFake();
    std::vector<std::string> calls;
    manager->AddHandler("query_lottery_info_success_s2c", [&](const nlohmann::json&) { calls.push_back("old"); });
    manager->AddHandler("query_lottery_info_success_s2c", [&](const nlohmann::json&) { calls.push_back("lottery"); });
    manager->AddHandler("play_lottery_success_s2c", [&](const nlohmann::json&) { calls.push_back("play"); });
    send(61);
    // The first message has only an id, and 66 resolves to play_lottery_success_s2c. The second
    // has no handler and is skipped without holding up the third.
    http->answer(
        http->last().id, 200, "serial: 2\r\n",
        reply({{{"msgid", 66}}, message(999, "nobody_listens_s2c"), message(62, "query_lottery_info_success_s2c")}));
    tick();
    EXPECT_EQ(calls, (std::vector<std::string>{"play", "lottery"}));
}

}  // namespace
