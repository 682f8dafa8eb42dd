#pragma once
// Packet framing of the game protocol: a pack-flag byte naming the body encoding, then one or more
// records of a two-byte big-endian length, a zip flag and the (possibly deflated) body.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game_server {

inline constexpr std::uint8_t kPackProtobuf = 98;  // 'b'
inline constexpr std::uint8_t kPackJson = 106;     // 'j'
inline constexpr std::uint8_t kPackMsgpack = 109;  // 'm'
inline constexpr std::uint8_t kZipFlag = 122;      // 'z': the stored body is a zlib stream
inline constexpr std::uint8_t kPlainFlag = 0;      // what a writer puts for a plain body
inline constexpr std::size_t kCompressAbove = 64;  // bodies longer than this are deflated
inline constexpr std::size_t kMaxStoredLength = 65535;
inline constexpr std::size_t kRecordHeaderLength = 3;
// Inflating never grows past this: a larger result counts as a broken record.
inline constexpr std::size_t kInflateCap = 4 * 1024 * 1024;

std::string encodeUint16(std::uint16_t value);
// Reads the first two bytes, high byte first; the caller makes sure there are two.
std::uint16_t decodeUint16(std::string_view bytes);

// One-shot zlib stream (RFC 1950) deflate; nullopt when zlib fails.
std::optional<std::string> deflateZlib(std::string_view data);
// One-shot inflate of a whole zlib stream: nullopt unless the stream ends exactly at the end of
// the input and the result stays within the cap.
std::optional<std::string> inflateZlib(std::string_view data, std::size_t cap = kInflateCap);

enum class Compression {
  Auto,    // deflate bodies longer than kCompressAbove
  Always,  // deflate every body, short ones too
  Never,
};

struct Record {
  std::uint8_t zipFlag = kPlainFlag;
  std::string stored;  // the bytes as framed
  std::string body;    // the body after any inflate
};

struct Packet {
  std::uint8_t packFlag = kPackJson;
  std::vector<Record> records;
};

// Frames one body as a record; nullopt when the stored body does not fit the 16-bit length.
std::optional<std::string> frameRecord(std::string_view body, Compression compression);
// The pack flag and one record per body; nullopt when any body does not fit.
std::optional<std::string> framePacket(std::uint8_t packFlag, const std::vector<std::string>& bodies,
                                       Compression compression);

struct PacketParse {
  std::optional<Packet> packet;
  std::string error;  // why there is no packet
};

// Splits a packet into its records and inflates the zipped ones. Strict: a record whose header or
// body is cut short, or whose zlib stream is broken, makes the whole packet unreadable. The pack
// flag is not judged here.
PacketParse parsePacket(std::string_view bytes, std::size_t inflateCap = kInflateCap);

}  // namespace game_server
