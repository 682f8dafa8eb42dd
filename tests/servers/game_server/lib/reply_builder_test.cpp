// Replies read back by hand (the fixture's decoder), so the server's own framing cannot hide a fault.
#include "game_server/lib/reply_builder.h"

#include <gtest/gtest.h>

#include <random>

#include "game_server/lib/body_codec.h"
#include "game_server/lib/message_catalogue.h"
#include "servers/game_server/support/game_server_fixture.h"

namespace game_server {
namespace {

using game_server_test::decodeReplyByHand;

// Compares names with their exact case and returns the first match. AcknowledgementStyles depends
// on that: a search for "serial" must miss a header sent as "Serial".
std::optional<std::string> header(const Reply& reply, const std::string& name) {
  for (const auto& [key, value] : reply.headers) {
    if (key == name) {
      return value;
    }
  }
  return std::nullopt;
}

// Builds effects through the same rule parser the server uses, so a test states them as JSON. A
// refused rule is reported as a failure but yields default effects, because an ASSERT cannot be
// used in a function that returns a value.
Effects effectsOf(const nlohmann::json& given) {
  std::string error;
  auto rule = parseRule(given, &error);
  EXPECT_TRUE(rule) << error;
  return rule ? rule->effects : Effects{};
}

// 55 bytes of JSON: short enough to go plain.
const nlohmann::json kAnswer = makeMessage("user_login_failed_s2c", {{"reasonid", 4}});

TEST(ReplyBuilder, NormalReplyCarriesTheAnswerAndTheSerialHeader) {
  const Reply reply = buildReply({kAnswer}, 7, {});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(header(reply, "serial"), "7");
  EXPECT_EQ(decodeReplyByHand(reply.body), std::vector<nlohmann::json>{kAnswer});
  // Byte 0 is the pack flag, bytes 1 and 2 hold the 16-bit record length, and byte 3 is the zip
  // flag, where 0 means not deflated.
  EXPECT_EQ(static_cast<unsigned char>(reply.body[3]), 0) << "a short body goes plain";
}

// With no message to carry, the reply still holds one record, whose sn repeats the request's
// serial.
TEST(ReplyBuilder, AnEmptyAnswerStillAcknowledgesInsideTheBody) {
  const Reply reply = buildReply({}, 9, {});
  const auto messages = decodeReplyByHand(reply.body);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["msgname"], "user_request_info_s2c");
  EXPECT_EQ(messages[0]["sn"], 9);
}

// The acknowledgement can be a capitalised header, a message placed ahead of the answer, nothing
// at all, or a header with another number: a request with serial 7 is answered with 40 in the last
// case.
TEST(ReplyBuilder, AcknowledgementStyles) {
  const Reply capital = buildReply({kAnswer}, 7, effectsOf({{"kind", "ack"}, {"ack", "capital"}}));
  EXPECT_EQ(header(capital, "Serial"), "7");
  EXPECT_FALSE(header(capital, "serial"));

  const Reply inBody = buildReply({kAnswer}, 7, effectsOf({{"kind", "ack"}, {"ack", "message"}}));
  EXPECT_FALSE(header(inBody, "serial"));
  const auto messages = decodeReplyByHand(inBody.body);
  ASSERT_EQ(messages.size(), 2u);
  // The whole object is compared, so the acknowledgement has no member besides msgname and sn.
  EXPECT_EQ(messages[0], nlohmann::json({{"msgname", "user_request_info_s2c"}, {"sn", 7}}));
  EXPECT_EQ(messages[1], kAnswer);

  const Reply none = buildReply({kAnswer}, 7, effectsOf({{"kind", "ack"}, {"ack", "none"}}));
  EXPECT_FALSE(header(none, "serial"));
  EXPECT_EQ(decodeReplyByHand(none.body).size(), 1u);

  const Reply other = buildReply({kAnswer}, 7, effectsOf({{"kind", "ack"}, {"serial", 40}}));
  EXPECT_EQ(header(other, "serial"), "40");
}

TEST(ReplyBuilder, ErrorStatusesAreEmptyAndUnacknowledged) {
  for (const char* kind : {"status500", "status401"}) {
    const Reply reply = buildReply({kAnswer}, 7, effectsOf({{"kind", kind}}));
    // One side must be a std::string; comparing two char pointers would compare addresses instead
    // of text.
    EXPECT_EQ(reply.status, kind == std::string("status500") ? 500 : 401);
    EXPECT_TRUE(reply.body.empty());
    EXPECT_FALSE(header(reply, "serial"));
  }
}

// A plain "multi" adds one record that carries the serial, a "multi" with messages adds those in
// the order given, and "replace" drops the answer altogether.
TEST(ReplyBuilder, ExtraRecordsFollowTheAnswer) {
  const auto exit = decodeReplyByHand(buildReply({kAnswer}, 7, effectsOf({{"kind", "exit"}})).body);
  ASSERT_EQ(exit.size(), 2u);
  EXPECT_EQ(exit[1], nlohmann::json({{"msgname", "user_exit_s2c"}}));

  const auto multi = decodeReplyByHand(buildReply({kAnswer}, 7, effectsOf({{"kind", "multi"}})).body);
  ASSERT_EQ(multi.size(), 2u);
  EXPECT_EQ(multi[1]["sn"], 7);

  const nlohmann::json push = {{"msgid", 67}, {"content", "hello"}};
  const auto appended =
      decodeReplyByHand(buildReply({kAnswer}, 7, effectsOf({{"kind", "multi"}, {"messages", {push, push}}})).body);
  EXPECT_EQ(appended, (std::vector<nlohmann::json>{kAnswer, push, push}));

  const auto replaced =
      decodeReplyByHand(buildReply({kAnswer}, 7, effectsOf({{"kind", "replace"}, {"messages", {push}}})).body);
  EXPECT_EQ(replaced, std::vector<nlohmann::json>{push});
}

TEST(ReplyBuilder, CompressedReplyZipsEveryRecord) {
  // Kinds combine when given as a list. The answer is short enough to go plain by itself, so a zip
  // flag on its record can come only from "compressed", and "exit" supplies a second record to
  // check.
  const Reply reply = buildReply({kAnswer}, 7, effectsOf({{"kind", {"compressed", "exit"}}}));
  const auto parsed = parsePacket(reply.body);
  ASSERT_TRUE(parsed.packet);
  for (const auto& record : parsed.packet->records) {
    EXPECT_EQ(record.zipFlag, kZipFlag);
  }
  EXPECT_EQ(decodeReplyByHand(reply.body).size(), 2u);
}

TEST(ReplyBuilder, MessagePackReplyIsFlagged109) {
  const Reply reply = buildReply({kAnswer}, 7, effectsOf({{"kind", "msgpack"}}));
  ASSERT_FALSE(reply.body.empty());
  // 109 is the letter m, the pack flag for MessagePack, and it stands once at the head of the
  // packet, before the records.
  EXPECT_EQ(static_cast<unsigned char>(reply.body[0]), 109);
  const auto parsed = parsePacket(reply.body);
  ASSERT_TRUE(parsed.packet);
  EXPECT_EQ(decodeBody(kPackMsgpack, parsed.packet->records.at(0).body).message, kAnswer);
}

TEST(ReplyBuilder, EveryGarbleLeavesAReplyNoReaderCanDeliver) {
  for (const char* garble : {"bad-zip", "truncated", "bad-flag", "bad-body", "short-record", "flag-only"}) {
    // Two answers are sent, so the empty result below also means that no intact record slips out
    // beside a damaged one.
    const Reply reply = buildReply({kAnswer, kAnswer}, 7, effectsOf({{"kind", "garbled"}, {"garble", garble}}));
    EXPECT_EQ(reply.status, 200) << garble;
    EXPECT_EQ(header(reply, "serial"), "7") << garble << ": still acknowledged";
    // A body that is present sets a garbled reply apart from the error statuses, which send none.
    EXPECT_FALSE(reply.body.empty()) << garble;
    EXPECT_TRUE(decodeReplyByHand(reply.body).empty()) << garble;
  }
}

TEST(ReplyBuilder, AnAnswerTooLargeForOneRecordIsRefused) {
  // Random letters do not deflate below the 16-bit length.
  std::mt19937 random(8);
  std::string noise;
  // One of 26 equally likely letters carries about 4.7 bits, so 200000 of them need some 117000
  // bytes even when packed perfectly, well over the 65535 a 16-bit length can state.
  for (int i = 0; i < 200000; ++i) {
    noise += static_cast<char>('a' + random() % 26);
  }
  const Reply reply =
      buildReply({makeMessage("notify_user_msg_s2c", {{"text", noise}})}, 7, effectsOf({{"kind", "normal"}}));
  EXPECT_EQ(reply.status, 500);
  EXPECT_FALSE(reply.error.empty());
  EXPECT_TRUE(reply.body.empty());
}

}  // namespace
}  // namespace game_server
