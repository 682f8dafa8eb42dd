#pragma once
// Body codecs: each turns one message record into the body bytes of a packet record and back.
// A packet names its codec by its leading pack-flag byte; the table maps flags to codecs, so a
// further encoding (the protocol-buffers one, flag 98) is added by registering it.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tolvan_pb {

inline constexpr std::uint8_t kPackFlagProtobuf = 98;  // "b"
inline constexpr std::uint8_t kPackFlagJson = 106;     // "j"
inline constexpr std::uint8_t kPackFlagMsgpack = 109;  // "m"

// One body encoding. decode answers absent for a body it cannot read; it never throws.
class BodyCodec {
public:
    virtual ~BodyCodec() = default;
    // Called once when the codec is registered (a schema-driven codec loads its schema here).
    virtual void init() {}
    virtual std::optional<std::string> encode(const nlohmann::json& msg) const = 0;
    virtual std::optional<nlohmann::json> decode(std::string_view bin) const = 0;
};

// JSON bodies (flag 106): one object; the id map names the decoded message.
class tolvan_j_pb : public BodyCodec {
public:
    std::optional<std::string> encode(const nlohmann::json& msg) const override;
    std::optional<nlohmann::json> decode(std::string_view bin) const override;
};

// MessagePack bodies (flag 109): one map with text keys; the id map names the decoded message.
class tolvan_m_pb : public BodyCodec {
public:
    // Deeper nesting than this is refused: the reader recurses once per level.
    static constexpr std::size_t kMaxDepth = 256;

    std::optional<std::string> encode(const nlohmann::json& msg) const override;
    std::optional<nlohmann::json> decode(std::string_view bin) const override;
};

// Pack flag -> codec.
class CodecTable {
public:
    // Registers `codec` under `flag`, replacing any codec there, and calls its init();
    // a null codec removes the flag.
    void registerCodec(std::uint8_t flag, std::unique_ptr<BodyCodec> codec);
    // The codec of `flag`, or nullptr.
    const BodyCodec* find(int flag) const;

private:
    std::map<int, std::unique_ptr<BodyCodec>> codecs_;
};

// A table holding the JSON and MessagePack codecs.
CodecTable makeStandardCodecTable();

// The table the packet functions use unless given another; starts as the standard table.
CodecTable& codecTable();

}  // namespace tolvan_pb
