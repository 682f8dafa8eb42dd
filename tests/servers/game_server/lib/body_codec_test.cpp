/*
 * Checks how message bodies are turned into JSON objects and back for each pack flag. Decoding
 * gives either a message or an error text, and encoding gives nothing when a message cannot be
 * written. JSON and MessagePack are held to one complete object or map per body, with nothing
 * missing and nothing after it. Protocol buffers are covered in the writing direction only, since
 * they are refused on reading.
 */
#include "game_server/lib/body_codec.h"

#include <gtest/gtest.h>

#include "game_server/lib/framing.h"
#include "servers/game_server/support/wire_bytes.h"

namespace game_server {
namespace {

using game_server_test::bytes;

TEST(BodyCodec, JsonBodiesMustBeOneObject) {
  EXPECT_EQ(decodeBody(kPackJson, R"({"msgid":4,"msgname":"user_login_c2s"})").message,
            nlohmann::json({{"msgid", 4}, {"msgname", "user_login_c2s"}}));
  // Valid JSON of another type is refused just like trailing text, a cut-off object or an empty
  // body, and each refusal explains itself.
  for (const char* body : {"[1,2]", "\"text\"", "{\"a\":1} trailing", "{\"a\":", ""}) {
    const auto decoded = decodeBody(kPackJson, body);
    EXPECT_FALSE(decoded.message) << body;
    EXPECT_FALSE(decoded.error.empty()) << body;
  }
}

TEST(BodyCodec, MessagePackReadsHandBuiltMaps) {
  // {"msgid": 35, "msgname": "x", "gold": "0x00000000000003E8", "lines": [1, -1], "big": 2^64-1}
  const std::string body = bytes({0x85, 0xA5}) + "msgid" + bytes({0x23, 0xA7}) + "msgname" + bytes({0xA1, 'x', 0xA4}) +
                           "gold" + bytes({0xB2}) + "0x00000000000003E8" + bytes({0xA5}) + "lines" +
                           bytes({0x92, 0x01, 0xFF, 0xA3}) + "big" +
                           bytes({0xCF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  // The body is put together by hand and not by encodeBody, so a mistake shared by writer and
  // reader cannot go unnoticed.
  const auto decoded = decodeBody(kPackMsgpack, body);
  ASSERT_TRUE(decoded.message) << decoded.error;
  EXPECT_EQ((*decoded.message)["msgid"], 35);
  EXPECT_EQ((*decoded.message)["msgname"], "x");
  EXPECT_EQ((*decoded.message)["gold"], "0x00000000000003E8");
  EXPECT_EQ((*decoded.message)["lines"], nlohmann::json({1, -1}));
  // The largest unsigned value would turn negative or lose digits if it passed through a signed
  // integer or a double.
  EXPECT_EQ((*decoded.message)["big"].get<std::uint64_t>(), 18446744073709551615ull);
}

TEST(BodyCodec, MessagePackWritesThePublishedFormat) {
  EXPECT_EQ(encodeBody(kPackMsgpack, {{"a", 1}}), bytes({0x81, 0xA1, 'a', 0x01}));
  // The line above pins exact bytes; this round trip covers nested maps, arrays and booleans.
  const nlohmann::json message = {{"msgid", 29}, {"roleinfo", {{"lv", 3}, {"themeids", {1001, 1002}}}}, {"ok", true}};
  const auto body = encodeBody(kPackMsgpack, message);
  ASSERT_TRUE(body);
  EXPECT_EQ(decodeBody(kPackMsgpack, *body).message, message);
}

TEST(BodyCodec, MessagePackRefusesWhatIsNotOneMap) {
  // The huge container consists of five bytes in all, so its claimed size must lead to a refusal
  // and not be believed.
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"an array", bytes({0x91, 0x01})},
      {"cut short", bytes({0x82, 0xA1, 'a'})},
      {"bytes after the map", bytes({0x80, 0x00})},
      {"a container claiming four billion items", bytes({0xDD, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"nothing", ""},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(decodeBody(kPackMsgpack, c.body).message) << c.what;
  }
}

TEST(BodyCodec, ProtocolBuffersAreWrittenForRepliesButNeverRead) {
  EXPECT_FALSE(isSpokenPackFlag(kPackProtobuf));
  EXPECT_FALSE(decodeBody(kPackProtobuf, "x").message);
  // The name selects the schema type, so a message needs msgname before it can be written.
  EXPECT_TRUE(encodeBody(kPackProtobuf, {{"msgname", "user_exit_s2c"}}));
  EXPECT_FALSE(encodeBody(kPackProtobuf, {{"a", 1}}));  // no name, so no schema type
}

}  // namespace
}  // namespace game_server
