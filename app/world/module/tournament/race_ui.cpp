/*
 * Turns server records into checked races and gives the tournament windows their common layout
 * helpers. Reading is strict per record but tolerant per list: a bad record is logged and dropped,
 * and the rest go on. Layouts are either loaded directly, for single windows, or parsed once into
 * a RowLayout that is built again for each row with its own texts. The node helpers accept a
 * missing node or manager, so a window with an incomplete layout still opens.
 */
#include "app/world/module/tournament/race_ui.h"

#include "app/Global.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "app/world/module/tournament/RaceData.h"
#include "app/world/module/tournament/RaceManager.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/color_layer.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/text.h"

namespace race_ui {
namespace {

std::optional<std::int64_t> number(const nlohmann::json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end() || !it->is_number()) return std::nullopt;
    // Integers are read directly, because going through double would lose digits above 2^53. A
    // fraction is cut towards zero, so 12.9 becomes 12.
    if (it->is_number_integer()) return it->get<std::int64_t>();
    return static_cast<std::int64_t>(it->get<double>());
}

}  // namespace

std::optional<Race> readRace(const nlohmann::json& record) {
    if (!record.is_object()) {
        engine::logWarning("tournament: a race that is not a record is skipped");
        return std::nullopt;
    }
    const auto id = number(record, "id"), rank = number(record, "rank"), time = number(record, "time"),
               count = number(record, "count");
    const auto gold = record.find("gold");
    std::optional<int64::Int64> amount;
    if (gold != record.end() && gold->is_string()) amount = int64::i64_hexStringToi64(gold->get<std::string>());
    // All five fields are required, and 0 is a valid value, which is why the test is on presence
    // and not on the number.
    if (!id || !rank || !time || !count || !amount) {
        engine::logWarning(
            "tournament: a race without a numeric id, rank, time and count and a 64-bit gold is skipped: " +
            record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        return std::nullopt;
    }
    // A time of -5 is stored as 0, so countdowns can rely on a value that is not negative.
    return Race{*id, *rank, *amount, std::max<std::int64_t>(*time, 0), *count};
}

std::vector<Race> readRaces(const nlohmann::json& list) {
    std::vector<Race> races;
    // A null or other non-array value gives an empty result, the same as an empty list.
    if (!list.is_array()) return races;
    for (const auto& record : list)
        if (auto race = readRace(record)) races.push_back(*race);
    return races;
}

const RaceData& table() {
    // Static, so the reference stays valid after the return. The other result refers to data
    // inside the manager and must not be kept beyond the manager's life.
    static const RaceData empty{nlohmann::json::array()};
    if (!Global::hasCurrent()) return empty;
    auto manager = std::dynamic_pointer_cast<RaceManager>(global().raceMgr);
    return manager ? manager->m_data() : empty;
}

void topBarTournament(bool on) {
    callMgr(global().uicenterMgr, "uicenterMgr:m_topwnd", [on](UICenterManagerInterface& lobby) {
        if (auto bar = lobby.m_topwnd()) on ? bar->enterTournament() : bar->leaveTournament();
    });
}

void show(const engine::NodePtr& node, bool visible) {
    if (node) node->setVisible(visible);
}

void setText(const engine::NodePtr& root, const std::string& name, const std::string& text) {
    if (auto label = control<engine::ui::Text>(root, name)) label->setString(text);
}

engine::NodePtr loadLayout(const char* path) {
    auto loaded = engine::ui::LayoutLoader::instance().load(path);
    if (!loaded) engine::logError(std::string("tournament: the layout ") + path + " is missing");
    return loaded.root;
}

// Only the pointer to the path is kept, and build uses it later, so the string has to outlive this
// object; a literal does.
RowLayout::RowLayout(const char* path) : path_(path), doc_(engine::ui::LayoutLoader::readDocument(path)) {
    if (!doc_) {
        engine::logError(std::string("tournament: the layout ") + path + " is missing");
        return;
    }
    // Walks the tree with an explicit stack instead of recursion. The stored node pointers stay
    // valid because build changes only text values and does not add or move nodes.
    std::vector<nlohmann::json*> open = {&(*doc_)["root"]};
    while (!open.empty()) {
        nlohmann::json* node = open.back();
        open.pop_back();
        if (!node->is_object()) continue;
        const auto name = node->find("name");
        if (node->value("type", "") == "Text" && name != node->end() && name->is_string())
            texts_.try_emplace(name->get<std::string>(), node, node->value("text", ""));
        if (auto children = node->find("children"); children != node->end() && children->is_array())
            for (auto& child : *children) open.push_back(&child);
    }
}

engine::NodePtr RowLayout::build(const Texts& texts) {
    if (!doc_) return nullptr;
    // The given strings go into the document for this build only; the layout's own come back after.
    auto write = [&](bool given) {
        // Names the layout does not have are skipped. If the layout says "0" and a row gives "#3",
        // the tree is built with "#3" and the document returns to "0"; otherwise a later row that
        // leaves the name out would show "#3" too.
        for (const auto& [name, value] : texts)
            if (auto it = texts_.find(name); it != texts_.end())
                (*it->second.first)["text"] = given ? value : it->second.second;
    };
    write(true);
    auto root = engine::ui::LayoutLoader::instance().loadFromJson(*doc_, path_).root;
    write(false);
    return root;
}

engine::NodePtr loadOnBackdrop(engine::Node& wnd, const char* path, std::uint8_t alpha, engine::Vec2 anchor,
                               engine::Vec2 position) {
    auto black = engine::ColorLayer::create({0, 0, 0, alpha});
    black->setAnchorPoint({0, 0});
    // Order -1 keeps the black layer behind the layout. It is added first and stays even when the
    // layout is missing and null is returned.
    wnd.addChild(black, -1);
    auto root = loadLayout(path);
    if (!root) return nullptr;
    root->setAnchorPoint(anchor);
    root->setPosition(position.x, position.y);
    wnd.addChild(root);
    return root;
}

// A screen 2436 wide gives 194, and one narrower than the design gives a negative value, such as
// -64 for 1920.
float extraHalfWidth() { return (engine::Director::instance().getVisibleSize().width - kDesignWidth) / 2; }

}  // namespace race_ui
