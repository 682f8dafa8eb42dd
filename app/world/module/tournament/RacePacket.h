#pragma once
// The tournament messages on the game endpoint: the list request (101) and the prize request (106),
// and the six replies, which carry no id the client knows and are dispatched by their names.
#include <memory>

#include <nlohmann/json.hpp>

#include "app/network/NetworkDefine.h"

class RaceManager;

class RacePacket {
public:
    // Registers the manager's six reply handlers; they reach it only while `alive` has not expired.
    RacePacket(RaceManager& manager, std::weak_ptr<const void> alive);

    // Stamp id and name and hand the record over; true when the network manager queued it.
    bool send_query_tournament_info_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);
    bool send_query_tournament_prize_info_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);
};
