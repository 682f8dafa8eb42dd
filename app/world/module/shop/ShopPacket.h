#pragma once
// The shop's messages (ids 52 to 60) on the game endpoint: its constructor registers the manager's
// six reply handlers; each sender stamps the id and name and hands the record to the network manager.
#include <memory>

#include <nlohmann/json.hpp>

#include "app/network/NetworkDefine.h"

class ShopManager;

class ShopPacket {
public:
    // The handlers reach the manager only while `alive` has not expired.
    ShopPacket(ShopManager& manager, std::weak_ptr<const void> alive);

    // Each gives true when the network manager queued the request.
    bool send_query_store_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);
    bool send_app_store_buy_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);
    bool send_play_store_buy_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);
};
