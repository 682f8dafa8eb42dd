#pragma once
// The server's clock: the last time stamp the server sent and the local second it arrived at.
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

class ServerDateTimeData {
public:
    // The server's date and time at sign-in ("timestamp", unix seconds).
    void initServerDateTime(const nlohmann::json& msg) { setStamp(msg); }
    // The server's day has changed ("timestamp", unix seconds).
    void updateServerDateTime(const nlohmann::json& msg) { setStamp(msg); }
    // The server's unix time now: the stamp plus the local seconds since it arrived; the local clock
    // before any stamp.
    std::int64_t getServerCurrentTime() const;

    // ---- state ----
    const std::optional<std::int64_t>& serverTimeStamp() const { return m_servertimestamp; }
    std::int64_t receivedAt() const { return m_currenttime; }

private:
    void setStamp(const nlohmann::json& msg);

    std::optional<std::int64_t> m_servertimestamp;
    std::int64_t m_currenttime = 0;
};
