#pragma once
// What the scenes, the lobby controller and the machine window call on the notice-banner manager
// (Global::notifyMgr).
#include <nlohmann/json.hpp>

class NotifyManagerInterface {
public:
    virtual ~NotifyManagerInterface() = default;
    // Closes the scrolling banner and stops the next-notice job; harmless when nothing runs.
    virtual void stop_receiv_notify() = 0;
    // Queues one notice record for the banner (a server push, in the lobby or a machine).
    virtual void insert_msg(const nlohmann::json& notice) = 0;
    // Starts showing queued notices on the current scene.
    virtual void start_receiv_notify() = 0;
};
