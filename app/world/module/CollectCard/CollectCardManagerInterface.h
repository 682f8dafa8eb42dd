#pragma once
// What the lobby and the machine call on the card manager (Global::cardMgr).
//
// Every result function the card manager keeps travels with its owner's node handle: a function whose
// owner is gone, or is not in the current scene, is never called. The card popups open with
//     CARDWIN_WND:       (WndResultFunc, std::vector<int> card ids[, engine::NodeHandle owner])
//     COLLECTFINISH_WND: (WndResultFunc, std::int64_t coins, nlohmann::json set row[, engine::NodeHandle owner])
// and hand back ("CardWinWnd", int set id or nothing) and ("CollectFinishWnd", std::int64_t coins). A
// popup opened without an owner calls its result function whatever became of the opener.
// A set reward whose owner cannot take it is credited to the player record by the card manager.
#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/node.h"

// One owned card of the last card-list reply.
struct CardInfo {
    int cardid = 0;
    int count = 0;
    int groupid = 0;
};

class CollectCardDataInterface {
public:
    virtual ~CollectCardDataInterface() = default;
    // The player's owned cards; empty before the first card-list reply.
    virtual std::vector<CardInfo> getAllCardsInfo() const = 0;
    // The card-set row of `groupid`; the first set row when none has it; null for no id.
    virtual const nlohmann::json* getGroupInfoByGroupID(int groupid) const = 0;
};

class CollectCardManagerInterface {
public:
    virtual ~CollectCardManagerInterface() = default;
    // Asks for the player's cards; with `isCardWnd` the album opens on this query's own reply.
    virtual void send_query_card_info_c2s(bool isCardWnd) = 0;
    // Claims a completed set's reward. `callback` gets the reply record (success or refusal) once, while
    // `owner` exists and is in the current scene; otherwise the card manager credits a granted reward
    // itself and shows it without a result function.
    virtual void send_collect_card_group_reward_c2s(int groupid, engine::NodeHandle owner,
                                                    std::function<void(const nlohmann::json&)> callback) = 0;
    // The card data (m_data); null before the manager has any.
    virtual const CollectCardDataInterface* cardData() const = 0;
};
