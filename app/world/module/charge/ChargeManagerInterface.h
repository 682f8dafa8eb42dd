#pragma once
// What the rest of the client calls on the purchase driver (Global::chargeMgr).
#include <functional>

class ChargeManagerInterface {
public:
    virtual ~ChargeManagerInterface() = default;
    // Starts the phone store's billing; nothing on platforms without a store. No result.
    virtual void init() = 0;
    // Sells the catalogue item `goodsid`. `callback` gets true once the game server has credited the
    // purchase, false when the store, the driver or the server refused it (see ChargeHelper).
    virtual void buy(int goodsid, std::function<void(bool)> callback) = 0;
};
