#pragma once
// The server clock (Global::servertimeMgr): the game server's current time, taken as the last time
// stamp the server sent plus the local seconds since it arrived. Until a stamp arrives it answers the
// local clock.
#include <cstdint>

#include <nlohmann/json.hpp>

#include "app/world/base/BaseManager.h"
#include "app/world/module/serverdatetime/ServerDateTimeData.h"
#include "app/world/module/serverdatetime/ServerDateTimeManagerInterface.h"
#include "app/world/module/serverdatetime/ServerDateTimePacket.h"

class ServerDateTimeManager : public BaseManager, public ServerDateTimeManagerInterface {
public:
    ServerDateTimeManager() : m_packet(*this) {}

    std::int64_t getServerCurrentTimeStamp() const override { return m_data.getServerCurrentTime(); }
    void recv_server_day_init_s2c(const nlohmann::json& msg) { m_data.initServerDateTime(msg); }
    void recv_server_day_change_s2c(const nlohmann::json& msg) { m_data.updateServerDateTime(msg); }

    const ServerDateTimeData& data() const { return m_data; }

private:
    ServerDateTimePacket m_packet;
    ServerDateTimeData m_data;
};
