#pragma once
// The tournament lobby: a full-screen window of the lobby scene under the top bar (in tournament mode)
// listing races in two sections, "My Tournament:" (entered, rank not 0) and "Tournament:", each row
// with the prize, the players or the player's place, a countdown under a clock coloured by the time
// left, and the race's machines in a strip that slides open. A tab bar switches panels. It opens with
// the built-in sample races; a tournament-list reply replaces them.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/world/base/BaseWnd.h"
#include "app/world/module/tournament/race_ui.h"

namespace engine::ui {
class ScrollView;
class Button;
class Text;
class ImageView;
}  // namespace engine::ui

class RaceLobbyWnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/tournament/race_lobby.csb";
    static constexpr const char* kTitleLayout = "ui/tournament/race_lobby_title.csb";
    static constexpr const char* kItemLayout = "ui/tournament/race_lobby_item.csb";
    static constexpr float kTitleHeight = 100;
    static constexpr float kBodyHeight = 228;
    static constexpr float kTitleStripHeight = 84;
    static constexpr float kStripWidth = 430;  // the machine strip's width in the layout, shut
    static constexpr float kSlideSeconds = 0.1f;

    // The five races the window opens with.
    static nlohmann::json sampleRaces();

    RaceLobbyWnd() = default;
    void init() override;

    // The manager's once-a-second tick: counts every race down (when a list is built).
    void updateFrame(std::int64_t now);
    // Sorts the races by rank, highest first (stable), and rebuilds the list; an absent or empty list,
    // or one without a readable race, is logged and changes nothing.
    void raceLobbyReload(const nlohmann::json& list);
    // Tournament mode off, the bottom bar back, the window hidden (the manager destroys it).
    void onCloseWnd();

    // ---- steps, public for tests ----
    void initList(std::vector<race_ui::Race> races);
    engine::NodePtr initOneTitle(const std::string& text);
    engine::NodePtr initOneItemInfo(const race_ui::Race& race, race_ui::RowLayout& layout);
    void updateList();
    // A release on a row's arrow: opens or shuts the strip of `row`.
    void moveButton(const engine::NodePtr& row, int machines);
    void adaptePosition();
    // One of the three tabs: 0 tournament, 1 history, 2 info.
    void selectTab(int tab);

    const std::vector<race_ui::Race>& info() const { return info_; }
    std::shared_ptr<engine::ui::ScrollView> raceList() const { return list_; }
    // The holder of a race's row (as large as what the row draws, so the list can skip it), or none.
    engine::NodePtr rowOf(std::int64_t id) const;
    float rowHeight() const { return rowHeight_; }
    engine::NodePtr csb;

private:
    // What a race's tick changes: the countdown and the clock of the row its id finds. A row far from
    // the list's visible part keeps its last texts until it scrolls near (`stale`, the clock it is due).
    struct RowView {
        engine::NodePtr container;
        std::shared_ptr<engine::ui::Text> time;
        std::shared_ptr<engine::ui::ImageView> clock;
        std::string frame;
        bool stale = false;
    };
    // Whether the row container is within a row's height of the list's visible part.
    bool nearView(const engine::Node& container) const;
    // The race's countdown and its due clock into its row.
    void showTick(std::size_t i);
    // The stale rows that have come near the visible part, brought up to date (in race order).
    void showRowsNearView();

    std::vector<race_ui::Race> info_;
    std::unordered_map<int, engine::NodePtr> rowByTag_;  // each tag's first row container
    std::vector<RowView> views_;                         // one per race of info_, once the list is built
    std::shared_ptr<engine::ui::ScrollView> list_;
    engine::NodePtr panelTour_, panelHistory_, pageInfo_;
    std::shared_ptr<engine::ui::Button> tabs_[3];
    float rowHeight_ = 312;
    bool closing_ = false;
};
