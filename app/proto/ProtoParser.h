#pragma once
// The schema parser behind the protocol-buffers body codec: loads a .proto schema text at run
// time and turns message records into protocol-buffers bytes and back, with no generated code.
//
// The schema must define the envelope `Packet { int32 msgid = 1; string msgname = 2; bytes
// body = 3; }` and one message type per message name, named exactly like it, in the schema's
// package. A record's fields map to the type's fields by name (the protocol-buffers JSON
// mapping), so a decoded record has the same keys and value kinds as a JSON body would.
// Failures are logged and answered absent; nothing here throws or aborts on bad input.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

class ProtoParser {
public:
    // The client's one parser, loaded by the flag-98 codec at start-up.
    static ProtoParser& sharedProtoParser();

    ProtoParser();
    ~ProtoParser();
    ProtoParser(const ProtoParser&) = delete;
    ProtoParser& operator=(const ProtoParser&) = delete;

    // Reads the schema file at `path` (found through the engine's file access). A schema that
    // does not parse, does not build or lacks a usable Packet is refused and logged, and the
    // schema loaded before stays in use.
    bool load(const std::string& path);
    bool isLoaded() const { return schema_ != nullptr; }

    // The full type name of `msgname` when the schema defines it.
    std::optional<std::string> typeNameOf(std::string_view msgname) const;

    // The Packet of a record: its `msgid` (number or decimal text; the id map's name stands in
    // for a missing `msgname`) and its other fields encoded with the type of `msgname`. Absent
    // (logged) without a schema, without a name, for a name the schema has no type for, or for
    // fields that do not fit that type.
    std::optional<std::string> encode(const nlohmann::json& msg) const;

    // The record of a Packet: the body's fields, `msgname` (the envelope's, or else the id
    // map's name for its `msgid`) and `msgid` when the envelope has one. Absent (logged) for
    // bytes that are no Packet, a name without a type, or a body that does not parse.
    std::optional<nlohmann::json> decode(const char* bin, std::size_t len) const;

private:
    struct Schema;

    std::unique_ptr<Schema> schema_;
};
