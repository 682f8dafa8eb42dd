/*
 * Gives the player's name, and on each call first logs the record as JSON, with exp and gold as
 * decimal strings and null for a missing device_id.
 */
#include "app/Role.h"

#include <nlohmann/json.hpp>

#include "app/utils/quickLog.h"

const std::string& Role::getName() const {
    nlohmann::json record = {
        {"lv", lv},
        {"vip", vip},
        {"vipexp", vipexp},
        {"name", name},
        {"id", id},
        {"exp", int64::i64_toString10(exp)},
        {"gold", int64::i64_toString10(gold)},
        {"collect_time", collect_time},
        {"themeids", themeids},
        {"device_id", device_id ? nlohmann::json(*device_id) : nlohmann::json()},
    };
    quickLog::dump("Role", record);
    return name;
}
