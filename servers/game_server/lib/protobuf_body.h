#pragma once
// Reply bodies in protocol buffers (pack flag 98): each message becomes one Packet
// { int32 msgid = 1; string msgname = 2; bytes body = 3; } whose body is the message's fields
// encoded with the schema type of the same name. The schema is the client's own schema file,
// read here with this server's own loader so that the client decodes bytes it did not make.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace game_server {

class ProtobufSchema {
 public:
  ProtobufSchema();
  ~ProtobufSchema();
  ProtobufSchema(const ProtobufSchema&) = delete;
  ProtobufSchema& operator=(const ProtobufSchema&) = delete;

  // Reads a .proto schema text; false with the reason when it does not build or has no Packet.
  bool load(const std::filesystem::path& file, std::string* error);

  // The Packet of a message: its msgname (or the id map's name for its msgid) picks the type of
  // the other fields. nullopt with the reason when there is no such type or the fields do not fit.
  std::optional<std::string> encode(const nlohmann::json& message, std::string* error) const;

 private:
  struct Loaded;
  std::unique_ptr<Loaded> loaded_;
};

// The schema file the build names (the client's resource), loaded on first use.
const ProtobufSchema* sharedProtobufSchema(std::string* error);

// encodeBody's flag-98 road.
std::optional<std::string> encodeProtobufBody(const nlohmann::json& message, std::string* error = nullptr);

}  // namespace game_server
