#pragma once
// What the scenes call on the notice-banner manager (Global::notifyMgr) before it is part of the client.
class NotifyManagerInterface {
public:
    virtual ~NotifyManagerInterface() = default;
    // Closes the scrolling banner and stops the next-notice job; harmless when nothing runs.
    virtual void stop_receiv_notify() = 0;
};
