/*
 * Turns a handler's messages and the request's effects into a status, headers and body. buildReply
 * first settles the message list, then encodes each message, frames the bodies as one packet and
 * lets spoil damage that packet if a garble is set. The serial acknowledgement travels either as a
 * message, placed before framing, or as a header, added after it.
 */
#include "game_server/lib/reply_builder.h"

#include "game_server/lib/body_codec.h"
#include "game_server/lib/message_catalogue.h"

namespace game_server {
namespace {

constexpr char kUnknownPackFlag = 'x';

// Needs at least one body and a non-empty packet, since it reads the last body and the first byte,
// the pack flag.
std::string spoil(const std::string& packet, const std::vector<std::string>& bodies, Garble garble,
                  Compression compression) {
  switch (garble) {
    case Garble::BadZip: {
      // Every record but the last as usual; the last claims to be zipped and is not.
      std::vector<std::string> head(bodies.begin(), bodies.end() - 1);
      std::string out = framePacket(static_cast<std::uint8_t>(packet[0]), head, compression).value_or("");
      const std::string& last = bodies.back();
      out += encodeUint16(static_cast<std::uint16_t>(last.size()));
      out.push_back(static_cast<char>(kZipFlag));
      out += last;
      return out;
    }
    case Garble::Truncated:
      // One byte short: the last body (at least "{}") loses its end, or its zlib checksum.
      return packet.substr(0, packet.size() - 1);
    case Garble::BadFlag: {
      std::string out = packet;
      out[0] = kUnknownPackFlag;
      return out;
    }
    case Garble::BadBody: {
      // JSON cut off after a key: the record around it is well framed, so only parsing its body
      // fails.
      const std::string broken = "{\"msgname\":";
      return packet + frameRecord(broken, Compression::Never).value_or("");
    }
    case Garble::ShortRecord:
      // The explicit length 2 keeps the leading zero byte, which would otherwise end the string at
      // once. The packet then stops right after a length field.
      return packet + std::string("\x00\x05", 2);
    case Garble::FlagOnly:
      return packet.substr(0, 1);
  }
  return packet;
}

}  // namespace

nlohmann::json requestInfoMessage(long long serial) { return makeMessage("user_request_info_s2c", {{"sn", serial}}); }

Reply buildReply(std::vector<nlohmann::json> answer, std::optional<long long> serial, const Effects& effects) {
  Reply reply;
  // A forced status goes out bare: no body, no headers and no acknowledgement.
  if (effects.status) {
    reply.status = *effects.status;
    return reply;
  }
  // A replacement takes the place of the answer, but the appended messages follow in either case.
  std::vector<nlohmann::json> messages = effects.replace ? *effects.replace : std::move(answer);
  messages.insert(messages.end(), effects.append.begin(), effects.append.end());
  if (effects.extraAck && serial) {
    messages.push_back(requestInfoMessage(*serial));
  }
  if (effects.exitPush) {
    messages.push_back(makeMessage("user_exit_s2c"));
  }
  // The effect's serial wins over the request's: with request serial 7 and ackSerial 5, the
  // acknowledgement names 5, while extraAck still names 7. The fallback 0 is not sent, because
  // canAck is false then.
  const long long ackedSerial = effects.ackSerial.value_or(serial.value_or(0));
  const bool canAck = effects.ackSerial || serial;
  if (effects.ack == AckStyle::Message && canAck) {
    messages.insert(messages.begin(), requestInfoMessage(ackedSerial));
  }
  // A client dispatches, and so acknowledges, only a reply with something in it.
  if (messages.empty() && serial) {
    messages.push_back(requestInfoMessage(*serial));
  }

  std::vector<std::string> bodies;
  for (const auto& message : messages) {
    auto body = encodeBody(effects.packFlag, message);
    // One message that cannot be encoded gives up the whole reply; processRequest copies the error
    // into the faults.
    if (!body) {
      reply.status = 500;
      reply.error = "pack flag " + std::to_string(effects.packFlag) + " cannot be written";
      return reply;
    }
    bodies.push_back(std::move(*body));
  }
  auto packet = framePacket(effects.packFlag, bodies, effects.compression);
  if (!packet) {
    reply.status = 500;
    reply.error = "a reply record does not fit the 16-bit length";
    return reply;
  }
  // An empty packet is left ungarbled, as spoil needs a last body.
  reply.body = effects.garble && !bodies.empty() ? spoil(*packet, bodies, *effects.garble, effects.compression)
                                                 : std::move(*packet);
  reply.messages = std::move(messages);
  reply.headers.emplace_back("Content-Type", "application/octet-stream");
  if (canAck && effects.ack == AckStyle::Header) {
    reply.headers.emplace_back("serial", std::to_string(ackedSerial));
  } else if (canAck && effects.ack == AckStyle::CapitalHeader) {
    reply.headers.emplace_back("Serial", std::to_string(ackedSerial));
  }
  return reply;
}

}  // namespace game_server
