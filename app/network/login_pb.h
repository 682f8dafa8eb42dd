#pragma once
// The message codec of the TCP transport. A frame body is one message record encoded by the JSON body
// codec (the id map names it, as for HTTP replies); a dealt message goes through the same dispatch by
// message name as the HTTP replies, so a handler registered with the network manager receives it from
// either transport.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/proto/body_codecs.h"
#include "app/proto/msg_dispatcher.h"

class login_pb {
public:
    // Called with each message dealt, before its handler.
    using DealHook = std::function<void(const nlohmann::json& msg)>;

    // `dispatcher` and `codecs` must outlive the codec.
    explicit login_pb(tolvan_pb::MsgDispatcher& dispatcher,
                      const tolvan_pb::CodecTable& codecs = tolvan_pb::codecTable())
        : dispatcher_(&dispatcher), codecs_(&codecs) {}

    // The one-byte form of `n`.
    static std::string encode_uint8(std::uint8_t n);
    // `n` as two bytes, high byte first; absent when it does not fit 16 bits.
    static std::optional<std::string> encode_uint16(std::size_t n);

    // The frame body of a message record; absent (logged) when it does not encode.
    std::optional<std::string> encode(const nlohmann::json& msg) const;
    // Decodes one frame body and hands the message to the deal hook, then to its handler by name. A body
    // that is not one message is logged and dropped.
    void deal(std::string_view body);
    // Registers the handler of a message name with the dispatch.
    void regist(const std::string& name, tolvan_pb::MsgHandler handler);
    void regist_ondeal(DealHook hook) { ondeal_ = std::move(hook); }

private:
    tolvan_pb::MsgDispatcher* dispatcher_;
    const tolvan_pb::CodecTable* codecs_;
    DealHook ondeal_;
};
