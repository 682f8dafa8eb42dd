/*
 * Turns one reply packet into handler calls in two stages. decodeReply reads the whole packet
 * first, so a bad record anywhere means that no handler runs at all, even for the good records
 * before it. deliverAll then looks up each message's msgname in the handler table, one message at
 * a time.
 */
#include "app/proto/msg_dispatcher.h"

#include <optional>
#include <utility>
#include <vector>

#include "app/proto/tolvan_pb.h"
#include "engine/base/log.h"

namespace tolvan_pb {

void MsgDispatcher::register_msg_processor(const std::string& msgname, MsgHandler fun) {
    auto it = tolvan_pb_msg_callbacks.find(msgname);
    if (it != tolvan_pb_msg_callbacks.end()) {
        engine::logWarning("this message has been registered!!!! " + msgname);
        tolvan_pb_msg_callbacks.erase(it);
    }
    // An empty handler is not stored, so a name found in the table can be called; calling an empty
    // std::function would throw.
    if (fun) tolvan_pb_msg_callbacks.emplace(msgname, std::make_shared<const MsgHandler>(std::move(fun)));
}

void MsgDispatcher::process(std::string_view netpacket) {
    if (auto msgs = decodeReply(netpacket)) deliverAll(*msgs);
}

std::optional<std::vector<nlohmann::json>> MsgDispatcher::decodeReply(std::string_view netpacket) const {
    std::optional<std::vector<nlohmann::json>> msgs = decode(netpacket, *codecs_);
    // decode accepts a packet that holds the flag byte alone and returns an empty list; here that
    // counts as a failure too.
    if (!msgs || msgs->empty()) {
        engine::logError("decode Error!!!!!");
        return std::nullopt;
    }
    return msgs;
}

void MsgDispatcher::deliverAll(const std::vector<nlohmann::json>& msgs) {
    for (const nlohmann::json& msg : msgs) deliver(msg);
}

void MsgDispatcher::deliver(const nlohmann::json& msg) {
    auto name = msg.find("msgname");
    if (name == msg.end() || !name->is_string()) {
        auto id = msg.find("msgid");
        // dump() keeps the quotes of a text id, so 35 and "35" look different in the log.
        const std::string shownId =
            id != msg.end() && (id->is_number_integer() || id->is_string()) ? id->dump() : "none";
        engine::logWarning("No dealer function registed, can not deal the msg: (no name, msgid " + shownId + ")");
        return;
    }
    const auto& msgname = name->get_ref<const std::string&>();
    engine::logDebug("<=======================" + msgname);

    auto it = tolvan_pb_msg_callbacks.find(msgname);
    if (it == tolvan_pb_msg_callbacks.end()) {
        engine::logWarning("No dealer function registed, can not deal the msg:" + msgname);
        return;
    }
    // After this copy `it` is no longer used: the handler may erase this very entry, which would
    // leave the iterator dangling.
    std::shared_ptr<const MsgHandler> handler = it->second;
    (*handler)(msg);
}

}  // namespace tolvan_pb
