/*
 * Checks how JSON messages become protobuf packets and when they are refused. A packet holds the
 * msgid in field 1, the msgname in field 2 and the encoded body in field 3; the name selects the
 * type for the body. The first two tests use encodeProtobufBody, the last loads schema files of
 * its own into a ProtobufSchema.
 */
#include "game_server/lib/protobuf_body.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game_server/lib/message_catalogue.h"
#include "servers/game_server/support/wire_bytes.h"

namespace game_server {
namespace {

using game_server_test::bytes;

// A tag byte is the field number times 8 plus the wire type, so 0x12 is field 2 with a length and
// 0x1A is field 3 with a length. The first message has no id, so its packet starts at field 2.
TEST(ProtobufBody, WritesPacketsByteForByte) {
  std::string error;
  EXPECT_EQ(encodeProtobufBody(makeMessage("user_request_info_s2c", {{"sn", 7}}), &error),
            bytes({0x12, 21}) + "user_request_info_s2c" + bytes({0x1A, 0x02, 0x08, 0x07}))
      << error;

  // msgid 29; body: roleinfo (field 1) holding lv = 3 (field 1) and gold (field 5).
  const std::string gold = "0x00000000000F4240";
  // The lengths nest: lv takes 2 bytes and gold 2 + 18, which gives 22 for roleinfo, and its own
  // tag and length make the body 24. Gold travels as text, not as a number.
  const auto lobby = makeMessage("user_enter_lobby_success_s2c", {{"roleinfo", {{"lv", 3}, {"gold", gold}}}});
  EXPECT_EQ(encodeProtobufBody(lobby, &error), bytes({0x08, 29, 0x12, 28}) + "user_enter_lobby_success_s2c" +
                                                   bytes({0x1A, 24, 0x0A, 22, 0x08, 0x03, 0x2A, 18}) + gold)
      << error;

  // A name the id map knows stands in for a missing msgname.
  EXPECT_EQ(encodeProtobufBody({{"msgid", 36}}, &error), bytes({0x08, 36, 0x12, 26}) + "user_theme_spin_failed_s2c");
}

// Each reason is matched as a part of the error text. The msgid 4294967297 is 2^32 + 1, which
// would turn into 1 if it were cut to 32 bits.
TEST(ProtobufBody, RefusesWhatTheSchemaCannotCarry) {
  const struct {
    const char* what;
    nlohmann::json message;
    const char* reason;
  } cases[] = {
      {"an unknown name", makeMessage("user_lucky_draw_s2c"), "no type for \"user_lucky_draw_s2c\""},
      {"no name and no known id", {{"msgid", 101}}, "no type for \"\""},
      {"a field the type lacks", makeMessage("user_exit_s2c", {{"reason", 1}}), "user_exit_s2c does not fit"},
      {"text where a number goes", makeMessage("user_request_info_s2c", {{"sn", "seven"}}), "does not fit"},
      {"a msgid past 32 bits", {{"msgid", 4294967297LL}, {"msgname", "user_exit_s2c"}}, "does not fit 32 bits"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(encodeProtobufBody(c.message, &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST(ProtobufBody, ASchemaWithoutThePacketEnvelopeIsRefused) {
  const auto dir = std::filesystem::path(testing::TempDir()) / "protobuf_body_test";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "bare.proto") << "syntax = \"proto3\";\nmessage user_exit_s2c {}\n";
  std::ofstream(dir / "broken.proto") << "syntax = \"proto3\";\nmessage {\n";
  for (const char* file : {"bare.proto", "broken.proto", "missing.proto"}) {
    ProtobufSchema schema;
    std::string error;
    EXPECT_FALSE(schema.load(dir / file, &error)) << file;
    EXPECT_FALSE(error.empty()) << file;
    EXPECT_FALSE(schema.encode(makeMessage("user_exit_s2c"), &error)) << file;
  }
}

}  // namespace
}  // namespace game_server
