/*
 * Asks the registered server clock for the time, with the local clock's seconds passed to callMgr
 * as the fallback.
 */
#include "app/world/module/serverdatetime/ServerDateTimeManagerInterface.h"

#include "app/Global.h"
#include "engine/base/clock.h"

std::int64_t serverCurrentTimeStamp() {
    return callMgr(
        global().servertimeMgr, "servertimeMgr:getServerCurrentTimeStamp",
        [](ServerDateTimeManagerInterface& clock) { return clock.getServerCurrentTimeStamp(); },
        engine::clock().nowSeconds());
}
