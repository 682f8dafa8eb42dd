#pragma once
// The card model: the player's owned cards as the game server last listed them (plus the cards that
// card-win popups appended since), the per-set index built from them, and the three card tables.
//
// Lookups that compare ids "as they stand" treat the set id 1002 and the text "1002" as different;
// the ones that compare "as numbers" find the set either way. A null argument is "no id". Every search
// takes the first match in list or file order. Every lookup goes through an index (by id, in that
// order), so a step through 120 sets costs what it does through 12.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/world/module/CollectCard/CollectCardManagerInterface.h"

class CollectCardData : public CollectCardDataInterface {
public:
    static constexpr const char* kGroupTable = "data/game_card_group.json";
    static constexpr const char* kCardTable = "data/game_card_info.json";
    static constexpr const char* kQualityTable = "data/game_card_quality.json";

    // Reads the three tables (a missing or broken one is logged and stays empty).
    CollectCardData();
    // Tables given directly, for tests.
    CollectCardData(nlohmann::json groups, nlohmann::json cards, nlohmann::json qualities);

    // ---- owned cards ----
    std::vector<CardInfo> getAllCardsInfo() const override { return cardinfos; }
    // The owned list itself: whoever changes it calls updateAllCardsInfo(ownedCards()) afterwards.
    std::vector<CardInfo>& ownedCards() { return cardinfos; }
    // The list becomes the owned list and the per-set index is rebuilt.
    void updateAllCardsInfo(std::vector<CardInfo> list);
    // Per set met in the owned list, in first-met order: the set id and its owned records in list order.
    const std::vector<std::pair<int, std::vector<CardInfo>>>& groupInfos() const { return m_groupInfos; }

    // `count` of the first owned record of that card id (as it stands); 0 when none.
    int getCardCount(const nlohmann::json& cardid) const;
    // The number of owned records of that set (as it stands); 0 when none.
    int getGroupCardCount(const nlohmann::json& groupid) const;

    // ---- tables ----
    const nlohmann::json& m_configGroupInfo() const { return m_groups; }
    const nlohmann::json& m_configcardInfo() const { return m_cards; }
    // `isOpen` of the set row (as it stands); 0 when none.
    int isCardsOpen(const nlohmann::json& groupid) const;
    // The number of set rows whose `isOpen` is 1.
    int getCardGroupNum() const;
    // The set row (as numbers); the first row for an id the table lacks; null for no id or no rows.
    const nlohmann::json* getGroupInfoByGroupID(const nlohmann::json& groupid) const;
    const nlohmann::json* getGroupInfoByGroupID(int groupid) const override {
        return getGroupInfoByGroupID(nlohmann::json(groupid));
    }
    // `gold` of the set row (as numbers); 0 when none.
    std::int64_t getCardGroupAwardsByGroupID(const nlohmann::json& groupid) const;
    // The set's card rows (as numbers) in file order; none for no id, empty for an unknown set.
    std::optional<std::vector<nlohmann::json>> getCardGroupInfoByGroupID(const nlohmann::json& groupid) const;
    // The number of the set's card rows; none for no id.
    std::optional<int> getOneCardGroupNum(const nlohmann::json& groupid) const;
    // The card row (as numbers); null when none.
    const nlohmann::json* getCardInfoByCardID(const nlohmann::json& cardId) const;
    // `color_frame` of the quality row (as numbers); none when none.
    std::optional<std::string> getCardQuKPicByQu(const nlohmann::json& qualityid) const;

    // The number the player sees: "#" and the card id minus 100100.
    static std::string cardNumberText(int cardid);

private:
    // The rows of one table by the numeric value of one key (a number or a text that is wholly one), in
    // file order; rows whose key is missing or not numeric are in no bucket.
    class KeyIndex {
    public:
        KeyIndex() = default;
        KeyIndex(const nlohmann::json& rows, const char* key);
        // The rows whose key equals `id` as numbers, in file order (empty when none); null for an id that
        // is no number.
        const std::vector<std::size_t>* rowsEqualTo(const nlohmann::json& id) const;

    private:
        std::unordered_map<double, std::vector<std::size_t>> buckets_;
    };

    // The first row of `rows` whose `key` equals `id` (as numbers, or as it stands); null when none.
    static const nlohmann::json* firstRow(const nlohmann::json& rows, const KeyIndex& index, const char* key,
                                          const nlohmann::json& id, bool numeric);

    std::vector<CardInfo> cardinfos;
    std::vector<std::pair<int, std::vector<CardInfo>>> m_groupInfos;
    nlohmann::json m_groups = nlohmann::json::array();
    nlohmann::json m_cards = nlohmann::json::array();
    nlohmann::json m_qualities = nlohmann::json::array();
    // Kept in step with the owned list by updateAllCardsInfo: a card id's first record's count, and a
    // set id's place in m_groupInfos.
    std::unordered_map<int, int> ownedCount_;
    std::unordered_map<int, std::size_t> groupSlot_;
    // The tables never change after construction.
    KeyIndex groupsById_, cardsById_, cardsByGroup_, qualitiesById_;
};
