#pragma once
// Packet framing of the game-server protocol. A packet is one pack-flag byte naming the body
// codec, then records of a two-byte big-endian length L, a zip flag and L body bytes; a body
// longer than 64 bytes is sent as a zlib stream (zip flag 122). A request holds one record, a
// reply one or more. Packets are raw bytes held in std::string.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/proto/body_codecs.h"

namespace tolvan_pb {

using Packet = std::string;

inline constexpr std::uint8_t kZipFlagDeflated = 122;  // "z"
inline constexpr std::uint8_t kZipFlagPlain = 0;
// Bodies longer than this are deflated; this many bytes or fewer go plain.
inline constexpr std::size_t kCompressThreshold = 64;
inline constexpr std::size_t kMaxRecordLength = 65535;
// What one reply may inflate to, all records together; past it the reply is undecodable.
inline constexpr std::size_t kMaxInflatedReply = 4 * 1024 * 1024;

// The request packet of one message record in the codec of `packflag`, or absent (logged) when
// the flag has no codec, the record does not encode, or its stored body exceeds 65535 bytes.
std::optional<Packet> encode(const nlohmann::json& msg, int packflag, const CodecTable& codecs = codecTable());

// The message records of a reply packet, in record order, or absent (logged) when any part of it
// cannot be read: unknown pack flag, a record cut short, a body that does not inflate within
// kMaxInflatedReply or does not parse. An empty list means the packet held the flag alone.
std::optional<std::vector<nlohmann::json>> decode(std::string_view bin, const CodecTable& codecs = codecTable());

// `number` as two bytes, high byte first; absent when it does not fit 16 bits.
std::optional<std::string> encode_uint16(std::size_t number);
// The first two bytes read high byte first, and a view of the bytes after them (into `bin`);
// absent for under 2 bytes.
std::optional<std::pair<std::uint16_t, std::string_view>> decode_uint16(std::string_view bin);

// One finished zlib stream (RFC 1950) of the whole input, or absent.
std::optional<std::string> compress(std::string_view data);
// The inflated bytes of one whole zlib stream, or absent (logged) when the stream is corrupt,
// ends early or would inflate to more than `limit` bytes.
std::optional<std::string> uncompress(std::string_view data, std::size_t limit = kMaxInflatedReply);

}  // namespace tolvan_pb
