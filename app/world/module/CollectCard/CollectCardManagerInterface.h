#pragma once
// What the lobby and the machine call on the card manager (Global::cardMgr) before the card collection
// is part of the client. The field stays empty until then; callers go through callMgr.
#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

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
    // Asks for the player's cards; with `isCardWnd` the album opens on the reply (the last call decides).
    virtual void send_query_card_info_c2s(bool isCardWnd) = 0;
    // Claims a completed set's reward; `callback` gets the reply record on success and refusal alike.
    virtual void send_collect_card_group_reward_c2s(int groupid,
                                                    std::function<void(const nlohmann::json&)> callback) = 0;
    // The card data (m_data); null before the manager has any.
    virtual const CollectCardDataInterface* cardData() const = 0;
};
