/*
 * Builds and splits the protocol's packets. Writing goes from `framePacket` through `frameRecord`,
 * which deflates a body if asked and puts the length and zip flag before it; `parsePacket` walks
 * the same layout back and inflates the zipped records. Failures come back as an empty optional,
 * and one bad record fails the whole packet in either direction.
 */
#include "game_server/lib/framing.h"

#include <zlib.h>

namespace game_server {

// High byte first: 300 becomes the bytes 1 and 44.
std::string encodeUint16(std::uint16_t value) {
  std::string out(2, '\0');
  out[0] = static_cast<char>((value >> 8) & 0xFF);
  out[1] = static_cast<char>(value & 0xFF);
  return out;
}

// The unsigned casts matter where `char` is signed, as a byte of 200 would otherwise read as -56.
// Bytes 1 and 44 give 1 * 256 + 44 = 300.
std::uint16_t decodeUint16(std::string_view bytes) {
  const auto high = static_cast<unsigned char>(bytes[0]);
  const auto low = static_cast<unsigned char>(bytes[1]);
  return static_cast<std::uint16_t>(high * 256 + low);
}

std::optional<std::string> deflateZlib(std::string_view data) {
  // `compressBound` gives the worst-case size, so one call has room enough; `compress2` then sets
  // `size` to the bytes written, and the string is cut to that.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                           static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION);
  if (rc != Z_OK) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

std::optional<std::string> inflateZlib(std::string_view data, std::size_t cap) {
  // Zeroed fields make zlib use its own default allocator.
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    return std::nullopt;
  }
  // zlib's input pointer is not const by default, but inflating does not write to the input.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char chunk[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    rc = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = sizeof chunk - stream.avail_out;
    // Checked before appending, so a small input that expands enormously never grows `out` past
    // the cap. The error code only serves to fail the completeness test below.
    if (out.size() + produced > cap) {
      rc = Z_MEM_ERROR;
      break;
    }
    out.append(chunk, produced);
  }  // Z_BUF_ERROR here means the input ended before the stream did
  // Bytes left over after the stream's end count as a failure, as does a stream that ends early.
  const bool complete = rc == Z_STREAM_END && stream.avail_in == 0;
  // Reached on success and failure alike, so zlib's internal state is freed either way.
  inflateEnd(&stream);
  if (!complete) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> frameRecord(std::string_view body, Compression compression) {
  // In automatic mode a 64-byte body stays plain and a 65-byte one is deflated, even if that does
  // not make it shorter.
  const bool zip =
      compression == Compression::Always || (compression == Compression::Auto && body.size() > kCompressAbove);
  std::string stored;
  if (zip) {
    auto deflated = deflateZlib(body);
    if (!deflated) {
      return std::nullopt;
    }
    stored = std::move(*deflated);
  } else {
    stored.assign(body);
  }
  // The limit applies to the stored bytes, so a 70,000-byte body passes if it deflates to 65,535
  // or fewer.
  if (stored.size() > kMaxStoredLength) {
    return std::nullopt;
  }
  std::string out = encodeUint16(static_cast<std::uint16_t>(stored.size()));
  out.push_back(static_cast<char>(zip ? kZipFlag : kPlainFlag));
  out += stored;
  return out;
}

std::optional<std::string> framePacket(std::uint8_t packFlag, const std::vector<std::string>& bodies,
                                       Compression compression) {
  // An empty list of bodies gives a packet of the flag byte alone, which `parsePacket` refuses.
  std::string out(1, static_cast<char>(packFlag));
  for (const auto& body : bodies) {
    auto record = frameRecord(body, compression);
    if (!record) {
      return std::nullopt;
    }
    out += *record;
  }
  return out;
}

PacketParse parsePacket(std::string_view bytes, std::size_t inflateCap) {
  if (bytes.empty()) {
    return {std::nullopt, "empty packet"};
  }
  Packet packet;
  packet.packFlag = static_cast<std::uint8_t>(bytes[0]);
  // Offset 1 is just past the pack flag. A record with a 5-byte body takes 3 + 5 bytes, so the
  // next one starts at 9.
  std::size_t offset = 1;
  while (offset < bytes.size()) {
    if (bytes.size() - offset < kRecordHeaderLength) {
      return {std::nullopt, "record header cut short at offset " + std::to_string(offset)};
    }
    Record record;
    const std::size_t length = decodeUint16(bytes.substr(offset));
    record.zipFlag = static_cast<std::uint8_t>(bytes[offset + 2]);
    offset += kRecordHeaderLength;
    // Comparing with what remains keeps a large announced length from reading past the end.
    if (bytes.size() - offset < length) {
      return {std::nullopt, "record body cut short: " + std::to_string(length) + " bytes announced, " +
                                std::to_string(bytes.size() - offset) + " present"};
    }
    record.stored.assign(bytes.substr(offset, length));
    offset += length;
    // Any other flag value is read as a plain body, not just `kPlainFlag`.
    if (record.zipFlag == kZipFlag) {
      auto inflated = inflateZlib(record.stored, inflateCap);
      if (!inflated) {
        return {std::nullopt, "record " + std::to_string(packet.records.size()) + " does not inflate"};
      }
      record.body = std::move(*inflated);
    } else {
      record.body = record.stored;
    }
    packet.records.push_back(std::move(record));
  }
  if (packet.records.empty()) {
    return {std::nullopt, "packet holds no record"};
  }
  return {std::move(packet), {}};
}

}  // namespace game_server
