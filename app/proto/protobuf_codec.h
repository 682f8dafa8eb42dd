#pragma once
// The protocol-buffers body codec (pack flag 98): bodies are Packets of the game schema, read
// and written by the schema parser. Requests never use it; replies flagged 98 decode through it
// like JSON and MessagePack ones.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/proto/ProtoParser.h"
#include "app/proto/body_codecs.h"

namespace tolvan_pb {

// The schema, found through the engine's search paths like any resource; an installed patch puts its
// own at deploy/patches/res/lan/game.png.
inline constexpr const char* kProtobufSchemaFile = "res/lan/game.png";

class tolvan_b_pb : public BodyCodec {
public:
    // `parser` must outlive the codec.
    explicit tolvan_b_pb(ProtoParser& parser = ProtoParser::sharedProtoParser(),
                         std::string schemaFile = kProtobufSchemaFile);

    // Resolves the schema file to a full path and loads it into the parser; a missing or bad
    // schema is logged, and every body then fails to decode (logged) instead.
    void init() override;
    std::optional<std::string> encode(const nlohmann::json& msg) const override;
    std::optional<nlohmann::json> decode(std::string_view bin) const override;

private:
    ProtoParser& parser_;
    std::string schemaFile_;
};

// Adds the flag-98 codec to `table`, loading the schema. The network manager calls it once when
// it is created at start-up, so every start-up (soft restarts included) reads the schema afresh.
void registerProtobufCodec(CodecTable& table = codecTable());

}  // namespace tolvan_pb
