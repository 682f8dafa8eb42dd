/*
 * Runs the HTTP client through the message manager against a fake transport, with time moved on by
 * ticks. SendMsg queues a job and an idle client posts it at once; the test then answers by
 * request id, and a tick takes the reply, matches its serial and delivers its messages to the
 * handlers. The job stays at the head of the queue until its serial is acknowledged. Otherwise the
 * client goes to WAIT and a dialog offers the retry, which posts the same serial and body again. A
 * 401 is handled apart, within the answer itself.
 */
#include "app/network/HttpClient.h"

#include <gtest/gtest.h>

#include "app/Global.h"
#include "app/define/userdata_define.h"
#include "app/proto/tolvan_pb.h"
#include "app/utils/userdata_util.h"
#include "engine/base/md5.h"
#include "support/fake_http_layer.h"
#include "support/network_fixture.h"

namespace {

using network_test::FakeHttpLayer;

const EndpointRecord kGame{false, "game.test", 80, "/game"};
const EndpointRecord kAuth{true, "game.test", 443, "/auth"};

// A reply packet of JSON records, framed by the client's own codec.
std::string reply(const std::vector<nlohmann::json>& messages) {
    // A packet has one leading byte for all its records. encode puts that byte before every
    // message it makes, so it is cut off each time and written only once here.
    std::string packet(1, static_cast<char>(106));
    for (const auto& m : messages) packet += tolvan_pb::encode(m, 106)->substr(1);
    return packet;
}

class TransportHttpClientTest : public network_test::NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        start([this] {
            auto made = std::make_unique<FakeHttpLayer>();
            // The factory's result belongs to its receiver; http only borrows it so that the tests
            // can inspect requests and answer them.
            http = made.get();
            return made;
        });
        manager->AddHandler("query_lottery_info_success_s2c",
                            [this](const nlohmann::json& m) { delivered.push_back(m); });
    }
    void send(int id, const std::string& name = "query_lottery_info_c2s", const EndpointRecord& to = kGame) {
        manager->SendMsg(message(id, name), true, to);
    }
    // Answers the request in flight with 200, a serial header for its serial and one success message.
    void answerInFlight() {
        // The serial is copied from the request rather than counted, so this also answers a retry,
        // which repeats its old serial.
        const auto& last = http->last();
        http->answer(last.id, 200, "serial: " + last.request.headers[0].value + "\r\n",
                     reply({message(62, "query_lottery_info_success_s2c")}));
    }

    FakeHttpLayer* http = nullptr;
    std::vector<nlohmann::json> delivered;
};

TEST_F(TransportHttpClientTest, SerialsStartAtTwoAndComeBackToTwoAfterTheLargest) {
    EXPECT_EQ(client().genSn(), 2);
    EXPECT_EQ(client().genSn(), 3);
    // One step before the largest signed 32-bit value: the next serial is still 2147483647, and
    // the one after returns to 2 instead of overflowing.
    client().setLastSnForTest(2147483646);
    EXPECT_EQ(client().genSn(), 2147483647);
    EXPECT_EQ(client().genSn(), 2);
}

TEST_F(TransportHttpClientTest, APostCarriesTheProtocolHeadersInOrderToAUrlWithThePort) {
    userdata_util::save_str(USERDATA_KEY_STR_LOCAL_BIG_VERSION, "1.0.3");
    send(61);
    ASSERT_EQ(http->sent.size(), 1u) << "an idle client posts before SendMsg returns";
    const std::string t = std::to_string(clock.nowSeconds());
    const engine::HttpRequest& first = http->last().request;
    EXPECT_EQ(first.url, "http://game.test:80/game");
    EXPECT_EQ(first.method, engine::HttpMethod::Post);
    EXPECT_EQ(first.timeoutSeconds, 20);
    EXPECT_EQ(first.body, *tolvan_pb::encode(message(61, "query_lottery_info_c2s"), 106));
    EXPECT_TRUE(first.caFile.empty());
    // The signature is the MD5 of session id, secret key and time joined together. Both session
    // values are still empty, so only the time is left, and no session-id header is sent.
    const std::vector<std::string> withoutSession = {"serial:2", "c_version:1.0.3", "sign:" + engine::md5(t), "t:" + t};
    EXPECT_EQ(FakeHttpLayer::lines(first), withoutSession);
    // The post time is stored; the 401 tests depend on it to tell a recent post from an old one.
    EXPECT_EQ(userdata_util::get_str(setting_key::DEVICE_REQUEST_TIME), t);

    // Acknowledges the first request, since the login would otherwise only be queued behind it.
    answerInFlight();
    tick();
    global().SessionData.sessionid = "sess-1";
    global().SessionData.secretKey = "key-1";
    send(4, "user_login_c2s", kAuth);
    const std::string t2 = std::to_string(clock.nowSeconds());
    const engine::HttpRequest& second = http->last().request;
    EXPECT_EQ(second.url, "https://game.test:443/auth");
    // The session-id header sits before the signature, which moves sign from index 2 to index 3.
    // Tests that pick headers by index rely on this order.
    const std::vector<std::string> withSession = {"serial:3", "c_version:1.0.3", "session-id:sess-1",
                                                  "sign:" + engine::md5("sess-1key-1" + t2), "t:" + t2};
    EXPECT_EQ(FakeHttpLayer::lines(second), withSession);
}

TEST_F(TransportHttpClientTest, OneRequestInFlightTheNextGoesOutOnTheTickAfterTheAcknowledgement) {
    send(61);
    send(61);
    ASSERT_EQ(http->sent.size(), 1u);
    // A posted job is not taken off the queue until it is acknowledged, so both are counted.
    EXPECT_EQ(client().queue().size(), 2u);
    tick();
    EXPECT_EQ(http->sent.size(), 1u) << "nothing goes out while the first is unanswered";
    answerInFlight();
    tick();  // takes the reply, acknowledges serial 2, delivers
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_EQ(client().statu(), STATU::IDLE);
    EXPECT_EQ(http->sent.size(), 1u);
    // The acknowledging tick leaves the client idle without posting; the next job needs a tick of
    // its own.
    tick();
    ASSERT_EQ(http->sent.size(), 2u);
    EXPECT_EQ(FakeHttpLayer::lines(http->last().request)[0], "serial:3");
}

TEST_F(TransportHttpClientTest, ARequestSentByAHandlerGoesOutAtOnce) {
    manager->AddHandler("query_lottery_info_success_s2c",
                        [this](const nlohmann::json&) { send(64, "play_lottery_c2s"); });
    send(61);
    // The acknowledgement comes before the delivery, so the client is already idle when the
    // handler sends. That is why a single tick is enough here, unlike for a job that was waiting
    // in the queue.
    answerInFlight();
    tick();
    ASSERT_EQ(http->sent.size(), 2u);
    EXPECT_EQ(FakeHttpLayer::lines(http->last().request)[0], "serial:3");
}

TEST_F(TransportHttpClientTest, TheSpinnerFollowsTheLatestEnqueuedMessage) {
    send(34, "user_theme_spin_c2s");
    EXPECT_EQ(services->spinnersShown, 0) << "the spin shows no spinner";
    send(61);
    send(64, "play_lottery_c2s");
    // Three jobs are queued: 34 in flight, then 61, then 64. Message 61 would show a spinner when
    // sent alone, but it is posted while 64 is the latest one enqueued, and 64 shows none.
    answerInFlight();
    tick();
    tick();  // posts the job of 61; the latest enqueued message is 64
    ASSERT_EQ(http->sent.size(), 2u);
    EXPECT_EQ(services->spinnersShown, 0);

    answerInFlight();
    tick();
    tick();  // the job of 64
    answerInFlight();
    tick();
    send(61);  // alone
    EXPECT_EQ(services->spinnersShown, 1);
    EXPECT_EQ(services->spinnersOnScreen(), 1);
    answerInFlight();
    tick();
    EXPECT_EQ(services->spinnersOnScreen(), 0) << "the reply closes the spinner";
    EXPECT_FALSE(client().spinnerShown());
}

TEST_F(TransportHttpClientTest, AnUnansweredRequestTimesOutOnThe21stTickAndIsRetriedWithTheSameSerialAndBody) {
    send(61);
    // A copy, so that the first request can still be compared once last() returns the retry.
    auto first = http->last();
    http->failWithoutAnswer(first.id);  // a refused connection changes nothing by itself
    // The client counts ticks by itself: the failed transfer gives no completion, and after twenty
    // ticks it is still SENDING. The next tick gives up.
    ticks(20);
    EXPECT_EQ(client().statu(), STATU::SENDING);
    EXPECT_TRUE(services->retryDialogs.empty());
    tick();
    EXPECT_EQ(client().statu(), STATU::WAIT);
    ASSERT_EQ(services->retryDialogs.size(), 1u) << "a locked request asks before it retries";
    EXPECT_EQ(services->spinnersOnScreen(), 0);

    services->pressRetry();
    tick();  // spends the retry delay
    EXPECT_EQ(http->sent.size(), 1u);
    tick();
    ASSERT_EQ(http->sent.size(), 2u);
    EXPECT_EQ(FakeHttpLayer::lines(http->last().request)[0], FakeHttpLayer::lines(first.request)[0]);
    EXPECT_EQ(http->last().request.body, first.request.body);
}

TEST_F(TransportHttpClientTest, TheTransferOfATimedOutRequestIsCancelledAndItsRetryIsNot) {
    send(61);
    const auto first = http->last().id;
    ticks(20);
    EXPECT_TRUE(http->cancelled.empty()) << "still waited for";
    tick();
    EXPECT_EQ(http->cancelled, std::vector<HttpLayer::RequestId>{first}) << "nobody waits for it any more";
    services->pressRetry();
    // One tick spends the retry delay and the second one posts.
    ticks(2);
    ASSERT_EQ(http->sent.size(), 2u);
    http->answer(http->last().id, 200, "serial: 2\r\n", reply({message(62, "query_lottery_info_success_s2c")}));
    tick();
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_EQ(http->cancelled.size(), 1u);
}

TEST_F(TransportHttpClientTest, ACompletionAfterTheTimeOutIsIgnored) {
    send(61);
    auto first = http->last();
    ticks(21);
    // The serial is the right one, so the reply is ignored because its request was given up, not
    // because of a mismatch.
    http->answer(first.id, 200, "serial: 2\r\n", reply({message(62, "query_lottery_info_success_s2c")}));
    tick();
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(client().statu(), STATU::WAIT);
}

// One reply header block and whether it must count as an acknowledgement. The name also becomes
// part of the test name, so it may hold only letters, digits and underscores.
struct AckCase {
    const char* what;
    const char* headers;
    bool acknowledged;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const AckCase& c, std::ostream* os) { *os << c.what; }

class SerialHeaderTest : public TransportHttpClientTest, public ::testing::WithParamInterface<AckCase> {};

TEST_P(SerialHeaderTest, OnlyALowerCaseSerialHeaderAcknowledges) {
    send(61);
    http->answer(http->last().id, 200, GetParam().headers, reply({message(62, "query_lottery_info_success_s2c")}));
    tick();
    // Without a usable serial the client waits for the player instead of becoming idle.
    EXPECT_EQ(client().statu(), GetParam().acknowledged ? STATU::IDLE : STATU::WAIT);
    if (GetParam().acknowledged) {
        EXPECT_EQ(delivered.size(), 1u);
        EXPECT_TRUE(services->retryDialogs.empty());
        return;
    }
    // A reply that acknowledges nothing is not delivered and is given up like a time-out, so the
    // queue cannot stall; the repost's reply is delivered, once.
    EXPECT_TRUE(delivered.empty());
    ASSERT_EQ(services->retryDialogs.size(), 1u);
    services->pressRetry();
    ticks(2);
    ASSERT_EQ(http->sent.size(), 2u);
    EXPECT_EQ(FakeHttpLayer::lines(http->last().request)[0], "serial:2");
    answerInFlight();
    tick();
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_EQ(client().statu(), STATU::IDLE);
}

// Blanks or a tab are accepted after the colon but not before it, and the name must be in lower
// case. Zero counts as no serial at all, and so does a number of thirty digits, which fits no
// built-in integer type. A readable serial of another request is a different matter: it frees the
// client.
INSTANTIATE_TEST_SUITE_P(Replies, SerialHeaderTest,
                         ::testing::Values(AckCase{"plain", "serial:2\r\n", true},
                                           AckCase{"blank", "serial: 2\r\n", true},
                                           AckCase{"tab", "serial:\t2\r\n", true},
                                           AckCase{"capital", "Serial: 2\r\n", false},
                                           AckCase{"blankBeforeColon", "serial : 2\r\n", false},
                                           AckCase{"zero", "serial: 0\r\n", false}, AckCase{"none", "", false},
                                           AckCase{"tooLong", "serial: 123456789012345678901234567890\r\n", false}),
                         [](const ::testing::TestParamInfo<AckCase>& p) { return std::string(p.param.what); });

TEST_F(TransportHttpClientTest, AnAcknowledgementMessageInsideTheReplyFreesTheQueue) {
    send(61);
    // There is no serial header, so the sn inside the body has to acknowledge. That message only
    // does the bookkeeping: one message reaches the handler, and both the queue and the lock
    // records end up empty.
    http->answer(
        http->last().id, 200, "",
        reply({message(62, "query_lottery_info_success_s2c"), {{"msgname", "user_request_info_s2c"}, {"sn", 2}}}));
    tick();
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_EQ(client().statu(), STATU::IDLE);
    EXPECT_TRUE(client().queue().empty());
    EXPECT_TRUE(manager->recordList().empty());
    EXPECT_TRUE(services->retryDialogs.empty());
}

TEST_F(TransportHttpClientTest, AnEmptyReplyBodyIsGivenUpLikeATimeOut) {
    send(61);
    // The serial would match, but a body without content outweighs it and the job stays queued.
    http->answer(http->last().id, 200, "serial: 2\r\n", "");
    tick();
    EXPECT_EQ(client().statu(), STATU::WAIT);
    ASSERT_EQ(services->retryDialogs.size(), 1u);
    services->pressRetry();
    ticks(2);
    EXPECT_EQ(http->sent.size(), 2u);
    EXPECT_EQ(FakeHttpLayer::lines(http->last().request)[0], "serial:2");
}

TEST_F(TransportHttpClientTest, AReplyForAnotherSerialFreesTheQueueAndTheHeadGoesOutAgain) {
    send(61);
    auto first = http->last();
    // Serial 99 is readable but belongs to no job. The client becomes idle without a dialog, and
    // since the head was not removed, the next tick posts serial 2 again.
    http->answer(first.id, 200, "serial: 99\r\n", reply({message(62, "query_lottery_info_success_s2c")}));
    tick();
    EXPECT_EQ(client().statu(), STATU::IDLE);
    EXPECT_TRUE(delivered.empty()) << "another request's reply is not this one's";
    tick();
    ASSERT_EQ(http->sent.size(), 2u);
    EXPECT_EQ(FakeHttpLayer::lines(http->last().request)[0], "serial:2");
    EXPECT_EQ(http->last().request.body, first.request.body);
    answerInFlight();
    tick();
    EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(TransportHttpClientTest, AnAcknowledgementMessageForAnotherSerialDeliversNothing) {
    send(61);
    // The lottery message stands before the foreign acknowledgement in the packet and still must
    // not be delivered. The client therefore has to look through the whole reply for a serial
    // before it hands out the first message.
    http->answer(
        http->last().id, 200, "",
        reply({message(62, "query_lottery_info_success_s2c"), {{"msgname", "user_request_info_s2c"}, {"sn", 7}}}));
    tick();
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(client().statu(), STATU::IDLE);
    tick();
    EXPECT_EQ(FakeHttpLayer::lines(http->last().request)[0], "serial:2");
}

// Acknowledged, the unreadable reply would be lost with whatever it carried: it counts as a time-out,
// and the same request goes out again once the player retries.
TEST_F(TransportHttpClientTest, AnUndecodableReplyIsHandledAsATimeOutAndItsRequestGoesOutAgain) {
    send(61);
    send(61);
    const auto first = http->last();
    // The explicit size keeps the zero byte in the string. The first byte, "j", is 106 as in a
    // proper reply, and the record is marked as zipped, but its content does not inflate, so
    // decoding fails despite the matching serial.
    http->answer(first.id, 200, "serial: 2\r\n", std::string("j\x00\x09z", 4) + "not-zlib!");
    tick();
    EXPECT_TRUE(logged("decode Error!!!!!"));
    EXPECT_EQ(client().statu(), STATU::WAIT);
    EXPECT_EQ(client().queue().size(), 2u) << "nothing is acknowledged";
    ASSERT_EQ(services->retryDialogs.size(), 1u);
    services->pressRetry();
    ticks(2);
    ASSERT_EQ(http->sent.size(), 2u);
    EXPECT_EQ(FakeHttpLayer::lines(http->last().request)[0], "serial:2");
    EXPECT_EQ(http->last().request.body, first.request.body);
    answerInFlight();
    tick();
    EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(TransportHttpClientTest, RemovingTheQueueKeepsTheReplyOfTheRequestInFlight) {
    send(61);
    send(61);
    // Emptying the queue does not abandon the transfer: its reply is still matched and delivered.
    // The second job is gone, so the later tick finds nothing to post.
    manager->removeAllMsgQueue();
    EXPECT_TRUE(client().queue().empty());
    answerInFlight();
    tick();
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_EQ(client().statu(), STATU::IDLE);
    tick();
    EXPECT_EQ(http->sent.size(), 1u);
}

TEST_F(TransportHttpClientTest, OtherStatusCodesAreLoggedAndTimeOut) {
    send(61);
    // Such a status is logged as soon as it arrives, but the client keeps waiting and gives up on
    // the usual 21st tick.
    http->answer(http->last().id, 500, "serial: 2\r\n", "");
    EXPECT_TRUE(logged("status 500"));
    ticks(20);
    EXPECT_EQ(client().statu(), STATU::SENDING);
    tick();
    EXPECT_EQ(services->retryDialogs.size(), 1u);
}

TEST_F(TransportHttpClientTest, AJobWithoutAnEndpointHoldsTheHeadOfTheQueue) {
    // Without an endpoint the job can be neither posted nor skipped, and the valid job behind it
    // may not overtake it. Two calls of SendMsg and three ticks make the five attempts in the log.
    manager->SendMsg(message(61, "query_lottery_info_c2s"), true, std::nullopt);
    send(61);
    ticks(3);
    EXPECT_TRUE(http->sent.empty());
    EXPECT_EQ(linesWith("ERROR http info can not be nil").size(), 5u) << "every attempt logs";
    EXPECT_EQ(client().queue().size(), 2u);
}

// ---- HTTP 401 ----

TEST_F(TransportHttpClientTest, A401SoonAfterThePostOpensTheAlreadyLoggedInDialog) {
    send(61);
    // The post time was stored a moment ago, so the rejection counts as soon after the post. No
    // tick is needed, because the answer itself opens the dialog.
    http->answer(http->last().id, 401, "", "");
    EXPECT_EQ(client().statu(), STATU::WAIT);
    ASSERT_EQ(services->alreadyLogged.size(), 1u);
    services->alreadyLogged[0].yes();
    EXPECT_EQ(services->restarts, 1);
}

TEST_F(TransportHttpClientTest, NoOnTheAlreadyLoggedInDialogGoesToTheEntrySceneAndOffersTheRetry) {
    send(61);
    auto rejected = http->last();
    http->answer(rejected.id, 401, "", "");
    services->alreadyLogged[0].no();
    EXPECT_EQ(services->entryScenes, 1);
    EXPECT_EQ(services->restarts, 0);
    ASSERT_EQ(services->retryDialogs.size(), 1u);
    send(4, "user_login_c2s", kAuth);  // the entry scene's login queues behind the rejected job
    services->pressRetry();
    // The rejected job kept its place at the head, so serial 2 goes out again before the login
    // with serial 3.
    ticks(2);
    ASSERT_EQ(http->sent.size(), 2u);
    EXPECT_EQ(FakeHttpLayer::lines(http->last().request)[0], "serial:2");
    EXPECT_EQ(http->last().request.body, rejected.request.body);
    // Each step of the road is in the log.
    for (const char* step : {"answered 401 to the request of serial 2; asking the player", "dialog: NO",
                             "the connection-lost dialog", "the request of serial 2 goes out again"})
        EXPECT_TRUE(logged(step)) << step;
}

TEST_F(TransportHttpClientTest, A401LongAfterThePostRenewsTheSession) {
    global().SessionData.sessionid = "old-session";
    global().SessionData.secretKey = "old-key";
    send(61);
    send(61);
    // Moving the stored post time back by 300 seconds makes the rejection look late without
    // advancing the clock.
    userdata_util::save_str(setting_key::DEVICE_REQUEST_TIME, std::to_string(clock.nowSeconds() - 300));
    // Stands in for the sign-in, which queues its own message while the 401 is still being
    // handled.
    services->onLogin = [this] { send(4, "user_login_c2s", kAuth); };
    http->answer(http->last().id, 401, "", "");

    EXPECT_TRUE(services->alreadyLogged.empty());
    EXPECT_EQ(services->logins, 1);
    EXPECT_TRUE(global().SessionData.sessionid.empty());
    EXPECT_EQ(manager->recordList().size(), 2u) << "the rejected request's lock record goes";
    // Serial 2 is dropped for good; the records left are those of serial 3 and of the login.
    EXPECT_EQ(manager->recordList()[0].p_sn, 3);
    // The job behind the rejected one goes out first, then the login.
    ASSERT_EQ(http->sent.size(), 2u);
    EXPECT_EQ(FakeHttpLayer::lines(http->last().request)[0], "serial:3");
    const std::string t = std::to_string(clock.nowSeconds());
    // Only the session id is cleared, the secret key stays. With no session-id header the
    // signature is back at index 2, and it is the MD5 of "old-key" and the time.
    EXPECT_EQ(FakeHttpLayer::lines(http->last().request)[2], "sign:" + engine::md5("old-key" + t));

    services->loginCallbacks.at(0)();
    EXPECT_TRUE(logged("HttpClient:loginCallback"));
    EXPECT_TRUE(logged("answered 401 to the request of serial 2; signing in again"));
    EXPECT_TRUE(logged("the request of serial 2 is dropped"));
    for (const auto& line : logLines)
        EXPECT_TRUE(line.find("old-session") == std::string::npos && line.find("old-key") == std::string::npos) << line;
}

TEST_F(TransportHttpClientTest, TheSessionNeverReachesTheLog) {
    global().SessionData.sessionid = "SID-1234567";
    global().SessionData.secretKey = "KEY-7654321";
    send(61);
    const auto headers = FakeHttpLayer::lines(http->last().request);
    http->answer(http->last().id, 500, "", "");
    ticks(21);
    services->pressRetry();
    ticks(2);
    http->answer(http->last().id, 200, "serial: 2\r\n", reply({message(62, "query_lottery_info_success_s2c")}));
    tick();
    send(61);
    // A post time of 0 lies far in the past, so this 401 takes the road that renews the session.
    userdata_util::save_str(setting_key::DEVICE_REQUEST_TIME, "0");
    http->answer(http->last().id, 401, "", "");
    // The third value is the signature without its five characters "sign:". The run before this
    // has passed through a 500, a time-out, a retry, an acknowledgement and a 401, so the log
    // lines of all these paths are searched.
    for (const std::string& secret : {std::string("SID-1234567"), std::string("KEY-7654321"), headers[3].substr(5)})
        EXPECT_TRUE(linesWith(secret).empty()) << secret;
}

}  // namespace
