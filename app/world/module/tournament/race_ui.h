#pragma once
// What the tournament windows share: the race record as a server or the samples give it, the top
// bar's tournament mode, and the small layout helpers.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/utils/int64.h"
#include "app/utils/widget_util.h"
#include "engine/core/node.h"

class RaceData;

namespace race_ui {

inline constexpr float kDesignWidth = 2048;  // CONST_CONFIG_SCREEN_WIDTH
inline constexpr const char* kSheet = "ui/csdResources/tournament/tournament.plist";

struct Race {
    std::int64_t id = 0;
    std::int64_t rank = 0;  // 0: the player has not entered the race
    int64::Int64 gold;
    std::int64_t time = 0;  // seconds left, never below 0
    std::int64_t count = 0;
};

// The race of a record; nothing (logged) when `gold` is not the 64-bit wire text or `id`, `rank`, `time`
// or `count` is not a number. A negative time counts as 0.
std::optional<Race> readRace(const nlohmann::json& record);
// The races of a list, the unreadable ones left out.
std::vector<Race> readRaces(const nlohmann::json& list);

// The table of the running tournament manager, else an empty one.
const RaceData& table();

// The top bar in or out of tournament mode, when it is open.
void topBarTournament(bool on);

using widget_util::control;
void show(const engine::NodePtr& node, bool visible);
// The layout's root, or null (logged) when it is missing.
engine::NodePtr loadLayout(const char* path);
// A layout read once and built once per row of a list, so a long list reads and parses its file once.
class RowLayout {
public:
    using Texts = std::vector<std::pair<std::string, std::string>>;
    // Reads the file; a missing one is logged here and builds nothing.
    explicit RowLayout(const char* path);
    RowLayout(const RowLayout&) = delete;  // it points into its own document
    RowLayout& operator=(const RowLayout&) = delete;
    // A new copy of the layout's tree, the named texts showing the strings given (so each is laid out
    // once, with its own string) and the others the layout's; null when the file was missing.
    engine::NodePtr build(const Texts& texts = {});

private:
    const char* path_;
    std::optional<nlohmann::json> doc_;
    // The layout's text nodes by name (the first of a name), with the string the layout gives them.
    std::unordered_map<std::string, std::pair<nlohmann::json*, std::string>> texts_;
};
// Adds a full-screen black layer of opacity `alpha` to `wnd`, then the layout above it with the given
// anchor and position; the layout's root, or null (logged).
engine::NodePtr loadOnBackdrop(engine::Node& wnd, const char* path, std::uint8_t alpha, engine::Vec2 anchor,
                               engine::Vec2 position);
void setText(const engine::NodePtr& root, const std::string& name, const std::string& text);
// (screen width − design width) / 2: how far the screen reaches past the layout on each side.
float extraHalfWidth();

}  // namespace race_ui
