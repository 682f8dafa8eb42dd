#pragma once
// The player record held in Global::role. Its fields are public: the lobby entry fills them and the
// spin, purchase and reward replies change them in place.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/utils/int64.h"

class Role {
public:
    int lv = 1;
    int vip = 1;     // status tier, 1 to 8
    int vipexp = 1;  // status points (1, not 0, before the lobby entry)
    std::string name;
    int id = 0;
    int64::Int64 exp;   // experience
    int64::Int64 gold;  // coin balance
    std::int64_t collect_time = 0;
    std::vector<int> themeids;             // machine ids the player owns
    std::optional<std::string> device_id;  // set by the device login

    int getlv() const { return lv; }
    int getVip() const { return vip; }
    int getVipexp() const { return vipexp; }
    int getRoleID() const { return id; }
    const int64::Int64& getExp() const { return exp; }
    void setExp(const int64::Int64& value) { exp = value; }
    const int64::Int64& getGold() const { return gold; }
    void setGold(const int64::Int64& value) { gold = value; }
    std::int64_t getCollect_time() const { return collect_time; }
    void setCollect_time(std::int64_t value) { collect_time = value; }
    const std::vector<int>& getThemeids() const { return themeids; }
    // Writes a dump of the whole record to the log, then gives the name.
    const std::string& getName() const;
};
