#pragma once
// The sign-in messages: stamps the id and name of each request and hands it to the network manager,
// and registers the sign-in manager's reply handlers under the reply names.
#include <memory>

#include <nlohmann/json.hpp>

#include "app/network/NetworkDefine.h"

class LoginManager;

class LoginPacket {
public:
    // Registers the nine reply handlers of the device login, the lobby entry and the binding. They
    // reach the manager only while `alive` has not expired.
    LoginPacket(LoginManager& manager, std::weak_ptr<const void> alive);

    // Each stamps msgid and msgname on the record and sends it.
    void send_user_login_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);                 // 4
    void send_user_enter_lobby_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);           // 28
    void send_platform_bind_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);              // 21
    void send_platform_bind_use_archive_c2s(nlohmann::json msg, bool isLock, const EndpointRecord& http);  // 25

private:
    static void send(nlohmann::json msg, int msgid, const char* msgname, bool isLock, const EndpointRecord& http);
};
