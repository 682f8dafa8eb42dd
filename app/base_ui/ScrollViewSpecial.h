#pragma once
// The kit's carousel: seven cells standing in fixed slots along one axis. The middle slot shows the
// current datum at full size and opacity; the slots toward the ends are smaller, fainter and drawn
// behind. Dragging carries every cell toward its neighbouring slot, scaling and fading it on the way;
// every `onedis` pixels of drag the data step by one, and the cell leaving one end is bound to a new
// datum and reused at the other. A release snaps by half a step; a quick flick glides on through the
// inertia mover.
//
// Make it with create(), then init() (the cells), then setDatas(). A vertical carousel moves its
// cells against the finger: a finger moving up brings the datum above the middle into the middle.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/base_ui/InertiaMoveUI.h"
#include "app/base_ui/KitDatum.h"
#include "app/base_ui/ScrollView.h"
#include "app/base_ui/ScrollViewCell.h"
#include "engine/core/node.h"

namespace base_ui {

struct ScrollViewSpecialParams {
    float startx = 0, starty = 0;  // origin of the slot offsets
    float width = 640, height = 960;
    int direction = DIRECTION_HORIZONTAL;                          // anything but DIRECTION_HORIZONTAL is vertical
    float onedis = 140;                                            // drag distance of one step
    std::vector<float> pos_list{33, 93, 263, 403, 543, 713, 773};  // each slot's offset along the axis
    std::vector<float> scale_list{0.5f, 0.7f, 0.9f, 1, 0.9f, 0.7f, 0.5f};   // vertical scale
    std::vector<float> scaleX_list{0.5f, 0.7f, 0.9f, 1, 0.9f, 0.7f, 0.5f};  // horizontal scale
    std::vector<int> order_list{1, 2, 3, 7, 6, 5, 4};                       // drawing order
    std::vector<float> opacity_list{80, 120, 200, 255, 200, 120, 80};
    int start_show_index = 4;  // the slot showing the current datum
    int shownums = 7;          // slots and cells
    std::function<std::shared_ptr<ScrollViewCell>(const std::string& cellcsb)> createcellfun;  // required
    std::string cellcsb;  // handed to the factory: the layout of a cell
};

class ScrollViewSpecial : public engine::Node {
public:
    // The carousel's nodes and its mover. A record without a factory, or with slot lists shorter than
    // `shownums`, gives an inert carousel (one log line).
    static std::shared_ptr<ScrollViewSpecial> create(const ScrollViewSpecialParams& params);
    explicit ScrollViewSpecial(ScrollViewSpecialParams params);
    ~ScrollViewSpecial() override;

    // Makes the cells, each with the look of its slot (once).
    void init() override;
    // Stores the owner's list (and a new middle slot) and binds every slot; current_index stays.
    void setDatas(const DataListPtr& datas, std::optional<int> startshow = std::nullopt);
    // Shows the data from position `index` in the middle slot; the cells are not moved.
    void DirectToIndex(int index);
    // DirectToIndex of the first datum whose id equals `id`, else of 1.
    void DirectToDataId(const int64::Int64& id);
    void setCurrentIndex(int index) { current_index = index; }
    const std::vector<std::shared_ptr<ScrollViewCell>>& getAllCells() const { return m_cells; }
    // Puts every cell at its slot: scales, opacity, position and drawing order.
    void resetCellShow();
    // Shows the cell with the datum its slot shows, or hides it when the slot shows none.
    void setCellInfoByIndex(int slot, const std::shared_ptr<ScrollViewCell>& cell);
    // Places the cell of `slot` between its slot and a neighbour for a drag distance.
    void setCellPosAndScale(int slot, float distance, bool reverse);
    // The drag to a point: true when the data end there (the cells stay).
    bool onScroll(float x, float y);
    // The release at a point: a half step or more steps once, then every cell goes to its slot.
    void onStopScroll(float x, float y);
    // Ends the glides for good.
    void unregistIntertiaMoving();

    void onExit() override;

    bool isInert() const { return inert_; }
    bool isHorizontal() const { return params_.direction == DIRECTION_HORIZONTAL; }
    engine::Node& contentNode() const { return *content_; }
    InertiaMoveUI* inertiaMover() const { return m_inertiaUI.get(); }

    // ---- state ----
    int current_index = 1;
    std::vector<std::shared_ptr<ScrollViewCell>> m_cells;
    DataListPtr m_datas;
    float start_touch_x = 0, start_touch_y = 0;
    int start_show_index;

private:
    void buildNodes();
    bool onTouch(engine::TouchPhase phase, const engine::Touch& touch);
    void onStartInertiaMoving();
    bool onInertiaMoving(engine::Vec2 offset);
    void onStopInertiaMoving(engine::Vec2 offset);

    int dataCount() const { return m_datas ? static_cast<int>(m_datas->size()) : 0; }
    float dragDistance(float x, float y) const;
    // The current index one up (the cell of slot 1 moves to the far end) or one down (the reverse).
    void stepUp();
    void stepDown();
    void bindAll();
    engine::Vec2 slotPosition(int slot) const;
    void showBetween(ScrollViewCell& cell, int slot, int toward, float fraction) const;

    ScrollViewSpecialParams params_;
    bool inert_ = false;
    engine::NodePtr clip_, content_;
    std::unique_ptr<InertiaMoveUI> m_inertiaUI;
};

}  // namespace base_ui
