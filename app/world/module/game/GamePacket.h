#pragma once
// The machine messages: stamps the id and name of each request and hands it to the network manager,
// and registers the machine manager's eight reply handlers under the reply names.
#include <memory>

#include <nlohmann/json.hpp>

#include "app/network/NetworkDefine.h"

class GameManager;

class GamePacket {
public:
    // The handlers reach the manager only while `alive` has not expired.
    GamePacket(GameManager& manager, std::weak_ptr<const void> alive);

    // Each stamps msgid and msgname on the record and sends it.
    void send_user_theme_spin_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);       // 34
    void send_query_mini_game_info_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);  // 46
    void send_play_mini_game_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);        // 49
    void send_notify_user_win_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);       // 120
};
