#pragma once
// The server clock's packet class. The clock's two messages have no handler registered with the
// transport, so it registers nothing and sends nothing.
class ServerDateTimeManager;

class ServerDateTimePacket {
public:
    explicit ServerDateTimePacket(ServerDateTimeManager&) {}
};
