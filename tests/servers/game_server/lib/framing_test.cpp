// Framing against byte arrays written by hand from the packet layout.
#include "game_server/lib/framing.h"

#include <gtest/gtest.h>

#include "servers/game_server/support/wire_bytes.h"

namespace game_server {
namespace {

using game_server_test::bytes;
using game_server_test::handRecord;
using game_server_test::zlibOf;

// Each case is checked in both directions, so an encoder and a decoder that swap bytes alike would
// still fail against the handwritten bytes. 0x1234 must give 12 34, and 64 and 256 put their
// single non-zero byte on opposite sides.
TEST(Framing, TwoByteLengthsAreBigEndian) {
  const struct {
    std::uint16_t value;
    std::string wire;
  } cases[] = {{0, bytes({0x00, 0x00})},
               {64, bytes({0x00, 0x40})},
               {256, bytes({0x01, 0x00})},
               {0x1234, bytes({0x12, 0x34})},
               {65535, bytes({0xFF, 0xFF})}};
  for (const auto& c : cases) {
    EXPECT_EQ(encodeUint16(c.value), c.wire) << c.value;
    EXPECT_EQ(decodeUint16(c.wire), c.value) << c.value;
  }
}

// A record opens with two length bytes and one zip flag, so the body starts at offset 3. Under
// Auto a body of 64 bytes (00 40) keeps flag 0, and one more byte tips it into zlib with flag 122,
// the letter z.
TEST(Framing, BodyOf64BytesGoesPlainAnd65IsDeflated) {
  const std::string body64(64, 'a');
  EXPECT_EQ(frameRecord(body64, Compression::Auto), bytes({0x00, 0x40, 0x00}) + body64);

  const std::string body65(65, 'a');
  const auto framed = frameRecord(body65, Compression::Auto);
  ASSERT_TRUE(framed);
  // The whole frame is passed in and the first two bytes are read as the length.
  const std::size_t stored = decodeUint16(*framed);
  EXPECT_EQ(static_cast<unsigned char>((*framed)[2]), 122);
  EXPECT_EQ(framed->size(), 3 + stored) << "the length is the compressed length";
  // Sixty-five equal bytes deflate well, so a stored length of 65 would mean the size before
  // compression had been written.
  EXPECT_LT(stored, 65u);
  EXPECT_EQ(inflateZlib(framed->substr(3)), body65);
}

// The two-byte body lies far below the threshold and is deflated all the same, while 200 bytes (00
// C8) lie above it and stay plain.
TEST(Framing, CompressionPolicyOverridesTheThreshold) {
  const auto always = frameRecord("{}", Compression::Always);
  ASSERT_TRUE(always);
  EXPECT_EQ(static_cast<unsigned char>((*always)[2]), 122);
  EXPECT_EQ(inflateZlib(always->substr(3)), "{}");

  const std::string long_body(200, 'b');
  EXPECT_EQ(frameRecord(long_body, Compression::Never), bytes({0x00, 0xC8, 0x00}) + long_body);
}

// 65535 is the largest value two length bytes can hold. 65536 would wrap to 0 and the reader would
// take the body for further records. Never matters here, since a run of equal letters would
// deflate to well under the limit.
TEST(Framing, StoredBodyBeyond16BitsIsRefusedNotWrapped) {
  EXPECT_TRUE(frameRecord(std::string(65535, 'x'), Compression::Never));
  EXPECT_FALSE(frameRecord(std::string(65536, 'x'), Compression::Never));
  // One record that does not fit fails the whole packet, although the first one does.
  EXPECT_FALSE(framePacket(kPackJson, {"{}", std::string(70000, 'x')}, Compression::Never));
}

// The pack flag is written once at the front, while each record brings its own length and zip
// flag.
TEST(Framing, PacketWritesFlagThenRecordsInOrder) {
  EXPECT_EQ(framePacket(kPackJson, {"{}", "{\"a\":1}"}, Compression::Auto),
            bytes({'j', 0x00, 0x02, 0x00, '{', '}', 0x00, 0x07, 0x00}) + "{\"a\":1}");
}

TEST(Framing, ParsesHandBuiltRecordsOfEveryZipFlag) {
  // The body has to survive a round through zlib, so the parser must return it inflated while
  // still reporting the flag it arrived with.
  const std::string body = R"({"msgid":35,"text":"a body long enough to be worth deflating, really"})";
  // Zip flag 1 (and anything but 122) means plain.
  const std::string packet =
      bytes({'j'}) + handRecord("{}", 0) + handRecord(zlibOf(body), 'z') + handRecord("{\"x\":1}", 1);
  const auto parsed = parsePacket(packet);
  ASSERT_TRUE(parsed.packet) << parsed.error;
  EXPECT_EQ(parsed.packet->packFlag, kPackJson);
  ASSERT_EQ(parsed.packet->records.size(), 3u);
  EXPECT_EQ(parsed.packet->records[0].body, "{}");
  EXPECT_EQ(parsed.packet->records[1].body, body);
  EXPECT_EQ(parsed.packet->records[1].zipFlag, 122);
  EXPECT_EQ(parsed.packet->records[2].body, "{\"x\":1}");
  EXPECT_EQ(parsed.packet->records[2].zipFlag, 1);
}

// In the "header cut short" case a good record comes first, and the packet is still refused: the
// caller gets all records or none, plus an error text. In "body cut short" the length promises 5
// bytes and 2 follow.
TEST(Framing, BrokenPacketsAreUnreadableAsAWhole) {
  const std::string stream = zlibOf("{\"msgid\":5}");
  const struct {
    const char* what;
    std::string packet;
  } cases[] = {
      {"empty", ""},
      {"flag only", bytes({'j'})},
      {"header cut short", bytes({'j'}) + handRecord("{}", 0) + bytes({0x00, 0x02})},
      {"body cut short", bytes({'j', 0x00, 0x05, 0x00, '{', '}'})},
      {"zip flag over plain bytes", bytes({'j'}) + handRecord("{\"a\":1}", 'z')},
      {"zlib stream cut short", bytes({'j'}) + handRecord(stream.substr(0, stream.size() - 2), 'z')},
      {"bytes after the zlib stream", bytes({'j'}) + handRecord(stream + "??", 'z')},
  };
  for (const auto& c : cases) {
    const auto parsed = parsePacket(c.packet);
    EXPECT_FALSE(parsed.packet) << c.what;
    EXPECT_FALSE(parsed.error.empty()) << c.what;
  }
}

// The cap is inclusive: 100000 bytes pass with a cap of 100000 and give nothing at all, not a
// shortened body, with 99999. In the last check the deflated stream fits its record easily, so it
// is the inflated size that parsePacket measures against its second argument.
TEST(Framing, InflateStopsAtTheCap) {
  const std::string large(100000, 'z');
  const std::string stream = zlibOf(large);
  EXPECT_EQ(inflateZlib(stream, large.size()), large);
  EXPECT_FALSE(inflateZlib(stream, large.size() - 1));
  EXPECT_FALSE(parsePacket(bytes({'j'}) + handRecord(stream, 'z'), 50000).packet);
}

}  // namespace
}  // namespace game_server
