/*
 * Tests ProtoParser in both directions, from JSON record to packet bytes and back, against the
 * shipped schema. The fixture loads that schema into a new parser for each test. Accepted messages
 * are compared after a round trip or decoded from bytes assembled with the wire helpers. Refused
 * input is listed in tables of cases, each with a fragment that has to appear in the captured log.
 */
#include "app/proto/ProtoParser.h"

#include <google/protobuf/stubs/logging.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/proto/support/protobuf_wire.h"
#include "app/proto/tolvan_id_name_map.h"

namespace {

using nlohmann::json;
using proto_test::bytesField;
using proto_test::packetBytes;
using proto_test::varintField;

// googletest builds a new fixture object for each test, so a schema loaded into `parser` by one
// test does not reach another.
class ProtoParserTest : public proto_test::ShippedSchemaTest {
protected:
    void SetUp() override {
        ShippedSchemaTest::SetUp();
        ASSERT_TRUE(parser.load(schemaPath()));
        // Loading may log lines of its own; they are dropped so that logged() sees only what the
        // test causes.
        logLines.clear();
    }

    // A failure in either direction gives a null JSON value, which equals no real message, so the
    // caller's comparison fails instead of the test crashing.
    json roundTrip(const json& msg) {
        auto bin = parser.encode(msg);
        if (!bin) return json();
        return parser.decode(bin->data(), bin->size()).value_or(json());
    }

    // A schema file of its own in the test's temporary folder.
    std::string writeSchema(const std::string& name, const std::string& text) {
        const auto dir = std::filesystem::path(testing::TempDir()) / "proto_parser_test";
        std::filesystem::create_directories(dir);
        const auto path = dir / name;
        // The stream is a temporary and closes at the end of this statement, so the text is
        // written out before the path is handed to load.
        std::ofstream(path) << text;
        return path.string();
    }

    ProtoParser parser;
};

TEST_F(ProtoParserTest, EveryMessageTheClientSendsOrHandlesHasAType) {
    std::vector<std::string> names;
    // The id map supplies most names; the ten below are added by hand and counted separately at
    // the end.
    for (const auto& [id, name] : tolvan_pb::tolvan_id_name_map()) names.push_back(name);
    for (const char* name :
         {"user_request_info_s2c", "user_exit_s2c", "query_tournament_info_c2s", "query_tournament_info_success_s2c",
          "query_tournament_info_failed_s2c", "query_tournament_prize_info_c2s",
          "query_tournament_prize_info_success_s2c", "query_tournament_prize_info_failed_s2c",
          "notify_tournament_info_s2c", "notify_tournament_prize_info_s2c"})
        names.push_back(name);
    for (const auto& name : names) {
        EXPECT_TRUE(parser.typeNameOf(name)) << "no type for " << name;
        // A record with nothing but a name has to come back unchanged, so decoding may not add an
        // id or fill unset fields with defaults.
        const json bare = {{"msgname", name}};
        EXPECT_EQ(roundTrip(bare), bare) << name;
    }
    // Pins the size of the id map at 91, so adding or dropping an entry there means changing this
    // number too.
    EXPECT_EQ(names.size(), 91u + 10u);
}

TEST_F(ProtoParserTest, ASpinResultKeepsItsShapeZerosAndAmountTexts) {
    // The zeros in symbolid, gameid and spin have to survive, although a field set to zero is
    // easily lost as unset. Amounts stay hexadecimal text at full width: 0x00000000000003E8 is
    // 1000, and 0x0000000100000000 is 4294967296, one more than 32 bits can hold.
    const json spin = {
        {"msgid", 35},
        {"msgname", "user_theme_spin_success_s2c"},
        {"symbols", {{{"index", 1}, {"symbolid", 103}}, {{"index", 2}, {"symbolid", 0}}}},
        {"lineinfos", {{{"lineid", "noneline"}, {"flag", 1}, {"indexs", {1, 7, 13}}}}},
        {"rewardinfo",
         {{"exp", "0x0000000100000000"},
          {"gold", "0x00000000000003E8"},
          {"cardids", {12, 40}},
          {"gameid", 0},
          {"spin", 0}}},
        {"replaces", json::array()},
    };
    json expected = spin;
    expected.erase("replaces");  // an empty list travels as no list
    EXPECT_EQ(roundTrip(spin), expected);
}

TEST_F(ProtoParserTest, ValuesTheServerSendsAsNumberOrTextComeBackAsSent) {
    // The same field carries numbers in some entries and text in others. "123456" has to stay text
    // even though it reads as a number.
    const json conflict = {
        {"msgid", 23},
        {"msgname", "platform_bind_conflict_s2c"},
        {"conflictinfo",
         {{{"key", 3001}, {"value", 27}},
          {{"key", 4001}, {"value", "123456"}},
          {{"key", 3002}, {"value", 1766736000}}}},
    };
    EXPECT_EQ(roundTrip(conflict), conflict);
    // The collect_time of 4102444800 is above 2147483647, the largest signed 32-bit value, so it
    // would come back negative if it were squeezed into one.
    const json lobby = {{"msgid", 29},
                        {"msgname", "user_enter_lobby_success_s2c"},
                        {"roleinfo",
                         {{"lv", 1},
                          {"vip", 1},
                          {"vipexp", 0},
                          {"exp", "0x0000000000000000"},
                          {"gold", "0x00000000000F4240"},
                          {"collect_time", 4102444800},
                          {"themeids", {1001, 1002}}}}};
    EXPECT_EQ(roundTrip(lobby), lobby);
}

TEST_F(ProtoParserTest, TheNameComesFromTheIdMapWhenTheRecordOrPacketLacksOne) {
    // The id is given as text and without a name. It has to come back as the number 29, with the
    // name found through the map.
    const json byId = {{"msgid", "29"}, {"roleinfo", {{"lv", 3}}}};
    auto bin = parser.encode(byId);
    ASSERT_TRUE(bin);
    const json expected = {{"msgid", 29}, {"msgname", "user_enter_lobby_success_s2c"}, {"roleinfo", {{"lv", 3}}}};
    EXPECT_EQ(parser.decode(bin->data(), bin->size()), expected);

    // Bytes written by hand: msgid 35 and no name; the body's field 3 (rewardinfo) holds spin = 4.
    const std::string handMade = packetBytes(35, "", bytesField(3, varintField(5, 4)));
    // Only spin was in the bytes, so the other fields of rewardinfo stay absent instead of
    // appearing as zeros.
    EXPECT_EQ(parser.decode(handMade.data(), handMade.size()),
              (json{{"msgid", 35}, {"msgname", "user_theme_spin_success_s2c"}, {"rewardinfo", {{"spin", 4}}}}));

    // A name in the Packet is taken as it stands, with or without an id.
    const std::string ack = packetBytes(0, "user_request_info_s2c", varintField(1, 12));
    // An id of 0 in the packet means none, so the record has no msgid at all.
    EXPECT_EQ(parser.decode(ack.data(), ack.size()), (json{{"msgname", "user_request_info_s2c"}, {"sn", 12}}));
}

TEST_F(ProtoParserTest, UndecodableBytesAreLoggedAndAnsweredAbsent) {
    // The first case is a field tag with wire type 7, which protobuf does not have. In the cut
    // body, 0x0A opens field 1 and announces 5 bytes, but one follows. In the bad name, 0xC3 needs
    // a continuation byte and 0x28 is not one. Empty input is a valid packet with all defaults, so
    // it fails later, for want of a name.
    struct Case {
        const char* what;
        std::string bin;
        const char* logPart;
    } cases[] = {
        {"not a Packet", std::string("\xFF\xFF\xFF\xFF\x0F", 5), "are not a Packet"},
        {"a body cut short", packetBytes(0, "user_request_info_s2c", std::string("\x0A\x05\x01", 3)),
         "body of user_request_info_s2c does not parse"},
        {"a name the schema lacks", packetBytes(0, "user_lucky_draw_s2c", ""), "no type for user_lucky_draw_s2c"},
        {"an id the map lacks and no name", packetBytes(101, "", ""), "names no message (msgid 101)"},
        {"a name that is not UTF-8", packetBytes(0, "user_exit_s2c\xC3\x28", ""), "are not a Packet"},
        {"nothing at all", "", "names no message (msgid 0)"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, since two cases expect the same fragment and an old line would
        // satisfy the second.
        logLines.clear();
        EXPECT_FALSE(parser.decode(c.bin.data(), c.bin.size())) << c.what;
        EXPECT_TRUE(logged(c.logPart)) << c.what;
    }
}

TEST_F(ProtoParserTest, ARecordThatDoesNotFitItsTypeIsRefusedWithoutLoggingItsValues) {
    // For a bad field the expected fragment is the field's name: the log has to say where the
    // record is wrong without quoting what was in it. The last case shows that a malformed id is
    // refused even when the name is valid.
    struct Case {
        const char* what;
        json msg;
        const char* logPart;
    } cases[] = {
        {"text where a number goes", {{"msgname", "user_enter_theme_c2s"}, {"themeid", "s3cr3t-token"}}, "themeid"},
        {"a number where text goes", {{"msgname", "platform_bind_c2s"}, {"token", 918273645}}, "token"},
        {"a field the type lacks", {{"msgname", "user_enter_lobby_c2s"}, {"password", "x"}}, "password"},
        {"a name the schema lacks", {{"msgname", "user_lucky_draw_c2s"}}, "no type for user_lucky_draw_c2s"},
        {"no name and no known id", {{"msgid", 101}}, "has no name (msgid 101)"},
        {"an id that is no number", {{"msgid", "3x"}, {"msgname", "user_login_c2s"}}, "msgid is not a 32-bit number"},
    };
    for (const auto& c : cases) {
        logLines.clear();
        EXPECT_FALSE(parser.encode(c.msg)) << c.what;
        EXPECT_TRUE(logged(c.logPart)) << c.what;
        // Looks through every captured line, not just the one that matched, for the two planted
        // values.
        for (const auto& line : logLines) {
            EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
            EXPECT_EQ(line.find("918273645"), std::string::npos) << line;
        }
    }
}

TEST_F(ProtoParserTest, ARefusedSchemaKeepsTheOneLoadedBefore) {
    // The cases fail at successive stages: reading the file, parsing, building and checking the
    // envelope. "syntax.proto:3:" points at the third line of that text, where the field number is
    // missing. In the last case Packet exists, but its msgid is a string.
    struct Case {
        const char* what;
        std::string path;
        const char* logPart;
    } cases[] = {
        {"missing", std::string(testing::TempDir()) + "/proto_parser_test_none.proto", "no schema text"},
        {"a syntax error",
         writeSchema("syntax.proto", "syntax = \"proto3\";\nmessage Packet {\n  int32 msgid = ;\n}\n"),
         "syntax.proto:3:"},
        {"an unknown import", writeSchema("import.proto", "syntax = \"proto3\";\nimport \"other.proto\";\n"),
         "does not build"},
        {"no envelope", writeSchema("noenvelope.proto", "syntax = \"proto3\";\nmessage user_exit_s2c {}\n"),
         "lacks the envelope"},
        {"a wrong envelope",
         writeSchema(
             "badenvelope.proto",
             "syntax = \"proto3\";\nmessage Packet { string msgid = 1; string msgname = 2; bytes body = 3; }\n"),
         "lacks the envelope"},
    };
    for (const auto& c : cases) {
        logLines.clear();
        EXPECT_FALSE(parser.load(c.path)) << c.what;
        EXPECT_TRUE(logged(c.logPart)) << c.what;
        // Uses the parser that SetUp loaded. A name from the shipped schema still has to resolve
        // after each refusal, so load may replace the old schema only once the new one has passed
        // every check.
        EXPECT_TRUE(parser.typeNameOf("user_theme_spin_success_s2c")) << c.what;
    }
}

TEST_F(ProtoParserTest, WithoutASchemaNothingEncodesOrDecodes) {
    ProtoParser empty;
    // The same bytes decode in an earlier test with the schema loaded, so the missing schema is
    // the only reason for the refusal here.
    const std::string ack = packetBytes(0, "user_request_info_s2c", varintField(1, 12));
    EXPECT_FALSE(empty.decode(ack.data(), ack.size()));
    EXPECT_FALSE(empty.encode(json{{"msgname", "user_exit_s2c"}}));
    EXPECT_TRUE(logged("decode without a loaded schema"));
}

TEST_F(ProtoParserTest, TheLibrarysOwnDiagnosticsGoToOurLog) {
    // Written through protobuf's own logging macro, so the line reaches logLines only if the
    // library's log handler passes its messages on to the client's log.
    GOOGLE_LOG(WARNING) << "a diagnostic of the library";
    EXPECT_TRUE(logged("a diagnostic of the library"));
}

}  // namespace
