#include "app/network/NetStatusPacket.h"

#include "app/proto/body_codecs.h"

namespace NetStatusPacket {
namespace {

Encoded encodeRecord(nlohmann::json msg) {
    const std::string name = msg["msgname"].get<std::string>();
    const tolvan_pb::BodyCodec* codec = tolvan_pb::codecTable().find(tolvan_pb::kPackFlagJson);
    std::optional<std::string> body = codec ? codec->encode(msg) : std::nullopt;
    return {body.value_or(std::string()), name};
}

}  // namespace

Encoded encode_heart_beat_c2s(std::int64_t ms) {
    return encodeRecord({{"msgid", 0}, {"msgname", HEART_BEAT_C2S}, {"time", ms}});
}

Encoded encode_user_reconnect_c2s(const nlohmann::json& playerid, const std::string& authKey) {
    return encodeRecord({{"msgid", 0}, {"msgname", USER_RECONNECT_C2S}, {"playerid", playerid}, {"authkey", authKey}});
}

Encoded encode_user_exit_c2s() { return encodeRecord({{"msgid", 0}, {"msgname", USER_EXIT_C2S}}); }

}  // namespace NetStatusPacket
