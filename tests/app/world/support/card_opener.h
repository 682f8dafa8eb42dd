#pragma once
// The machine window's part in the card road, for the card tests: it opens the card-win popup with a
// spin's cards, claims the set the popup reports, opens the set-complete popup on the reward and adds
// the coins to the player record when that popup closes.
#include <any>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/utils/int64.h"
#include "app/world/base/WndArgs.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/CollectCard/CollectCardManagerInterface.h"
#include "engine/core/node.h"

namespace testing_support {

class CardOpener : public engine::Node {
public:
    WndResultFunc resultFunc() {
        std::weak_ptr<CardOpener> weak = std::static_pointer_cast<CardOpener>(self());
        return [weak](std::optional<std::string_view> name, const std::any& value) {
            if (auto o = weak.lock()) o->eventCallback(name, value);
        };
    }
    // A spin reply: its cards, if any, go to the card-win popup.
    void onSpin(const nlohmann::json& reply) {
        spins.push_back(reply);
        const nlohmann::json ids = reply["rewardinfo"].value("cardids", nlohmann::json::array());
        if (!ids.empty()) openCardWin(ids.get<std::vector<int>>());
    }
    void openCardWin(std::vector<int> ids) {
        global().popwndMgr->open(WND_NAME::CARDWIN_WND, {resultFunc(), std::move(ids), handle()});
    }
    void eventCallback(std::optional<std::string_view> name, const std::any& value) {
        results.emplace_back(name.value_or(""), value);
        if (name == WND_NAME::CARDWIN_WND) {
            if (const int* set = std::any_cast<int>(&value)) claim(*set);
        } else if (name == WND_NAME::COLLECTFINISH_WND) {
            if (const auto* coins = std::any_cast<std::int64_t>(&value)) {
                Role& role = global().role;
                role.gold = int64::i64_add(role.gold, int64::i64(static_cast<std::uint32_t>(*coins)));
                ++credits;
            }
        }
    }
    void claim(int set) {
        std::weak_ptr<CardOpener> weak = std::static_pointer_cast<CardOpener>(self());
        global().cardMgr->send_collect_card_group_reward_c2s(set, handle(), [weak, set](const nlohmann::json& reply) {
            auto o = weak.lock();
            if (!o) return;
            o->replies.push_back(reply);
            if (!reply.contains("gold")) return;
            const nlohmann::json* row = global().cardMgr->cardData()->getGroupInfoByGroupID(set);
            global().popwndMgr->open(WND_NAME::COLLECTFINISH_WND,
                                     {o->resultFunc(), reply["gold"].get<std::int64_t>(), *row, o->handle()});
        });
    }

    std::vector<std::pair<std::string, std::any>> results;  // every hand-back, in order
    std::vector<nlohmann::json> spins, replies;             // spin replies, claim replies
    int credits = 0;                                        // set rewards added
};

}  // namespace testing_support
