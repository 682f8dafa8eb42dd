#pragma once
// The session of the signed-in device, a record of the run's registry (Global::SessionData), so every
// start, soft restarts included, begins without one. The secret key is only ever signed with: neither
// it nor the session id may reach the log.
#include <string>

struct SessionRecord {
    std::string sessionid;   // from the login reply; sent as "session-id:" when not empty
    std::string secretKey;   // from the login reply; never sent
    std::string loginTime;   // from the login reply; nothing reads it
    int CONTENT_TYPE = 106;  // pack flag of every request packet: JSON bodies
};
