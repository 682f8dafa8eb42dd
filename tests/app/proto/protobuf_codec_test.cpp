/*
 * Runs protocol-buffers replies, pack flag 98, through the codec and the dispatcher, using a
 * schema that is read from disk at run time. The fixture points the file lookup at the shipped
 * resources, registers a codec bound to its own parser, and collects names and messages from the
 * handlers. Some packets are written by hand and others come from the parser's own encoder, so
 * decoding is also checked against bytes the parser did not make. The last tests cover a missing
 * schema, the shared parser and a patched schema. The codec has to be registered while the search
 * paths already lead to the schema, because registration loads it.
 */
#include "app/proto/protobuf_codec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/proto/msg_dispatcher.h"
#include "app/proto/support/protobuf_wire.h"
#include "app/proto/tolvan_pb.h"

namespace {

using nlohmann::json;
using proto_test::deflatedRecord;
using proto_test::packet;
using proto_test::packetBytes;
using proto_test::record;
using proto_test::varintField;

// A dispatcher over a codec table that speaks flag 98 with the shipped schema; its handlers
// write the names they were called with into `delivered`.
class ProtobufCodecTest : public proto_test::ShippedSchemaTest {
protected:
    // The base SetUp comes first because it sets the resource root from which the schema is found.
    // The log is cleared last, so tests see only the lines they cause themselves.
    void SetUp() override {
        ShippedSchemaTest::SetUp();
        table.registerCodec(tolvan_pb::kPackFlagProtobuf, std::make_unique<tolvan_pb::tolvan_b_pb>(parser));
        ASSERT_TRUE(parser.isLoaded());
        logLines.clear();
    }

    void handle(const std::string& name) {
        dispatcher.register_msg_processor(name, [this, name](const json& msg) {
            delivered.push_back(name);
            seen.push_back(msg);
        });
    }
    // `value()` throws when the parser cannot encode the message, so a bad test message fails here
    // and not later in decoding.
    std::string pbRecord(const json& msg) { return record(parser.encode(msg).value()); }

    // Declared before `table` because the codec in the table works on this parser. Members are
    // destroyed in reverse order, so the parser outlives the codec.
    ProtoParser parser;
    tolvan_pb::CodecTable table = tolvan_pb::makeStandardCodecTable();
    // Built before SetUp registers the flag 98 codec, so the dispatcher has to see codecs added to
    // the table later.
    tolvan_pb::MsgDispatcher dispatcher{table};
    std::vector<std::string> delivered;
    std::vector<json> seen;
};

TEST_F(ProtobufCodecTest, AReplyOfTwoRecordsReachesTwoHandlersInOrder) {
    handle("user_request_info_s2c");
    handle("query_card_info_success_s2c");
    // In the first record msgid 0 is left out and the name is sent instead. Its body is field 1
    // with value 7, the bytes 08 07, which the schema reads as `sn`.
    dispatcher.process(
        packet(98, {
                       record(packetBytes(0, "user_request_info_s2c", varintField(1, 7))),
                       pbRecord({{"msgid", 41}, {"cardinfos", {{{"cardid", 3}, {"count", 2}, {"groupid", 1}}}}}),
                   }));

    EXPECT_EQ(delivered, (std::vector<std::string>{"user_request_info_s2c", "query_card_info_success_s2c"}));
    ASSERT_EQ(seen.size(), 2u);
    // Comparing the whole object also shows that no msgid is added when the packet did not carry
    // one.
    EXPECT_EQ(seen[0], (json{{"msgname", "user_request_info_s2c"}, {"sn", 7}}));
    EXPECT_EQ(seen[1]["cardinfos"], (json{{{"cardid", 3}, {"count", 2}, {"groupid", 1}}}));
    EXPECT_TRUE(logged("<=======================query_card_info_success_s2c"));
}

TEST_F(ProtobufCodecTest, ADeflatedRecordIsInflatedBeforeItsPacketIsRead) {
    handle("user_theme_spin_success_s2c");
    json symbols = json::array();
    // Fifteen entries make the body longer than the compression threshold, which the assertion
    // below confirms.
    for (int index = 1; index <= 15; ++index) symbols.push_back({{"index", index}, {"symbolid", 100 + index}});
    const json spin = {{"msgid", 35},
                       {"msgname", "user_theme_spin_success_s2c"},
                       {"symbols", symbols},
                       {"rewardinfo", {{"gold", "0x0000000000001388"}, {"gameid", 0}}}};
    const std::string body = parser.encode(spin).value();
    ASSERT_GT(body.size(), tolvan_pb::kCompressThreshold);

    dispatcher.process(packet(98, {deflatedRecord(body)}));

    ASSERT_EQ(seen.size(), 1u);
    // The whole message has to come back unchanged, including the explicit `gameid` 0 and `gold`
    // as hexadecimal text.
    EXPECT_EQ(seen[0], spin);
}

TEST_F(ProtobufCodecTest, AReplyWithAnUndecodableRecordDeliversNothing) {
    handle("user_request_info_s2c");
    handle("user_enter_lobby_success_s2c");
    const std::string ack = record(packetBytes(0, "user_request_info_s2c", varintField(1, 7)));
    // Each case pairs one bad record with the good `ack`, so an empty `delivered` shows that the
    // whole reply is decoded before the first handler runs. In the garbled body, 0A opens field 1
    // as length-delimited and 09 promises nine bytes, but only the seven of "garbled" follow. The
    // bytes 0B open groups that are never closed.
    struct Case {
        const char* what;
        std::string reply;
        const char* logPart;
    } cases[] = {
        {"a type the schema lacks", packet(98, {ack, record(packetBytes(0, "user_lucky_draw_s2c", ""))}),
         "no type for user_lucky_draw_s2c"},
        {"a garbled body", packet(98, {ack, record(packetBytes(29, "", std::string("\x0A\x09garbled", 9)))}),
         "body of user_enter_lobby_success_s2c does not parse"},
        {"bytes that are no Packet", packet(98, {record(std::string("\x0B\x0B\x0B", 3)), ack}), "are not a Packet"},
        {"a deflated record that does not inflate", packet(98, {ack, record("not zlib", 122)}), "does not inflate"},
    };
    for (const auto& c : cases) {
        delivered.clear();
        logLines.clear();
        dispatcher.process(c.reply);
        EXPECT_TRUE(delivered.empty()) << c.what;
        EXPECT_TRUE(logged(c.logPart)) << c.what;
        EXPECT_TRUE(logged("decode Error!!!!!")) << c.what;
    }
}

TEST_F(ProtobufCodecTest, ASchemaMissingFromTheSearchPathsLeavesFlag98Undecodable) {
    ProtoParser unloaded;
    // This table starts without the standard codecs and gets only the one whose schema path does
    // not exist. The codec is still registered, so the refusal below comes from the unloaded
    // parser and not from an unknown flag.
    tolvan_pb::CodecTable other;
    other.registerCodec(tolvan_pb::kPackFlagProtobuf,
                        std::make_unique<tolvan_pb::tolvan_b_pb>(unloaded, "res/lan/none.png"));
    EXPECT_TRUE(logged("schema res/lan/none.png is not in the search paths"));

    const std::string ack = record(packetBytes(0, "user_request_info_s2c", varintField(1, 7)));
    EXPECT_FALSE(tolvan_pb::decode(packet(98, {ack}), other));
    EXPECT_TRUE(logged("decode without a loaded schema"));
}

TEST_F(ProtobufCodecTest, RegisteringTheCodecLoadsTheSharedParser) {
    tolvan_pb::CodecTable startUp = tolvan_pb::makeStandardCodecTable();
    // No parser is passed in, so the codec uses the shared one. That object outlives this test and
    // stays loaded for later users in the same process.
    tolvan_pb::registerProtobufCodec(startUp);
    EXPECT_TRUE(ProtoParser::sharedProtoParser().isLoaded());
    // Both the id and the empty body are left out of the bytes, so a packet with nothing but a
    // name has to decode to a message with nothing but `msgname`.
    auto msgs = tolvan_pb::decode(packet(98, {record(packetBytes(0, "user_exit_s2c", ""))}), startUp);
    ASSERT_TRUE(msgs);
    EXPECT_EQ(*msgs, (std::vector<json>{{{"msgname", "user_exit_s2c"}}}));
}

// With the search paths of a start: an installed patch's schema comes before the package's.
TEST_F(ProtobufCodecTest, AnInstalledPatchsSchemaIsTheOneLoaded) {
    const std::filesystem::path writable = std::filesystem::path(testing::TempDir()) / "protobuf_codec_patch";
    // A patch left behind by an interrupted run would make the first check below find the new
    // message too early.
    std::filesystem::remove_all(writable);
    const std::string patches = (writable / "deploy/patches/").string();
    engine::FileUtils::instance().setSearchPaths(
        {patches + "res", patches + "src", patches + "src/app", "res", "src", "src/app", ""});
    const std::string lucky = record(packetBytes(0, "user_lucky_draw_s2c", varintField(1, 9)));
    // Each call makes a new parser and table, so the schema is looked up again and not taken from
    // an earlier load. The parser is declared first because the codec in the table uses it.
    auto decodesLucky = [&] {
        ProtoParser loaded;
        tolvan_pb::CodecTable startUp;
        startUp.registerCodec(tolvan_pb::kPackFlagProtobuf, std::make_unique<tolvan_pb::tolvan_b_pb>(loaded));
        EXPECT_TRUE(loaded.isLoaded());
        return tolvan_pb::decode(packet(98, {lucky}), startUp);
    };
    EXPECT_FALSE(decodesLucky()) << "the package's schema has no such message";

    // The patch is the shipped schema with one message added, so the types known before remain.
    std::ifstream shipped(schemaPath());
    std::string schema((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
    schema += "\nmessage user_lucky_draw_s2c {\n  optional int32 number = 1;\n}\n";
    std::filesystem::create_directories(writable / "deploy/patches/res/lan");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // next load reads it.
    std::ofstream(writable / "deploy/patches/res/lan/game.png") << schema;
    // The first load already resolved this path to the package's file. Purging makes the next
    // lookup search the paths again and find the patch.
    engine::FileUtils::instance().purgeCachedEntries();

    auto msgs = decodesLucky();
    ASSERT_TRUE(msgs);
    EXPECT_EQ(*msgs, (std::vector<json>{{{"msgname", "user_lucky_draw_s2c"}, {"number", 9}}}));
    std::filesystem::remove_all(writable);
}

}  // namespace
