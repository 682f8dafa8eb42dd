/*
 * Turns server time messages into a pair, the server's stamp and the local second it was taken at,
 * and extrapolates the current server time from that pair.
 */
#include "app/world/module/serverdatetime/ServerDateTimeData.h"

#include <cmath>

#include "app/utils/time_util.h"
#include "engine/base/log.h"

void ServerDateTimeData::setStamp(const nlohmann::json& msg) {
    const nlohmann::json stamp = msg.is_object() ? msg.value("timestamp", nlohmann::json()) : nlohmann::json();
    std::int64_t seconds = 0;
    if (stamp.is_number_integer()) {
        seconds = stamp.get<std::int64_t>();
    } else if (stamp.is_number_float() && std::isfinite(stamp.get<double>()) && std::abs(stamp.get<double>()) < 1e15) {
        // The 1e15 bound keeps the cast within 64 bits; the fraction is dropped, so 12.9 becomes
        // 12.
        seconds = static_cast<std::int64_t>(stamp.get<double>());
    } else {
        engine::logWarning("ServerDateTimeData: a server time without a usable timestamp; ignored");
        return;
    }
    // Both values change together, and a rejected message leaves both as they were.
    m_servertimestamp = seconds;
    m_currenttime = time_util::getUnixTime();
}

std::int64_t ServerDateTimeData::getServerCurrentTime() const {
    const std::int64_t now = time_util::getUnixTime();
    if (!m_servertimestamp) return now;
    // With stamp 1000 taken at local second 400, a local 460 gives 1060.
    return *m_servertimestamp + (now - m_currenttime);
}
