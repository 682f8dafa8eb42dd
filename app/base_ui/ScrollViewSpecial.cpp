/*
 * Turns drags and glides into steps through a data list shown by a fixed set of reused cells.
 * Touches reach onTouch, which feeds onScroll and onStopScroll and hands the same points to the
 * inertia mover; the mover's callbacks enter those two methods again with offsets in place of
 * touch points. Both paths share current_index and the start_touch point, which marks where the
 * present step began. m_cells is kept in slot order, so a step rotates it and rebinds one cell.
 * Binding reaches existing cells only, so init has to run before setDatas.
 */
#include "app/base_ui/ScrollViewSpecial.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/base/log.h"
#include "engine/input/touch.h"
#include "engine/render/clipping_node.h"

namespace base_ui {

namespace {
constexpr engine::Vec2 kCellAnchor{0.5f, 0};  // a cell stands on its bottom centre
}

std::shared_ptr<ScrollViewSpecial> ScrollViewSpecial::create(const ScrollViewSpecialParams& params) {
    // Not Node::create: the engine's init() hook is the carousel's own step of making the cells.
    auto carousel = std::make_shared<ScrollViewSpecial>(params);
    carousel->buildNodes();
    return carousel;
}

// start_show_index is declared before params_, so it is read from the argument before the move
// empties it; keep that member order.
ScrollViewSpecial::ScrollViewSpecial(ScrollViewSpecialParams params)
    : start_show_index(params.start_show_index), params_(std::move(params)) {
    // A negative shownums becomes 0 here, since a direct cast to size_t would wrap to a huge
    // count.
    const size_t n = static_cast<size_t>(std::max(0, params_.shownums));
    std::string problem;
    if (!params_.createcellfun) problem += " no createcellfun;";
    if (params_.shownums < 1) problem += " shownums below 1;";
    if (params_.pos_list.size() < n || params_.scale_list.size() < n || params_.scaleX_list.size() < n ||
        params_.order_list.size() < n || params_.opacity_list.size() < n)
        problem += " a slot list shorter than shownums;";
    // onedis divides the drag distance in setCellPosAndScale, so zero cannot be allowed.
    if (params_.onedis <= 0) problem += " onedis not above 0;";
    if (!problem.empty()) {
        inert_ = true;
        engine::logError("ScrollViewSpecial: the parameters have" + problem + " the carousel stays empty");
    }
}

ScrollViewSpecial::~ScrollViewSpecial() = default;

void ScrollViewSpecial::buildNodes() {
    setContentSize({params_.width, params_.height});
    clip_ = engine::ClippingNode::create(engine::Rect(0, 0, params_.width, params_.height));
    addChild(clip_);
    content_ = engine::Node::create();
    content_->setAnchorPoint({0, 0});
    // This size is also the touch area, because onTouch tests a new touch against the content
    // node.
    content_->setContentSize({params_.width, params_.height});
    clip_->addChild(content_);

    engine::NodeHandle weak = handle();
    // Wraps a member function so that the mover, which the carousel owns, holds no owning pointer
    // back to it. Once the carousel is gone a call returns the default value of its type: nothing
    // for void, false for bool.
    auto withSelf = [weak](auto f) {
        return [weak, f](auto... args) {
            auto self = std::static_pointer_cast<ScrollViewSpecial>(weak.lock());
            using R = decltype(((*self).*f)(args...));
            if (!self) return R();
            return ((*self).*f)(args...);
        };
    };
    InertiaMoveParams glide;
    glide.OnBeganInertiaMove = withSelf(&ScrollViewSpecial::onStartInertiaMoving);
    glide.OnInertiaMoving = withSelf(&ScrollViewSpecial::onInertiaMoving);
    glide.OnEndedInertiaMove = withSelf(&ScrollViewSpecial::onStopInertiaMoving);
    m_inertiaUI = std::make_unique<InertiaMoveUI>(std::move(glide));

    content_->setOwnTouchHandler(
        [weak](engine::TouchPhase phase, const engine::Touch& touch) {
            auto self = std::static_pointer_cast<ScrollViewSpecial>(weak.lock());
            return self && self->onTouch(phase, touch);
        },
        true);
    content_->setTouchEnabled(!inert_);
}

void ScrollViewSpecial::init() {
    // Cells already made turn a second call into a no-op, so the factory runs once per slot.
    if (inert_ || !content_ || !m_cells.empty()) return;
    for (int k = 1; k <= params_.shownums; ++k) {
        auto cell = params_.createcellfun(params_.cellcsb);
        if (!cell) {
            engine::logError("ScrollViewSpecial: the cell factory gave no cell");
            // A failure part way drops the cells made so far from both the vector and the node
            // tree. That leaves m_cells empty, so init can be called again.
            m_cells.clear();
            content_->removeAllChildren();
            return;
        }
        content_->addChild(cell);
        m_cells.push_back(std::move(cell));
    }
    resetCellShow();
}

void ScrollViewSpecial::onExit() {
    engine::Node::onExit();
    unregistIntertiaMoving();
}

void ScrollViewSpecial::unregistIntertiaMoving() {
    // After the first call the mover stays null, which is why onTouch checks it: dragging still
    // works, without a glide.
    if (!m_inertiaUI) return;
    m_inertiaUI->onDestroy();
    m_inertiaUI.reset();
}

// ---------------------------------------------------------------- binding

void ScrollViewSpecial::setCellInfoByIndex(int slot, const std::shared_ptr<ScrollViewCell>& cell) {
    if (!cell) return;
    // Slot start_show_index shows current_index and the other slots count away from it. With start
    // 4 and current 1, slot 4 shows datum 1, slot 7 datum 4, and slots 1 to 3 get -2 to 0 and are
    // hidden.
    const int index = slot - start_show_index + current_index;
    if (index >= 1 && index <= dataCount()) {
        cell->setVisible(true);
        cell->SetData((*m_datas)[index - 1]);
    } else {
        cell->setVisible(false);
    }
}

void ScrollViewSpecial::bindAll() {
    for (int k = 1; k <= static_cast<int>(m_cells.size()); ++k) setCellInfoByIndex(k, m_cells[k - 1]);
}

void ScrollViewSpecial::setDatas(const DataListPtr& datas, std::optional<int> startshow) {
    m_datas = datas;
    if (startshow) start_show_index = *startshow;
    bindAll();
}

void ScrollViewSpecial::DirectToIndex(int index) {
    // The index is not limited to the data; one outside the list leaves the middle slot hidden.
    current_index = index;
    bindAll();
}

void ScrollViewSpecial::DirectToDataId(const int64::Int64& id) {
    for (int i = 1; i <= dataCount(); ++i) {
        const auto& datum = (*m_datas)[i - 1];
        // Null entries and data without an id are passed over.
        const auto own = datum ? datum->get(AttrKey::ID) : std::nullopt;
        if (own && int64::i64_eq(*own, id)) {
            DirectToIndex(i);
            return;
        }
    }
    DirectToIndex(1);
}

void ScrollViewSpecial::stepUp() {
    if (m_cells.empty()) return;
    // The index changes before the binding below, which reads it. The other cells keep their data,
    // since the slot falls by one as the index rises: slot 5 at current 1 and slot 4 at current 2
    // both show datum 2.
    ++current_index;
    std::rotate(m_cells.begin(), m_cells.begin() + 1, m_cells.end());
    setCellInfoByIndex(static_cast<int>(m_cells.size()), m_cells.back());
}

void ScrollViewSpecial::stepDown() {
    if (m_cells.empty()) return;
    --current_index;
    // Rotating through reverse iterators brings the last cell to the front, where it is bound for
    // slot 1.
    std::rotate(m_cells.rbegin(), m_cells.rbegin() + 1, m_cells.rend());
    setCellInfoByIndex(1, m_cells.front());
}

// ---------------------------------------------------------------- placement

engine::Vec2 ScrollViewSpecial::slotPosition(int slot) const {
    const float offset = params_.pos_list[static_cast<size_t>(slot - 1)];
    return isHorizontal() ? engine::Vec2{params_.startx + offset, params_.starty}
                          : engine::Vec2{params_.startx, params_.starty + offset};
}

// Blends the look of two slots; fraction 0 gives exactly the first. With the default lists, slot 4
// halfway to slot 5 stands at offset 473 with scale 0.95 and opacity 227.5, rounded to 228.
// Drawing order is left alone and changes in resetCellShow.
void ScrollViewSpecial::showBetween(ScrollViewCell& cell, int slot, int toward, float fraction) const {
    const size_t a = static_cast<size_t>(slot - 1), b = static_cast<size_t>(toward - 1);
    auto mix = [fraction](float from, float to) { return from + (to - from) * fraction; };
    const engine::Vec2 from = slotPosition(slot), to = slotPosition(toward);
    cell.setPosition(mix(from.x, to.x), mix(from.y, to.y));
    cell.setScaleY(mix(params_.scale_list[a], params_.scale_list[b]));
    cell.setScaleX(mix(params_.scaleX_list[a], params_.scaleX_list[b]));
    const float opacity = mix(params_.opacity_list[a], params_.opacity_list[b]);
    // Limited before the cast, because a value beyond 255 would wrap in the 8-bit opacity.
    cell.setOpacity(static_cast<uint8_t>(std::clamp(std::lround(opacity), 0L, 255L)));
    cell.setAnchorPoint(kCellAnchor);
}

void ScrollViewSpecial::resetCellShow() {
    for (int k = 1; k <= static_cast<int>(m_cells.size()); ++k) {
        auto& cell = *m_cells[k - 1];
        showBetween(cell, k, k, 0);
        cell.setLocalZOrder(params_.order_list[static_cast<size_t>(k - 1)]);
    }
}

void ScrollViewSpecial::setCellPosAndScale(int slot, float distance, bool reverse) {
    if (slot < 1 || slot > static_cast<int>(m_cells.size())) return;
    // Vertical: a drag down (reverse) carries the cells toward the top slots, a drag up toward the
    // bottom ones. Horizontal: the cells follow the finger.
    const bool towardHigher = isHorizontal() ? !reverse : reverse;
    const int neighbour = towardHigher ? slot + 1 : slot - 1;
    auto& cell = *m_cells[static_cast<size_t>(slot - 1)];
    if (neighbour < 1 || neighbour > static_cast<int>(m_cells.size())) {
        showBetween(cell, slot, slot, 0);  // the end slot stays where it is
        return;
    }
    // The cap keeps a cell from passing its neighbour's slot when one move covers more than a
    // step. At onedis 140 a distance of 35 gives a quarter of the way.
    showBetween(cell, slot, neighbour, std::min(1.0f, std::fabs(distance) / params_.onedis));
}

// ---------------------------------------------------------------- drag and release

float ScrollViewSpecial::dragDistance(float x, float y) const {
    return isHorizontal() ? x - start_touch_x : y - start_touch_y;
}

bool ScrollViewSpecial::onScroll(float x, float y) {
    const float d = dragDistance(x, y);
    const bool reverse = d < 0;
    const int n = dataCount();
    const bool atEnd = isHorizontal() ? (reverse ? current_index >= n : current_index == 1)
                                      : (reverse ? current_index == 1 : current_index >= n);
    if (atEnd) {
        // Moving the start along with the finger discards the pull beyond the end, so turning back
        // moves the cells at once instead of first undoing that distance.
        start_touch_x = x;
        start_touch_y = y;
        return true;
    }
    const float onedis = params_.onedis;
    // One call makes at most one step. The start then advances by onedis and the rest stays for
    // the next call: a distance of 150 at onedis 140 steps once and leaves 10.
    if (reverse ? -d >= onedis : d >= onedis) {
        // Horizontal: a finger to the left brings the next datum; vertical: a finger up does.
        const bool up = isHorizontal() ? reverse : !reverse;
        if (up)
            stepUp();
        else
            stepDown();
        // After the rotation each cell belongs to a new slot, so position, look and drawing order
        // are set again.
        resetCellShow();
        (isHorizontal() ? start_touch_x : start_touch_y) += reverse ? -onedis : onedis;
        return false;
    }
    for (int k = 1; k <= static_cast<int>(m_cells.size()); ++k) setCellPosAndScale(k, d, reverse);
    return false;
}

void ScrollViewSpecial::onStopScroll(float x, float y) {
    const float d = dragDistance(x, y);
    // At onedis 140 a release less than 70 from the start makes no step.
    const float half = params_.onedis / 2;
    const int n = dataCount();
    engine::logDebug("ScrollViewSpecial:onStopScroll distance " + std::to_string(d) + " at index " +
                     std::to_string(current_index));
    if (d < 0 && -d >= half) {
        if (isHorizontal() && current_index < n - 2) stepUp();
        if (!isHorizontal() && current_index > 1) stepDown();
    } else if (d >= half) {
        if (isHorizontal() && current_index > 1) stepDown();
        if (!isHorizontal() && current_index < n) stepUp();
    }
    // Runs whether or not a step was made, so a short drag also returns its cells to their slots.
    resetCellShow();
}

// ---------------------------------------------------------------- touches and the glide

bool ScrollViewSpecial::onTouch(engine::TouchPhase phase, const engine::Touch& touch) {
    const engine::Vec2 p = touch.location;
    switch (phase) {
        case engine::TouchPhase::Began:
            // Only touches on the carousel: one that claimed the whole screen would starve every
            // other control behind it.
            if (inert_ || !content_->hitTest(p)) return false;
            start_touch_x = p.x;
            start_touch_y = p.y;
            if (m_inertiaUI) m_inertiaUI->onTouchBegan(p.x, p.y);
            return true;
        case engine::TouchPhase::Moved:
            onScroll(p.x, p.y);
            if (m_inertiaUI) m_inertiaUI->onTouchMoved(p.x, p.y);
            break;
        case engine::TouchPhase::Ended:
            // The snap comes before the mover hears of the release, so the cells stand in their
            // slots when a glide starts.
            onStopScroll(p.x, p.y);
            if (m_inertiaUI) m_inertiaUI->onTouchEnded(p.x, p.y);
            break;
        case engine::TouchPhase::Cancelled:
            onStopScroll(p.x, p.y);
            if (m_inertiaUI) m_inertiaUI->onTouchCancled();
            break;
    }
    return true;
}

void ScrollViewSpecial::onStartInertiaMoving() {
    // Glide offsets go through onScroll as if they were points, so the start must be zero for
    // dragDistance to return the offset itself. Each step then moves the start on by onedis, as in
    // a drag.
    start_touch_x = 0;
    start_touch_y = 0;
}

bool ScrollViewSpecial::onInertiaMoving(engine::Vec2 offset) { return onScroll(offset.x, offset.y); }

void ScrollViewSpecial::onStopInertiaMoving(engine::Vec2 offset) { onStopScroll(offset.x, offset.y); }

}  // namespace base_ui
