#pragma once
// The handler table of the reply messages and their delivery by message name. The network
// manager owns one: it registers the features' handlers here and hands every reply packet to
// process() once the reply's serial has been acknowledged.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/proto/body_codecs.h"

namespace tolvan_pb {

using MsgHandler = std::function<void(const nlohmann::json& msg)>;

class MsgDispatcher {
public:
    // `codecs` must outlive the dispatcher.
    explicit MsgDispatcher(const CodecTable& codecs = codecTable()) : codecs_(&codecs) {}

    // Stores `fun` under `msgname`, replacing (with a log line) one stored before; an empty
    // `fun` leaves the name without a handler.
    void register_msg_processor(const std::string& msgname, MsgHandler fun);

    // Decodes the reply in full, then calls the handler of each message in record order.
    void process(std::string_view netpacket);
    // The messages of a reply packet, named by their ids; absent (logged) when the packet cannot be
    // read or holds no message.
    std::optional<std::vector<nlohmann::json>> decodeReply(std::string_view netpacket) const;
    // Calls the handler of each message in order. A message without a name or handler is logged
    // and skipped; the ones after it still arrive. Handlers may send requests and register or
    // replace handlers, later messages see the change.
    void deliverAll(const std::vector<nlohmann::json>& msgs);

private:
    void deliver(const nlohmann::json& msg);

    const CodecTable* codecs_;
    // Shared so a handler that replaces itself while running stays alive until it returns.
    std::map<std::string, std::shared_ptr<const MsgHandler>, std::less<>> tolvan_pb_msg_callbacks;
};

}  // namespace tolvan_pb
