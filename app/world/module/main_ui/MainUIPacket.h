#pragma once
// The lobby's messages: stamps the requests with their id and name for the network manager, and
// registers the lobby controller's reply handlers (which do nothing once the controller is gone).
#include <memory>

#include <nlohmann/json.hpp>

#include "app/network/NetworkDefine.h"

class UICenterManager;

class MainUIPacket {
public:
    MainUIPacket(UICenterManager& manager, std::weak_ptr<const void> alive);

    void send_user_enter_theme_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);
    void send_user_theme_unlock_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);
    void send_query_lottery_info_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);
};
