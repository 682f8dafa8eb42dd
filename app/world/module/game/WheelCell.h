#pragma once
// One reel column of the machine window: four cells (bottom, middle and top row, and one hidden above
// the reel window) in a moving group that scrolls down one cell per step, speeding up, lands on the
// column's three result symbols when told to stop, bounces and plays the reel sound.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/render/clipping_node.h"
#include "engine/render/sprite.h"
#include "engine/skeleton/skeleton_data.h"

class WheelCell : public engine::Node {
public:
    static constexpr int ICONS_ROW = 3;
    static constexpr float ICON_BORDER_SPACE = 30;
    static constexpr float MOVE_TIME_MIN = 3, MOVE_TIME_MAX = 12, MOVE_TIME_GAIN = 5;
    static constexpr int kSpriteTag = 1;
    static constexpr int kSkeletonTag = 2;

    // The column of machine `machineId`: `sprites` are the first four cells' sprites, `symbols` the
    // machine's symbol ids, width and height the cell size. Without symbols the column stays empty.
    static std::shared_ptr<WheelCell> create(std::vector<engine::SpritePtr> sprites, std::vector<int> symbols,
                                             float width, float height, int machineId);
    // The rectangle that clips the columns to the reel window ("game_map").
    static engine::ClippingNodePtr createReelWindow(const engine::Rect& gameMap);
    // The cell skeleton files of a machine: its own up to 1004, else 1001's.
    static std::array<std::string, 2> skeletonFiles(int machineId);

    WheelCell(std::vector<int> symbols, float width, float height, int machineId);

    std::array<float, 2> getIconSize() const { return {icon_width, icon_height}; }
    // Starts scrolling; nothing on an empty or already moving column.
    void startSpin();
    // Lands on `result` (top row first) three steps after the one under way, then calls `callback`.
    void stopSpin(std::array<int, 3> result, std::function<void()> callback = {});
    // Shows the frame of position `n` in visible row `pos` (1 top, 3 bottom).
    void setSprite(int pos, int n);
    // Plays animation `name` once on the cell skeleton of visible row `pos`, its sprite hidden.
    void setAnim(int pos, const std::string& name, float timeScale = 1);

    // ---- state ----
    float moveTime() const { return moveTime_; }
    bool stopping() const { return stopping_; }
    bool spinning() const { return spinning_; }
    // The cell nodes, lowest first.
    const std::vector<engine::NodePtr>& cells() const { return cells_; }
    // The frame shown by a cell's sprite.
    static std::string cellFrame(const engine::NodePtr& cell);
    const engine::SkeletonDataPtr& skeletonData() const { return skeleton_; }
    static std::string frameOf(int position) { return "theme_sprite" + std::to_string(position) + ".png"; }

private:
    void build(std::vector<engine::SpritePtr> sprites);
    engine::NodePtr makeCell(engine::SpritePtr sprite, int position);
    int randomPosition() const;
    // The 1-based position of `symbol` in the machine's list; a random one when it has none.
    int positionOf(int symbol) const;
    void step();
    void onStepEnd();
    void recycle();
    void land();
    void layOut();
    engine::NodePtr visibleCell(int pos) const;

    std::vector<int> FRUIT_CODES;
    int numIcons = 0;
    float icon_width = 0, icon_height = 0;
    float moveTime_ = MOVE_TIME_MIN;
    bool stopping_ = false;
    bool spinning_ = false;
    int stopCount = 1;
    std::array<int, 3> result{};
    std::function<void()> callback;
    engine::NodePtr group;
    std::vector<engine::NodePtr> cells_;  // lowest first
    engine::SkeletonDataPtr skeleton_;
};
