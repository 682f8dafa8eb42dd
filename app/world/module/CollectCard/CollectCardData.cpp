/*
 * Answers questions about the card tables and the owned cards from indexes, not by walking the
 * lists each time. The tables are filtered and indexed once at construction, and most table
 * lookups go through firstRow, whose flag decides whether a text and a number may match. Owned
 * cards take a separate path: updateAllCardsInfo replaces the list and rebuilds the maps that the
 * two count methods read. Row pointers handed out point into the model's own tables, so they must
 * not outlive it.
 */
#include "app/world/module/CollectCard/CollectCardData.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "app/data/json_table.h"
#include "engine/base/log.h"

namespace {

using nlohmann::json;

// The rows of a table that are records; the others are logged and left out.
json recordsOf(json table, const char* file) {
    // A table that is no array becomes an empty one, so later code can loop over it and call find
    // on each row without checking types.
    json rows = json::array();
    if (!table.is_array()) return rows;
    for (auto& row : table) {
        if (row.is_object())
            rows.push_back(std::move(row));
        else
            engine::logError(std::string("cards: a row of ") + file + " is not a record and is left out");
    }
    return rows;
}

// A number, or a text that is wholly a number.
std::optional<double> asNumber(const json& value) {
    // The whole text must parse: "1002" gives 1002, while "12a", " 12" and an empty text give
    // none. "inf" parses but is turned away by the finite check.
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    double out = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(out)) return std::nullopt;
    return out;
}

// The int `id` stands for: `json(n) == id` holds exactly for this n (an integer in range, or a float
// with no fraction); none for anything else.
std::optional<int> intKey(const json& id) {
    // 1002 and 1002.0 both give 1002; 1002.5, 2147483648 and the text "1002" give none. The range
    // is checked before each cast, as a cast from outside it would change the value or be
    // undefined.
    constexpr auto lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    if (id.is_number_unsigned()) {
        const auto v = id.get<std::uint64_t>();
        return v <= static_cast<std::uint64_t>(hi) ? std::optional<int>(static_cast<int>(v)) : std::nullopt;
    }
    if (id.is_number_integer()) {
        const auto v = id.get<std::int64_t>();
        return v >= lo && v <= hi ? std::optional<int>(static_cast<int>(v)) : std::nullopt;
    }
    if (id.is_number_float()) {
        const double v = id.get<double>();
        if (v >= lo && v <= hi && std::trunc(v) == v) return static_cast<int>(v);
    }
    return std::nullopt;
}

// A bucket key: the number itself, with -0 taken as 0.
std::optional<double> bucketKey(const json& value) {
    // NaN does not equal itself, so a row stored under it could never be found again; it gets no
    // key.
    const auto number = asNumber(value);
    if (!number || std::isnan(*number)) return std::nullopt;
    return *number == 0 ? 0.0 : *number;
}

}  // namespace

CollectCardData::CollectCardData()
    : CollectCardData(json_table::read(kGroupTable, json_table::Shape::Array),
                      json_table::read(kCardTable, json_table::Shape::Array),
                      json_table::read(kQualityTable, json_table::Shape::Array)) {}

// Members are initialised in the order the class declares them, so the tables must stay declared
// ahead of the indexes built from them.
CollectCardData::CollectCardData(json groups, json cards, json qualities)
    : m_groups(recordsOf(std::move(groups), kGroupTable)),
      m_cards(recordsOf(std::move(cards), kCardTable)),
      m_qualities(recordsOf(std::move(qualities), kQualityTable)),
      groupsById_(m_groups, "groupID"),
      cardsById_(m_cards, "cardID"),
      cardsByGroup_(m_cards, "groupID"),
      qualitiesById_(m_qualities, "quality") {}

// Rows are stored by position and added in file order, so the first entry of a bucket is the first
// match in the file.
CollectCardData::KeyIndex::KeyIndex(const json& rows, const char* key) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto it = rows[i].find(key);
        if (it == rows[i].end()) continue;
        if (const auto k = bucketKey(*it)) buckets_[*k].push_back(i);
    }
}

// The two kinds of miss differ: null says the id is no number and the index cannot answer, an
// empty list says that no row has this number. firstRow scans the table only for the first kind.
const std::vector<std::size_t>* CollectCardData::KeyIndex::rowsEqualTo(const json& id) const {
    static const std::vector<std::size_t> none;
    const auto k = bucketKey(id);
    if (!k) return nullptr;
    const auto it = buckets_.find(*k);
    return it == buckets_.end() ? &none : &it->second;
}

// Take a row whose groupID is the number 1002 and the id "1002". Both fall in the same bucket, so
// the numeric search returns the row; the strict one then compares number with text and gives
// null. The at() call cannot throw, because a row without the key is in no bucket.
const json* CollectCardData::firstRow(const json& rows, const KeyIndex& index, const char* key, const json& id,
                                      bool numeric) {
    if (const auto* candidates = index.rowsEqualTo(id)) {
        // Equal as numbers is the bucket itself; equal as it stands is a subset of it in the same order.
        for (std::size_t i : *candidates)
            if (numeric || rows[i].at(key) == id) return &rows[i];
        return nullptr;
    }
    if (numeric) return nullptr;
    // An id that is no number can only equal a row's value as it stands (two equal texts).
    for (const auto& row : rows)
        if (auto it = row.find(key); it != row.end() && *it == id) return &row;
    return nullptr;
}

// The list is a parameter by value, so a caller passing ownedCards() hands over a copy and
// clearing the indexes cannot disturb it. Records of sets 5, 7, 5 give slot 0 to set 5 with two
// records and slot 1 to set 7 with one.
void CollectCardData::updateAllCardsInfo(std::vector<CardInfo> list) {
    if (&list != &cardinfos) cardinfos = std::move(list);
    m_groupInfos.clear();
    ownedCount_.clear();
    groupSlot_.clear();
    for (const CardInfo& card : cardinfos) {
        ownedCount_.emplace(card.cardid, card.count);  // the first record of an id counts
        // The size before the push is the index the new entry will get. For a set already met,
        // emplace changes nothing and returns its old slot.
        const auto [slot, added] = groupSlot_.emplace(card.groupid, m_groupInfos.size());
        if (added) m_groupInfos.push_back({card.groupid, {}});
        m_groupInfos[slot->second].second.push_back(card);
    }
}

int CollectCardData::getCardCount(const json& cardid) const {
    const auto key = intKey(cardid);
    const auto it = key ? ownedCount_.find(*key) : ownedCount_.end();
    return it == ownedCount_.end() ? 0 : it->second;
}

// Counts records, not copies: a single record with a count of 3 adds 1.
int CollectCardData::getGroupCardCount(const json& groupid) const {
    const auto key = intKey(groupid);
    const auto it = key ? groupSlot_.find(*key) : groupSlot_.end();
    return it == groupSlot_.end() ? 0 : static_cast<int>(m_groupInfos[it->second].second.size());
}

// A strict match, unlike the other set lookups here: a text id does not find a row that keeps its
// id as a number, and the answer is then 0.
int CollectCardData::isCardsOpen(const json& groupid) const {
    const json* row = groupid.is_null() ? nullptr : firstRow(m_groups, groupsById_, "groupID", groupid, false);
    return row ? static_cast<int>(json_table::wholeField(*row, "isOpen")) : 0;
}

int CollectCardData::getCardGroupNum() const {
    int open = 0;
    for (const auto& row : m_groups) open += json_table::wholeField(row, "isOpen") == 1 ? 1 : 0;
    return open;
}

const json* CollectCardData::getGroupInfoByGroupID(const json& groupid) const {
    if (groupid.is_null()) return nullptr;
    // The fallback means a result is no proof that the set exists; compare the row's groupID where
    // that matters.
    if (const json* row = firstRow(m_groups, groupsById_, "groupID", groupid, true)) return row;
    return m_groups.empty() ? nullptr : &m_groups.front();
}

std::int64_t CollectCardData::getCardGroupAwardsByGroupID(const json& groupid) const {
    const json* row = groupid.is_null() ? nullptr : firstRow(m_groups, groupsById_, "groupID", groupid, true);
    return row ? json_table::wholeField(*row, "gold") : 0;
}

// The rows are copies, so the caller may change them freely. A text that is no number counts as an
// unknown set and gives an empty list.
std::optional<std::vector<json>> CollectCardData::getCardGroupInfoByGroupID(const json& groupid) const {
    if (groupid.is_null()) return std::nullopt;
    std::vector<json> rows;
    if (const auto* set = cardsByGroup_.rowsEqualTo(groupid))
        for (std::size_t i : *set) rows.push_back(m_cards[i]);
    return rows;
}

std::optional<int> CollectCardData::getOneCardGroupNum(const json& groupid) const {
    auto rows = getCardGroupInfoByGroupID(groupid);
    if (!rows) return std::nullopt;
    return static_cast<int>(rows->size());
}

const json* CollectCardData::getCardInfoByCardID(const json& cardId) const {
    return cardId.is_null() ? nullptr : firstRow(m_cards, cardsById_, "cardID", cardId, true);
}

// None means there is no such quality row.
std::optional<std::string> CollectCardData::getCardQuKPicByQu(const json& qualityid) const {
    const json* row = qualityid.is_null() ? nullptr : firstRow(m_qualities, qualitiesById_, "quality", qualityid, true);
    if (!row) return std::nullopt;
    return json_table::textField(*row, "color_frame");
}

// Card 100101 shows as "#1". An id below 100100 would show a minus sign after the "#".
std::string CollectCardData::cardNumberText(int cardid) { return "#" + std::to_string(cardid - 100100); }
