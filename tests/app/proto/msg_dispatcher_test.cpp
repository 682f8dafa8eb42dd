/*
 * Feeds hand-built reply packets to a message dispatcher and checks which handlers run, in what
 * order and with what log lines. A test registers handlers by message name, builds a packet from a
 * flag byte and records, and calls process, which decodes the reply and looks up a handler by name
 * for the messages in it. Handlers append to `delivered` and log lines collect in `logLines`, so
 * tests that process several replies clear them where an earlier reply would blur the result.
 * GoogleTest builds a new fixture for each test, so registrations do not carry over.
 */
#include "app/proto/msg_dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/proto/support/proto_fixture.h"

namespace {

using nlohmann::json;
using proto_test::deflatedRecord;
using proto_test::packet;
using proto_test::record;

// A dispatcher whose handlers write the names they were called with into `delivered`.
class MsgDispatcherTest : public proto_test::LogCapture {
protected:
    // The name is captured by value because the lambda stays in the dispatcher after this call
    // returns. Capturing `this` works because the dispatcher is itself a member of the fixture.
    void handle(const std::string& name) {
        dispatcher.register_msg_processor(name, [this, name](const json&) { delivered.push_back(name); });
    }
    static std::string jsonRecord(const json& msg) { return record(msg.dump()); }

    tolvan_pb::MsgDispatcher dispatcher;
    std::vector<std::string> delivered;
};

TEST_F(MsgDispatcherTest, CallsTheHandlerOfEachMessageInRecordOrder) {
    handle("user_theme_spin_success_s2c");
    handle("user_request_info_s2c");
    json seen;
    dispatcher.register_msg_processor("query_card_info_success_s2c", [&](const json& msg) {
        delivered.push_back("query_card_info_success_s2c");
        seen = msg;
    });

    // Three ways to get a name: id 35 from a deflated body, id 41 given as text, and a message
    // without an id that brings its own msgname.
    dispatcher.process(packet(106, {
                                       deflatedRecord(R"({"msgid":35,"lines":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]})"),
                                       jsonRecord({{"msgid", "41"}, {"cards", {3, 9}}}),
                                       jsonRecord({{"msgname", "user_request_info_s2c"}, {"sn", 12}}),
                                   }));

    EXPECT_EQ(delivered, (std::vector<std::string>{"user_theme_spin_success_s2c", "query_card_info_success_s2c",
                                                   "user_request_info_s2c"}));
    EXPECT_EQ(seen["cards"], json({3, 9}));
    // The record carried only msgid "41", so this name was filled in from the id before the
    // handler saw the message.
    EXPECT_EQ(seen["msgname"], "query_card_info_success_s2c");
    EXPECT_TRUE(logged("<=======================user_theme_spin_success_s2c"));
}

TEST_F(MsgDispatcherTest, AMessageWithoutHandlerIsSkippedAndTheRestStillArrive) {
    handle("user_enter_lobby_success_s2c");
    handle("user_request_info_s2c");
    const std::string lobby = jsonRecord({{"msgid", 29}});
    const std::string ack = jsonRecord({{"msgname", "user_request_info_s2c"}, {"sn", 3}});
    // The undeliverable record stands first, in the middle and last, so stopping early at any
    // position would lose `lobby` or `ack`. The last two cases have no usable name at all: id 101
    // is not in the map, and a msgname of 7 is not text.
    struct Case {
        const char* what;
        std::string reply;
        const char* logPart;
    } cases[] = {
        {"first", packet(106, {jsonRecord({{"msgid", 2}}), lobby, ack}), "can not deal the msg:server_version_s2c"},
        {"middle", packet(106, {lobby, jsonRecord({{"msgid", 8}}), ack}), "can not deal the msg:user_auth_success_s2c"},
        {"last", packet(106, {lobby, ack, jsonRecord({{"msgid", 15}})}), "can not deal the msg:server_maintain_s2c"},
        {"nameless id 101", packet(106, {lobby, jsonRecord({{"msgid", 101}}), ack}), "msgid 101"},
        {"name not text", packet(106, {lobby, jsonRecord({{"msgname", 7}}), ack}), "no name"},
    };
    for (const auto& c : cases) {
        // One dispatcher serves all cases, so names left from the previous case would break the
        // exact comparison below.
        delivered.clear();
        logLines.clear();
        dispatcher.process(c.reply);
        EXPECT_EQ(delivered, (std::vector<std::string>{"user_enter_lobby_success_s2c", "user_request_info_s2c"}))
            << c.what;
        EXPECT_TRUE(logged(c.logPart)) << c.what;
    }
}

TEST_F(MsgDispatcherTest, AnUnreadableReplyDeliversNothing) {
    handle("user_enter_lobby_success_s2c");
    const std::string lobby = jsonRecord({{"msgid", 29}});
    // A good first record does not save a reply whose second record is garbled. A packet of the
    // flag alone decodes to an empty list, yet the dispatcher reports it like a failure. "A" is
    // byte 65, a flag without a codec.
    for (const std::string& reply : {packet(106, {lobby, record("{garbled")}), packet(106, {}), std::string("A")}) {
        logLines.clear();
        dispatcher.process(reply);
        EXPECT_TRUE(delivered.empty());
        EXPECT_TRUE(logged("decode Error!!!!!"));
    }
}

TEST_F(MsgDispatcherTest, ASecondRegistrationReplacesTheFirst) {
    handle("user_login_success_s2c");
    dispatcher.register_msg_processor("user_login_success_s2c", [&](const json&) { delivered.push_back("second"); });
    EXPECT_TRUE(logged("this message has been registered!!!!"));
    dispatcher.process(packet(106, {jsonRecord({{"msgid", 5}})}));
    EXPECT_EQ(delivered, std::vector<std::string>{"second"});

    // An empty function leaves the name without a handler.
    dispatcher.register_msg_processor("user_login_success_s2c", nullptr);
    // Drops "second" from the earlier reply, so an empty list proves that the old handler is gone.
    delivered.clear();
    dispatcher.process(packet(106, {jsonRecord({{"msgid", 5}})}));
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(logged("can not deal the msg:user_login_success_s2c"));
}

TEST_F(MsgDispatcherTest, HandlersMayChangeTheTableWhileAReplyIsDelivered) {
    // The first handler replaces itself (it must survive its own replacement) and registers the
    // handler of a later message of the same reply.
    dispatcher.register_msg_processor("user_login_success_s2c", [this](const json&) {
        std::string padding(256, 'p');  // a capture large enough to live on the heap
        dispatcher.register_msg_processor("user_login_success_s2c",
                                          [this, padding](const json&) { delivered.push_back("replacement"); });
        // Runs after the table entry for this very handler was replaced, and still reads the
        // captured `this`. It works only if the dispatcher keeps the running function alive until
        // it returns.
        delivered.push_back("original");
        handle("user_enter_lobby_success_s2c");
    });
    const std::string login = jsonRecord({{"msgid", 5}});
    // The handler is looked up when each message's turn comes, not once per reply: id 29 finds the
    // handler registered during the first record, and the second login finds the replacement.
    dispatcher.process(packet(106, {login, jsonRecord({{"msgid", 29}}), login}));
    EXPECT_EQ(delivered, (std::vector<std::string>{"original", "user_enter_lobby_success_s2c", "replacement"}));
}

TEST_F(MsgDispatcherTest, TheLogShowsNamesNeverSessionSecrets) {
    handle("user_login_success_s2c");
    // Two log paths are covered: id 5 has a handler and is logged by name, while id 101 has no
    // name and is reported by its id.
    dispatcher.process(packet(106, {jsonRecord({{"msgid", 5},
                                                {"sessionid", "SID-1234567"},
                                                {"secretKey", "KEY-89abcdef"},
                                                {"loginTime", "1700000000"},
                                                {"token", "TOK-555"}}),
                                    jsonRecord({{"msgid", 101}, {"secretKey", "KEY-89abcdef"}})}));
    EXPECT_EQ(delivered, std::vector<std::string>{"user_login_success_s2c"});
    // Without this check the loop below would pass on an empty log and prove nothing.
    ASSERT_FALSE(logLines.empty());
    for (const auto& line : logLines)
        for (const char* secret : {"SID-1234567", "KEY-89abcdef", "TOK-555"})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

TEST_F(MsgDispatcherTest, DeliversMessagePackReplies) {
    handle("play_lottery_success_s2c");
    // to_msgpack returns a vector of bytes, which is copied into a string because `record` takes
    // text. Flag 109 then selects the MessagePack reader, and id 66 supplies the name.
    const auto body = json::to_msgpack(json{{"msgid", 66}, {"number", 7}});
    dispatcher.process(packet(109, {record(std::string(body.begin(), body.end()))}));
    EXPECT_EQ(delivered, std::vector<std::string>{"play_lottery_success_s2c"});
}

}  // namespace
