#include "app/world/module/CollectCard/CollectCardData.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/data/json_table.h"
#include "engine/base/log.h"

namespace {

using nlohmann::json;

// The rows of a table that are records; the others are logged and left out.
json recordsOf(json table, const char* file) {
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
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    double out = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(out)) return std::nullopt;
    return out;
}

bool numericallyEqual(const json& a, const json& b) {
    const auto x = asNumber(a);
    const auto y = asNumber(b);
    return x && y && *x == *y;
}

const json* firstRow(const json& rows, const char* key, const json& id, bool numeric) {
    for (const auto& row : rows) {
        auto it = row.find(key);
        if (it == row.end()) continue;
        if (numeric ? numericallyEqual(*it, id) : *it == id) return &row;
    }
    return nullptr;
}

}  // namespace

CollectCardData::CollectCardData()
    : CollectCardData(json_table::read(kGroupTable, json_table::Shape::Array),
                      json_table::read(kCardTable, json_table::Shape::Array),
                      json_table::read(kQualityTable, json_table::Shape::Array)) {}

CollectCardData::CollectCardData(json groups, json cards, json qualities)
    : m_groups(recordsOf(std::move(groups), kGroupTable)),
      m_cards(recordsOf(std::move(cards), kCardTable)),
      m_qualities(recordsOf(std::move(qualities), kQualityTable)) {}

void CollectCardData::updateAllCardsInfo(std::vector<CardInfo> list) {
    if (&list != &cardinfos) cardinfos = std::move(list);
    m_groupInfos.clear();
    for (const CardInfo& card : cardinfos) {
        auto entry = std::find_if(m_groupInfos.begin(), m_groupInfos.end(),
                                  [&](const auto& e) { return e.first == card.groupid; });
        if (entry == m_groupInfos.end()) entry = m_groupInfos.insert(m_groupInfos.end(), {card.groupid, {}});
        entry->second.push_back(card);
    }
}

int CollectCardData::getCardCount(const json& cardid) const {
    if (!cardid.is_number()) return 0;
    for (const CardInfo& card : cardinfos)
        if (json(card.cardid) == cardid) return card.count;
    return 0;
}

int CollectCardData::getGroupCardCount(const json& groupid) const {
    if (!groupid.is_number()) return 0;
    for (const auto& [key, cards] : m_groupInfos)
        if (json(key) == groupid) return static_cast<int>(cards.size());
    return 0;
}

int CollectCardData::isCardsOpen(const json& groupid) const {
    const json* row = groupid.is_null() ? nullptr : firstRow(m_groups, "groupID", groupid, false);
    return row ? static_cast<int>(json_table::wholeField(*row, "isOpen")) : 0;
}

int CollectCardData::getCardGroupNum() const {
    int open = 0;
    for (const auto& row : m_groups) open += json_table::wholeField(row, "isOpen") == 1 ? 1 : 0;
    return open;
}

const json* CollectCardData::getGroupInfoByGroupID(const json& groupid) const {
    if (groupid.is_null()) return nullptr;
    if (const json* row = firstRow(m_groups, "groupID", groupid, true)) return row;
    return m_groups.empty() ? nullptr : &m_groups.front();
}

std::int64_t CollectCardData::getCardGroupAwardsByGroupID(const json& groupid) const {
    const json* row = groupid.is_null() ? nullptr : firstRow(m_groups, "groupID", groupid, true);
    return row ? json_table::wholeField(*row, "gold") : 0;
}

std::optional<std::vector<json>> CollectCardData::getCardGroupInfoByGroupID(const json& groupid) const {
    if (groupid.is_null()) return std::nullopt;
    std::vector<json> rows;
    for (const auto& row : m_cards) {
        auto it = row.find("groupID");
        if (it != row.end() && numericallyEqual(*it, groupid)) rows.push_back(row);
    }
    return rows;
}

std::optional<int> CollectCardData::getOneCardGroupNum(const json& groupid) const {
    auto rows = getCardGroupInfoByGroupID(groupid);
    if (!rows) return std::nullopt;
    return static_cast<int>(rows->size());
}

const json* CollectCardData::getCardInfoByCardID(const json& cardId) const {
    return cardId.is_null() ? nullptr : firstRow(m_cards, "cardID", cardId, true);
}

std::optional<std::string> CollectCardData::getCardQuKPicByQu(const json& qualityid) const {
    const json* row = qualityid.is_null() ? nullptr : firstRow(m_qualities, "quality", qualityid, true);
    if (!row) return std::nullopt;
    return json_table::textField(*row, "color_frame");
}

std::string CollectCardData::cardNumberText(int cardid) { return "#" + std::to_string(cardid - 100100); }
