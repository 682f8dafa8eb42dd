/*
 * Pins down the wire format of requests and replies: a pack flag byte, then records of a two-byte
 * length, a zip flag and a body. Encoding turns a message into body bytes with the codec of the
 * flag, deflates long bodies and adds the header; decoding walks the records, inflates where
 * flagged, parses each body and fills in names from ids. Failures on either side come back as an
 * empty optional with a log line that must not show the body. Expected bytes are written by hand
 * or made with zlib directly, so an error shared by encoder and decoder would still show.
 */
#include "app/proto/tolvan_pb.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "app/proto/support/proto_fixture.h"

namespace {

using nlohmann::json;
using proto_test::bytes;
using proto_test::deflatedRecord;
using proto_test::packet;
using proto_test::record;

class TolvanPbTest : public proto_test::LogCapture {};

// A spin request whose JSON text is exactly `size` bytes long.
json requestOfJsonSize(std::size_t size) {
    // With an empty pad the text is 53 bytes, and each 'x' adds exactly one because it needs no
    // escape; for 64 bytes the pad gets 11. `size` must not be below 53, or the unsigned
    // subtraction wraps.
    json msg = {{"msgid", 34}, {"msgname", "user_theme_spin_c2s"}, {"pad", ""}};
    const std::size_t bare = msg.dump().size();
    msg["pad"] = std::string(size - bare, 'x');
    return msg;
}

TEST(Uint16Test, WritesHighByteFirstAndRefusesWhatDoesNotFit) {
    struct Case {
        std::size_t number;
        std::string expected;
    } cases[] = {
        {0, bytes({0x00, 0x00})},      {255, bytes({0x00, 0xFF})},   {256, bytes({0x01, 0x00})},
        {0x1234, bytes({0x12, 0x34})}, {65535, bytes({0xFF, 0xFF})},
    };
    for (const auto& c : cases) {
        auto written = tolvan_pb::encode_uint16(c.number);
        ASSERT_TRUE(written) << c.number;
        EXPECT_EQ(*written, c.expected) << c.number;
        // The extra text shows that exactly two bytes are consumed and the remainder is handed
        // back untouched.
        const std::string input = *written + "rest";
        auto read = tolvan_pb::decode_uint16(input);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->first, c.number);
        EXPECT_EQ(read->second, "rest");
    }
    // 65536 is the first number that needs a third byte, next to 65535 in the table above.
    EXPECT_FALSE(tolvan_pb::encode_uint16(65536));
    EXPECT_FALSE(tolvan_pb::encode_uint16(70000));  // would have wrapped to 4464
    EXPECT_FALSE(tolvan_pb::decode_uint16(bytes({0x01})));
}

TEST_F(TolvanPbTest, FramesASmallRequestByteForByte) {
    const json msg = {{"msgid", 28}, {"msgname", "user_enter_lobby_c2s"}};
    // The JSON library writes object keys in sorted order, so the text is predictable. It is 45
    // bytes long, which makes the header 6A 00 2D 00.
    const std::string body = R"({"msgid":28,"msgname":"user_enter_lobby_c2s"})";
    auto framed = tolvan_pb::encode(msg, 106);
    ASSERT_TRUE(framed);
    EXPECT_EQ(*framed, bytes({0x6A, 0x00, static_cast<int>(body.size()), 0x00}) + body);
}

TEST_F(TolvanPbTest, DeflatesOnlyBodiesLongerThan64Bytes) {
    auto plain = tolvan_pb::encode(requestOfJsonSize(64), 106);
    ASSERT_TRUE(plain);
    // One flag byte, three header bytes and the body as it is: 64 is still within the limit for
    // plain bodies.
    EXPECT_EQ(plain->size(), 1u + 3u + 64u);
    EXPECT_EQ(plain->substr(0, 4), bytes({0x6A, 0x00, 64, 0x00}));
    EXPECT_EQ(plain->substr(4), requestOfJsonSize(64).dump());

    const std::string longBody = requestOfJsonSize(65).dump();
    auto deflated = tolvan_pb::encode(requestOfJsonSize(65), 106);
    ASSERT_TRUE(deflated);
    // The length in the header is that of the deflated body, not of the JSON text, so it is taken
    // from the packet after removing flag and header.
    const std::size_t stored = deflated->size() - 4;
    EXPECT_EQ(deflated->substr(0, 4),
              bytes({0x6A, static_cast<int>(stored >> 8), static_cast<int>(stored & 0xFF), 122}));
    EXPECT_EQ(static_cast<unsigned char>((*deflated)[4]), 0x78);  // a zlib stream header
    // Inflated with zlib itself, so the check does not depend on the inflate function of the
    // tested code.
    EXPECT_EQ(proto_test::inflateWithZlib(deflated->substr(4), longBody.size()), longBody);
}

TEST_F(TolvanPbTest, RefusesARequestWhoseBodyDoesNotFit16Bits) {
    // Random letters and digits barely compress, so the deflated body stays above 65535 bytes.
    std::mt19937 random(7);
    // With 62 symbols a character carries just under 6 bits, so 120000 of them cannot shrink much
    // below 89000 bytes. The fixed seed gives the same text on each run.
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string noise;
    for (int i = 0; i < 120000; ++i) noise += alphabet[random() % alphabet.size()];
    const json msg = {{"msgid", 58}, {"msgname", "play_store_buy_c2s"}, {"receipt", noise}};

    EXPECT_FALSE(tolvan_pb::encode(msg, 106));
    EXPECT_TRUE(logged("play_store_buy_c2s refused"));
    // The refusal has to name the message without quoting it; the first 16 characters of the
    // receipt are enough to detect a leak.
    for (const auto& line : logLines) EXPECT_EQ(line.find(noise.substr(0, 16)), std::string::npos);
}

TEST_F(TolvanPbTest, RefusesAPackFlagWithoutCodec) {
    const json msg = {{"msgid", 4}, {"msgname", "user_login_c2s"}};
    EXPECT_FALSE(tolvan_pb::encode(msg, 98));  // no protocol-buffers codec registered
    EXPECT_FALSE(tolvan_pb::encode(msg, 65));
    EXPECT_TRUE(logged("Error PackFlag 65"));
}

TEST_F(TolvanPbTest, EncodesMessagePackRequests) {
    const json msg = {{"msgid", 4}, {"msgname", "user_login_c2s"}};
    auto framed = tolvan_pb::encode(msg, 109);
    ASSERT_TRUE(framed);
    const auto body = json::to_msgpack(msg);
    // Only the body format and the flag differ from a JSON request; length and zip flag are
    // written the same way.
    EXPECT_EQ(*framed,
              bytes({0x6D, 0x00, static_cast<int>(body.size()), 0x00}) + std::string(body.begin(), body.end()));
}

TEST_F(TolvanPbTest, DecodesEveryRecordOfAReplyInOrder) {
    // The empty name is replaced through id 35, while the second record has no id and keeps its
    // own name. The `win` value stays text and is not turned into a number.
    const std::string first = R"({"msgid":35,"msgname":"","win":"0x0000000000000064"})";
    const std::string second = R"({"msgname":"user_request_info_s2c","sn":7})";
    auto msgs = tolvan_pb::decode(packet(106, {deflatedRecord(first), record(second)}));
    ASSERT_TRUE(msgs);
    ASSERT_EQ(msgs->size(), 2u);
    EXPECT_EQ((*msgs)[0]["msgname"], "user_theme_spin_success_s2c");
    EXPECT_EQ((*msgs)[0]["win"], "0x0000000000000064");
    EXPECT_EQ((*msgs)[1]["msgname"], "user_request_info_s2c");
    EXPECT_EQ((*msgs)[1]["sn"], 7);
}

TEST_F(TolvanPbTest, ReadsAnyZipFlagOtherThan122AsPlain) {
    const std::string body = R"({"msgid":29})";
    // 121 and 123 are the direct neighbours of the one value that means deflated, and 255 is the
    // top of the byte range.
    for (int zipFlag : {0, 1, 121, 123, 255}) {
        auto msgs = tolvan_pb::decode(packet(106, {record(body, zipFlag)}));
        ASSERT_TRUE(msgs) << zipFlag;
        ASSERT_EQ(msgs->size(), 1u);
        EXPECT_EQ((*msgs)[0]["msgname"], "user_enter_lobby_success_s2c") << zipFlag;
    }
}

TEST_F(TolvanPbTest, PacketOfTheFlagAloneHoldsNoMessages) {
    auto msgs = tolvan_pb::decode(bytes({106}));
    // An empty list and a failure are different results here: the optional holds a value, and the
    // vector in it is empty.
    ASSERT_TRUE(msgs);
    EXPECT_TRUE(msgs->empty());
}

TEST_F(TolvanPbTest, RejectsUnreadableRepliesWithALogLine) {
    const std::string good = record(R"({"msgid":29})");
    const std::string zipped = deflatedRecord(R"({"msgid":29,"coins":"0x0000000000001000"})");
    // The cases follow the order of reading: flag, header, body length, inflate, parse. The good
    // record's body is 12 bytes, so cutting one leaves 11 behind a length of 12. The truncated
    // zlib stream has a correct length for its 8 bytes, so framing accepts it and only inflating
    // can fail.
    struct Case {
        const char* what;
        std::string packet;
        const char* logPart;
    } cases[] = {
        {"empty reply", "", "Error PackFlag"},
        {"unknown pack flag", packet('A', {good}), "Error PackFlag 65"},
        {"one header byte", packet(106, {good}) + bytes({0x00}), "header cut short"},
        {"two header bytes", packet(106, {bytes({0x00, 0x05})}), "header cut short"},
        {"body shorter than its length", packet(106, {good.substr(0, good.size() - 1)}), "cut short at"},
        {"deflated body cut short", packet(106, {zipped.substr(0, zipped.size() - 3)}), "cut short at"},
        {"truncated zlib stream",
         packet(106, {record(proto_test::deflateWithZlib(R"({"msgid":29})").substr(0, 8), 122)}), "does not inflate"},
        {"zip flag on a plain body", packet(106, {record(R"({"msgid":29})", 122)}), "does not inflate"},
        {"garbled JSON", packet(106, {good, record(R"({"msgid":29,)")}), "does not parse"},
        {"JSON that is not an object", packet(106, {record("[1,2,3]")}), "does not parse"},
        {"trailing text after the object", packet(106, {record(R"({"msgid":29} x)")}), "does not parse"},
    };
    for (const auto& c : cases) {
        // Several cases expect the same words, so a line left from the case before could hide a
        // missing one.
        logLines.clear();
        EXPECT_FALSE(tolvan_pb::decode(c.packet)) << c.what;
        EXPECT_TRUE(logged(c.logPart)) << c.what;
    }
}

TEST_F(TolvanPbTest, FailureLinesNeverShowTheBody) {
    // The trailing comma without a closing brace makes the parse fail after the secret values were
    // read, which is when an error text could quote them.
    const std::string login =
        R"({"msgid":5,"sessionid":"SID-1234567","secretKey":"KEY-89abcdef","token":"TOK-555",)";  // cut short
    EXPECT_FALSE(tolvan_pb::decode(packet(106, {record(login)})));
    ASSERT_FALSE(logLines.empty());
    for (const auto& line : logLines)
        for (const char* secret : {"SID-1234567", "KEY-89abcdef", "TOK-555"})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

TEST_F(TolvanPbTest, InflateIsCappedPerReply) {
    const std::string atLimit(1024, 'a');
    auto deflated = tolvan_pb::compress(atLimit);
    ASSERT_TRUE(deflated);
    // The limit is inclusive: 1024 bytes pass at 1024 and fail at 1023.
    EXPECT_EQ(tolvan_pb::uncompress(*deflated, 1024), atLimit);
    EXPECT_FALSE(tolvan_pb::uncompress(*deflated, 1023));
    EXPECT_TRUE(logged("exceeds the limit of 1023 bytes"));

    // A few kilobytes on the wire that would inflate past 4 MiB make the whole reply undecodable.
    std::string bomb = R"({"msgid":35,"pad":")" + std::string(tolvan_pb::kMaxInflatedReply, ' ') + R"("})";
    const std::string bombRecord = deflatedRecord(bomb);
    // `record` keeps only 16 bits of the length. A longer record would be refused for its framing,
    // and the inflate limit would not be tested.
    ASSERT_LT(bombRecord.size(), 65535u);
    logLines.clear();
    EXPECT_FALSE(tolvan_pb::decode(packet(106, {bombRecord})));
    EXPECT_TRUE(logged("exceeds the limit"));

    // The cap counts all records of a reply together.
    const std::string half = R"({"msgid":35,"pad":")" + std::string(tolvan_pb::kMaxInflatedReply / 2, ' ') + R"("})";
    // One half is a little over 2 MiB and is accepted alone, so the refusal below comes from the
    // sum of both records. It also shows that an earlier reply does not use up the budget of the
    // next.
    EXPECT_TRUE(tolvan_pb::decode(packet(106, {deflatedRecord(half)})));
    EXPECT_FALSE(tolvan_pb::decode(packet(106, {deflatedRecord(half), deflatedRecord(half)})));
}

TEST_F(TolvanPbTest, CompressRoundTripsThroughAFinishedZlibStream) {
    const std::string text = R"({"msgid":34,"msgname":"user_theme_spin_c2s","bet":"0x0000000000000064"})";
    auto deflated = tolvan_pb::compress(text);
    ASSERT_TRUE(deflated);
    EXPECT_EQ(proto_test::inflateWithZlib(*deflated, text.size()), text);
    EXPECT_EQ(tolvan_pb::uncompress(*deflated), text);
    // A flipped checksum byte is refused, not handed on.
    std::string flipped = *deflated;
    // A zlib stream ends with its checksum, so the data before it still inflates correctly and
    // only the final comparison can fail.
    flipped.back() = static_cast<char>(flipped.back() ^ 0x01);
    EXPECT_FALSE(tolvan_pb::uncompress(flipped));
}

TEST_F(TolvanPbTest, DecodesMessagePackReplies) {
    const json reply = {{"msgid", 51}, {"award", "0x00000000000003E8"}, {"picks", {1, 4, 2}}};
    const auto body = json::to_msgpack(reply);
    const std::string bodyText(body.begin(), body.end());
    // The same bytes go in plain and deflated, so both records have to give the same message.
    auto msgs = tolvan_pb::decode(packet(109, {record(bodyText), deflatedRecord(bodyText)}));
    ASSERT_TRUE(msgs);
    ASSERT_EQ(msgs->size(), 2u);
    for (const auto& msg : *msgs) {
        EXPECT_EQ(msg["msgname"], "play_mini_game_success_s2c");
        EXPECT_EQ(msg["award"], "0x00000000000003E8");
        EXPECT_EQ(msg["picks"], json({1, 4, 2}));
    }
}

TEST_F(TolvanPbTest, RejectsUnreadableMessagePack) {
    // Kept valid as the base for the cut and extended cases, and decoded unchanged at the end to
    // show that those two fail because of their edits.
    const auto good = json::to_msgpack(json{{"msgid", 65}, {"reasonid", 3}});
    const std::string goodText(good.begin(), good.end());
    // Three million nested one-element arrays would recurse the reader off the stack.
    const std::string deep = bytes({0x81, 0xA1, 'x'}) + std::string(3000000, static_cast<char>(0x91)) + bytes({0xC0});
    // 0x81 opens a map with one pair and 0xA1 a one-character key. The huge array announces
    // 4294967295 elements but has none, so space must not be reserved on the strength of that
    // count. In the last case 0xE7 starts a three-byte UTF-8 character, but '_' cannot continue
    // it.
    struct Case {
        const char* what;
        std::string body;
    } cases[] = {
        {"cut short", goodText.substr(0, goodText.size() - 1)},
        {"trailing byte", goodText + bytes({0xC0})},
        {"not a map", bytes({0x93, 0x01, 0x02, 0x03})},
        {"map with a number key", bytes({0x81, 0x01, 0x02})},
        {"huge claimed array", bytes({0x81, 0xA1, 'x', 0xDD, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"nested too deep", deep},
        // Found by the fuzz target: a string that is not UTF-8 used to pass and throw when written out.
        {"text not UTF-8", bytes({0x82, 0xA5, 'm', 's', 'g', 'i', 'd', 0x05, 0xA3, 'p', 0xE7, '_', 0x01})},
    };
    for (const auto& c : cases) {
        logLines.clear();
        // The nested body is too long for a 16-bit length and has to be deflated. Its 3000004
        // bytes stay under the 4 MiB cap, so the refusal comes from the parser and not from the
        // inflate limit.
        EXPECT_FALSE(tolvan_pb::decode(packet(109, {c.body.size() > 65535 ? deflatedRecord(c.body) : record(c.body)})))
            << c.what;
        EXPECT_TRUE(logged("does not parse")) << c.what;
    }
    auto msgs = tolvan_pb::decode(packet(109, {record(goodText)}));
    ASSERT_TRUE(msgs);
    EXPECT_EQ((*msgs)[0]["msgname"], "play_lottery_failed_s2c");
}

TEST_F(TolvanPbTest, AnotherCodecIsAddedByRegisteringItsFlag) {
    // Stands in for the protocol-buffers codec: the body is the message name, prefixed.
    class NameOnlyCodec : public tolvan_pb::BodyCodec {
    public:
        // The counter belongs to the test and is held by reference, because the codec itself is
        // moved into the table and the test keeps no pointer to it. It must outlive the codec's
        // use of it.
        explicit NameOnlyCodec(int& inits) : inits_(inits) {}
        void init() override { ++inits_; }
        std::optional<std::string> encode(const json& msg) const override {
            return "pb:" + msg["msgname"].get<std::string>();
        }
        std::optional<json> decode(std::string_view bin) const override {
            // A body without the prefix counts as unreadable, which a codec reports with an empty
            // optional.
            if (bin.substr(0, 3) != "pb:") return std::nullopt;
            return json{{"msgname", std::string(bin.substr(3))}};
        }

    private:
        int& inits_;
    };
    tolvan_pb::CodecTable table = tolvan_pb::makeStandardCodecTable();
    int inits = 0;
    table.registerCodec(tolvan_pb::kPackFlagProtobuf, std::make_unique<NameOnlyCodec>(inits));
    // Registering runs init exactly once, so a codec is ready before its first message and callers
    // do not start it themselves.
    EXPECT_EQ(inits, 1);

    auto framed = tolvan_pb::encode(json{{"msgid", 4}, {"msgname", "user_login_c2s"}}, 98, table);
    ASSERT_TRUE(framed);
    // The codec supplies only the body. The framing adds flag 98 and the length 17, three for the
    // prefix and 14 for the name, and the body is short enough to stay plain.
    EXPECT_EQ(*framed, bytes({98, 0x00, 17, 0x00}) + "pb:user_login_c2s");
    auto msgs = tolvan_pb::decode(packet(98, {record("pb:heart_beat_s2c")}), table);
    ASSERT_TRUE(msgs);
    // The decoded message has no msgid, so the name given by the codec is kept.
    EXPECT_EQ((*msgs)[0]["msgname"], "heart_beat_s2c");
    EXPECT_TRUE(tolvan_pb::decode(packet(106, {record(R"({"msgid":29})")}), table));  // the others stay
}

}  // namespace
