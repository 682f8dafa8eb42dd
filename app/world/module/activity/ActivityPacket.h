#pragma once
// The bonus message (64 "play_lottery_c2s") and its two replies (65, 66) on the game endpoint.
#include <memory>

#include <nlohmann/json.hpp>

#include "app/network/NetworkDefine.h"

class ActivityManager;

class ActivityPacket {
public:
    // Registers the manager's handlers of 65 and 66; they reach it only while `alive` has not expired.
    ActivityPacket(ActivityManager& manager, std::weak_ptr<const void> alive);

    // Stamps id 64 and its name and hands the record over; true when the network manager queued it.
    bool send_play_lottery_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);
};
