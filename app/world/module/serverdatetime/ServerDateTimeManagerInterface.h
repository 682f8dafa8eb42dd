#pragma once
// What the time texts read from the server clock (Global::servertimeMgr); ServerDateTimeManager
// implements it.
#include <cstdint>

class ServerDateTimeManagerInterface {
public:
    virtual ~ServerDateTimeManagerInterface() = default;
    // The server's current unix time in whole seconds.
    virtual std::int64_t getServerCurrentTimeStamp() const = 0;
};

// The server's current unix time in whole seconds; the local clock's when no server clock exists.
std::int64_t serverCurrentTimeStamp();
