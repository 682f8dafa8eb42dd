#pragma once
// The card messages (ids 40 to 45) on the game endpoint: the constructor registers the manager's four
// reply handlers; each sender stamps the id and name and hands the record to the network manager.
#include <memory>

#include <nlohmann/json.hpp>

#include "app/network/NetworkDefine.h"

class CollectCardManager;

class CardPacket {
public:
    // The handlers reach the manager only while `alive` has not expired.
    CardPacket(CollectCardManager& manager, std::weak_ptr<const void> alive);

    // Each gives true when the network manager queued the request.
    bool send_query_card_info_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);
    bool send_collect_card_group_reward_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);
};
