#pragma once
// What the device login calls on the store adapter's manager (Global::chargeMgr) before the shop is
// part of the client.
class ChargeManagerInterface {
public:
    virtual ~ChargeManagerInterface() = default;
    // Starts the phone store's billing; nothing on platforms without a store. No result.
    virtual void init() = 0;
};
