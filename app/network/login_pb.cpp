/*
 * Carries message records to and from frame bodies with the JSON body codec, and hands decoded
 * ones to the dispatcher shared with the HTTP replies. The codec is looked up at each call, so
 * with no JSON entry in the table encode answers absent and deal drops the frame.
 */
#include "app/network/login_pb.h"

#include "app/proto/tolvan_pb.h"
#include "engine/base/log.h"

std::string login_pb::encode_uint8(std::uint8_t n) { return std::string(1, static_cast<char>(n)); }

std::optional<std::string> login_pb::encode_uint16(std::size_t n) { return tolvan_pb::encode_uint16(n); }

std::optional<std::string> login_pb::encode(const nlohmann::json& msg) const {
    const tolvan_pb::BodyCodec* codec = codecs_->find(tolvan_pb::kPackFlagJson);
    std::optional<std::string> body = codec ? codec->encode(msg) : std::nullopt;
    if (!body) engine::logWarning("login_pb: a message that does not encode; not sent");
    return body;
}

void login_pb::deal(std::string_view body) {
    const tolvan_pb::BodyCodec* codec = codecs_->find(tolvan_pb::kPackFlagJson);
    std::optional<nlohmann::json> msg = codec ? codec->decode(body) : std::nullopt;
    if (!msg) {
        engine::logWarning("login_pb: a frame of " + std::to_string(body.size()) +
                           " bytes that is not one message; dropped");
        return;
    }
    // The hook comes first and does not depend on the packet built below, so TcpClient's locks are
    // released before the handler runs, even when no packet results.
    if (ondeal_) ondeal_(*msg);
    // The dispatch takes packets: the message travels as the one record of a JSON packet.
    std::optional<tolvan_pb::Packet> packet = tolvan_pb::encode(*msg, tolvan_pb::kPackFlagJson, *codecs_);
    if (!packet) return;  // logged by the framing
    dispatcher_->process(*packet);
}

void login_pb::regist(const std::string& name, tolvan_pb::MsgHandler handler) {
    dispatcher_->register_msg_processor(name, std::move(handler));
}
