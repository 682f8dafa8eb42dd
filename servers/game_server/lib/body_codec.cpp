/*
 * Turns JSON messages into body bytes and back, in the form that the pack flag selects. encodeBody
 * writes JSON text, protobuf or MessagePack, the last through the recursive packJson. decodeBody
 * reads only JSON and MessagePack and accepts a body only if its outermost value is an object or
 * map. A flag outside these sets gives no body when encoding and a reason text when decoding.
 */
#include "game_server/lib/body_codec.h"

#include <msgpack.hpp>

#include "game_server/lib/framing.h"
#include "game_server/lib/protobuf_body.h"

namespace game_server {
namespace {

using Packer = msgpack::packer<msgpack::sbuffer>;

// MessagePack puts a length or item count ahead of the content, so each string, array and map
// announces its size before its parts are packed. Containers recurse.
void packJson(Packer& packer, const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      packer.pack_nil();
      break;
    case nlohmann::json::value_t::boolean:
      value.get<bool>() ? packer.pack_true() : packer.pack_false();
      break;
    case nlohmann::json::value_t::number_integer:
      packer.pack_int64(value.get<std::int64_t>());
      break;
    // Kept apart from the signed case so that values above the signed 64-bit maximum survive.
    case nlohmann::json::value_t::number_unsigned:
      packer.pack_uint64(value.get<std::uint64_t>());
      break;
    case nlohmann::json::value_t::number_float:
      packer.pack_double(value.get<double>());
      break;
    case nlohmann::json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      packer.pack_str(static_cast<std::uint32_t>(text.size()));
      packer.pack_str_body(text.data(), static_cast<std::uint32_t>(text.size()));
      break;
    }
    case nlohmann::json::value_t::binary: {
      const auto& bytes = value.get_binary();
      packer.pack_bin(static_cast<std::uint32_t>(bytes.size()));
      packer.pack_bin_body(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
      break;
    }
    case nlohmann::json::value_t::array:
      packer.pack_array(static_cast<std::uint32_t>(value.size()));
      for (const auto& item : value) {
        packJson(packer, item);
      }
      break;
    case nlohmann::json::value_t::object:
      packer.pack_map(static_cast<std::uint32_t>(value.size()));
      for (const auto& [key, item] : value.items()) {
        packer.pack_str(static_cast<std::uint32_t>(key.size()));
        packer.pack_str_body(key.data(), static_cast<std::uint32_t>(key.size()));
        packJson(packer, item);
      }
      break;
  }
}

// Copies strings and bytes out, so the result does not depend on the unpacked object's memory.
nlohmann::json toJson(const msgpack::object& object) {
  switch (object.type) {
    case msgpack::type::NIL:
      return nullptr;
    case msgpack::type::BOOLEAN:
      return object.via.boolean;
    case msgpack::type::POSITIVE_INTEGER:
      return object.via.u64;
    case msgpack::type::NEGATIVE_INTEGER:
      return object.via.i64;
    case msgpack::type::FLOAT32:
    // The library holds both widths as a double in f64, so one read serves both.
    case msgpack::type::FLOAT64:
      return object.via.f64;
    case msgpack::type::STR:
      return std::string(object.via.str.ptr, object.via.str.size);
    // Bytes become an ordinary JSON string, so a binary value does not keep its type through an
    // encode and decode.
    case msgpack::type::BIN:
      return std::string(object.via.bin.ptr, object.via.bin.size);
    case msgpack::type::ARRAY: {
      auto array = nlohmann::json::array();
      for (std::uint32_t i = 0; i < object.via.array.size; ++i) {
        array.push_back(toJson(object.via.array.ptr[i]));
      }
      return array;
    }
    case msgpack::type::MAP: {
      auto map = nlohmann::json::object();
      for (std::uint32_t i = 0; i < object.via.map.size; ++i) {
        const auto& entry = object.via.map.ptr[i];
        const auto key = toJson(entry.key);
        // JSON keys must be text, so a key that is not a string is written as its JSON form: the
        // number 7 becomes "7". When two keys end up equal, the later value wins.
        map[key.is_string() ? key.get<std::string>() : key.dump()] = toJson(entry.val);
      }
      return map;
    }
    // Extension values have no JSON counterpart and are read as null rather than failing the body.
    case msgpack::type::EXT:
      return nullptr;
  }
  return nullptr;
}

BodyDecode decodeJson(std::string_view body) {
  // The false turns off exceptions; a syntax error then yields a discarded value, which is tested
  // next.
  auto parsed = nlohmann::json::parse(body, nullptr, false);
  if (parsed.is_discarded()) {
    return {std::nullopt, "body is not JSON"};
  }
  if (!parsed.is_object()) {
    return {std::nullopt, "JSON body is not an object"};
  }
  return {std::move(parsed), {}};
}

BodyDecode decodeMsgpack(std::string_view body) {
  // No container can hold more items than the body has bytes, so the body size bounds them all.
  const auto limit = static_cast<std::size_t>(body.size());
  // A five-byte body that announces an array of a million items exceeds its limit of 5 and is
  // refused before room is made for them. The last argument caps the nesting at 64, which also
  // bounds the recursion in toJson.
  const msgpack::unpack_limit limits(limit, limit, limit, limit, limit, 64);
  try {
    std::size_t offset = 0;
    const msgpack::object_handle handle = msgpack::unpack(body.data(), body.size(), offset, nullptr, nullptr, limits);
    // unpack stops after the first complete value and leaves offset there: if a ten-byte body's
    // map ends after eight bytes, offset is 8 and the body is refused.
    if (offset != body.size()) {
      return {std::nullopt, "bytes follow the MessagePack map"};
    }
    if (handle.get().type != msgpack::type::MAP) {
      return {std::nullopt, "MessagePack body is not a map"};
    }
    // Converted while handle is alive, since it owns the memory that the object points into.
    return {toJson(handle.get()), {}};
  } catch (const std::exception& error) {
    return {std::nullopt, std::string("body is not MessagePack: ") + error.what()};
  }
}

}  // namespace

// Names the flags that decodeBody can read, so the two have to change together. Protobuf is absent
// although encodeBody writes it.
bool isSpokenPackFlag(std::uint8_t packFlag) { return packFlag == kPackJson || packFlag == kPackMsgpack; }

std::optional<std::string> encodeBody(std::uint8_t packFlag, const nlohmann::json& message) {
  if (packFlag == kPackJson) {
    // Writes compact text and leaves non-ASCII characters as they are. Invalid UTF-8, which a
    // decoded MessagePack string may contain, is replaced by U+FFFD; the default handler would
    // throw.
    return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  if (packFlag == kPackProtobuf) {
    return encodeProtobufBody(message);
  }
  if (packFlag == kPackMsgpack) {
    msgpack::sbuffer buffer;
    Packer packer(buffer);
    packJson(packer, message);
    // Copies the bytes because the buffer is released on return.
    return std::string(buffer.data(), buffer.size());
  }
  return std::nullopt;
}

BodyDecode decodeBody(std::uint8_t packFlag, std::string_view body) {
  if (packFlag == kPackJson) {
    return decodeJson(body);
  }
  if (packFlag == kPackMsgpack) {
    return decodeMsgpack(body);
  }
  // to_string takes the flag as a number, so the message shows its digits rather than a character.
  return {std::nullopt, "pack flag " + std::to_string(packFlag) + " is not spoken here"};
}

}  // namespace game_server
