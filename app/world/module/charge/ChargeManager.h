#pragma once
// The purchase driver (Global::chargeMgr): sells catalogue items through the phone's store with its
// one store adapter (see ChargeHelper).
#include <functional>

#include "app/world/base/BaseManager.h"
#include "app/world/module/charge/ChargeHelper.h"
#include "app/world/module/charge/ChargeManagerInterface.h"

class ChargeManager : public BaseManager, public ChargeManagerInterface {
public:
    ChargeManager() = default;

    // Called at every device login.
    void init() override { m_helper.init(); }
    // Sells the item with an empty payload.
    void buy(int goodsid, std::function<void(bool)> callback) override {
        m_helper.buy(goodsid, std::move(callback), "");
    }
    void doClean() override {}

    ChargeHelper& helper() { return m_helper; }

private:
    ChargeHelper m_helper;
};
