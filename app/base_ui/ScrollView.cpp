/*
 * Shows the owner's data vector as a list or page carousel that scrolls along one axis, with cells
 * from the owner's factory. In ring mode a limited set of cells is reused: SetDatas() makes them,
 * fullBinding() binds the lines in view, and rebindOnScroll() then binds just the lines that
 * scrolled in; with totalAdd each datum has its own cell. Drags, glides, tweens and jumps move
 * content_, and borderTest() turns a position out of bounds into a target and page. Data numbers,
 * slots, lines and pages count from 1. SetDatas() must come before AddData() and the removals.
 */
#include "app/base_ui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/utils/easefunc_util.h"
#include "app/utils/time_util.h"
#include "engine/actions/instant_actions.h"
#include "engine/actions/interval_actions.h"
#include "engine/base/log.h"
#include "engine/input/touch.h"
#include "engine/render/clipping_node.h"

namespace base_ui {

namespace {

long createdCells = 0;

// Drag steps feed the glide's momentum by this share: 0.01 x momentumAmount x 0.67.
constexpr float kMomentumShare = 0.01f * ScrollView::momentumAmount * 0.67f;

int ceilDiv(int a, int b) { return b > 0 && a > 0 ? (a + b - 1) / b : 0; }
int ceilOf(float v) { return static_cast<int>(std::ceil(v)); }

// The settling and page tweens: a straight move that lets the list rebind its ring on every frame.
class ListMove : public engine::MoveTo {
public:
    ListMove(float duration, engine::Vec2 to, std::function<void()> onStep)
        : MoveTo(duration, to), onStep_(std::move(onStep)) {}
    void update(float t) override {
        MoveTo::update(t);
        onStep_();
    }

private:
    std::function<void()> onStep_;
};

}  // namespace

std::shared_ptr<ScrollView> ScrollView::create(const ScrollViewParams& params) {
    return engine::Node::create<ScrollView>(params);
}

long ScrollView::createdCellCount() { return createdCells; }

ScrollView::ScrollView(ScrollViewParams params)
    : startx(params.startx),
      starty(params.starty),
      width(params.width.value_or(0)),
      height(params.height.value_or(0)),
      cellwidth(params.cellwidth),
      cellheight(params.cellheight),
      riskdis(params.riskdis),
      direction(params.direction == DIRECTION_HORIZONTAL ? DIRECTION_HORIZONTAL : DIRECTION_VERTICAL),
      rows(std::max(1, params.rows)),
      cols(std::max(1, params.cols)),
      changebgSp(params.changebgSp),
      changebgSpAddLength(params.changebgSpAddLength),
      params_(std::move(params)) {
    changePageDis = isHorizontal() ? cellwidth : cellheight;
    std::string missing;
    if (!params_.width) missing += " width";
    if (!params_.height) missing += " height";
    if (!params_.createcellfunc) missing += " createcellfunc";
    if (cellwidth <= 0 || cellheight <= 0) missing += " cellwidth/cellheight above 0";
    // An inert list still builds its nodes in init(), so later calls find them, but it takes no
    // data, touches or page changes.
    if (!missing.empty()) {
        inert_ = true;
        engine::logError("ScrollView: the parameters lack" + missing + "; the list stays empty");
    }
    anchor_ = params_.anchor == LEFT_TOP_ANCHOR ? engine::Vec2{0, 1} : engine::Vec2{0, 0};
}

ScrollView::~ScrollView() = default;

void ScrollView::init() {
    setContentSize({width, height});
    setAnchorPoint(anchor_);

    touchArea_ = engine::Node::create();
    touchArea_->setContentSize({width, height});
    touchArea_->setAnchorPoint(anchor_);
    addChild(touchArea_);

    clip_ = engine::ClippingNode::create(engine::Rect(0, 0, width, height));
    clip_->setContentSize({width, height});
    clip_->setAnchorPoint(anchor_);
    addChild(clip_);

    content_ = engine::Node::create();
    content_->setAnchorPoint(anchor_);
    clip_->addChild(content_);

    // The handler holds a weak handle, so the touch area, a child, does not keep its own list
    // alive.
    engine::NodeHandle weak = handle();
    touchArea_->setOwnTouchHandler(
        [weak](engine::TouchPhase phase, const engine::Touch& touch) {
            auto self = std::static_pointer_cast<ScrollView>(weak.lock());
            return self && self->onTouch(phase, touch);
        },
        true);
    touchArea_->setTouchEnabled(!inert_ && iscandrag);
}

void ScrollView::onExit() {
    engine::Node::onExit();
    // The glide is a frame job, not an action of the node, so it has to be ended by hand when the
    // list leaves the scene.
    glideJob_.stop();
}

// ---------------------------------------------------------------- geometry

engine::Vec2 ScrollView::contentPosition() const { return content_->getPosition(); }

float ScrollView::axisPos() const { return isHorizontal() ? content_->getPositionX() : content_->getPositionY(); }

void ScrollView::setAxisPos(float pos) {
    content_->setPosition(isHorizontal() ? engine::Vec2{pos, 0} : engine::Vec2{0, pos});
}

float ScrollView::contentExtent() const {
    return isHorizontal() ? content_->getContentSize().width : content_->getContentSize().height;
}

// One line more than fit, since a scrolled view can cut a line at both ends: a view of 500 with
// cells of 120 gives 5 + 1 lines, so 12 cells at 2 a line. viewRange() spans the same number of
// lines, so no two places in view share a slot.
int ScrollView::ringSize() const { return (ceilOf(axisExtent() / cellExtent()) + 1) * cellsPerLine(); }

// Maps a datum to the cell that shows it: in a ring of 12, data 1 and 13 both use slot 1. Answers
// 0 when there are no cells, which cellOf() turns into null.
int ScrollView::slotOf(int d) const {
    if (totalAdd) return d;
    const int count = static_cast<int>(m_cells.size());
    return count > 0 ? (d - 1) % count + 1 : 0;
}

int ScrollView::lineOfIndex(int index) const { return ceilDiv(index, cellsPerLine()); }

// The page that holds the datum: with one line per page, its line.
int ScrollView::pageOfIndex(int index) const { return ceilDiv(index, rows * cols); }

// Must follow a change of the data count, before ranges, content size or pages are worked out.
// With 10 data in pages of 2 rows by 3 columns it gives 2 pages, 5 columns and 4 rows; an empty
// list still has 1 page.
void ScrollView::recount() {
    const int n = dataCount();
    maxPage = std::max(1, ceilDiv(n, rows * cols));
    maxCol = ceilDiv(n, rows);
    maxRow = ceilDiv(n, cols);
}

ScrollView::Range ScrollView::viewRange() const {
    if (totalAdd) return {1, isHorizontal() ? maxCol : std::max(1, maxRow)};
    const float pos = isHorizontal() ? -axisPos() : axisPos();
    const int span = ceilOf(axisExtent() / cellExtent());
    const int lines = isHorizontal() ? maxCol : maxRow;
    Range r;
    r.first = std::max(1, pos > 0 ? ceilOf(pos / cellExtent()) : 1);
    r.last = r.first + span;
    if (r.last > lines) {
        r.last = std::max(1, lines);
        r.first = std::max(1, r.last - span);
    }
    return r;
}

void ScrollView::storeViewRange(const Range& r) {
    viewCol = r.first;
    viewRow = r.last;
}

engine::Vec2 ScrollView::placeOf(int d) const {
    // Adds up the sizes of the cells before d, so these need their data first, and cell i must
    // belong to datum i, which totalAdd provides.
    if (irregularity) {
        float along = 0;
        for (int i = 1; i < d && i <= static_cast<int>(m_cells.size()); ++i)
            along += isHorizontal() ? m_cells[i - 1]->GetContentWidth() : m_cells[i - 1]->GetContentHeight();
        return isHorizontal() ? engine::Vec2{startx + along, starty} : engine::Vec2{startx, starty - along};
    }
    const int perLine = cellsPerLine();
    const int line = lineOfIndex(d);
    const int place = d - (line - 1) * perLine;
    const int column = isHorizontal() ? line : place;
    const int row = isHorizontal() ? place : line;
    return {startx + cellwidth * (column - 1), starty - cellheight * (row - 1)};
}

// ---------------------------------------------------------------- cells and binding

std::shared_ptr<ScrollViewCell> ScrollView::makeCell() {
    auto cell = params_.createcellfunc();
    if (!cell) {
        engine::logError("ScrollView: the cell factory gave no cell");
        return nullptr;
    }
    if (auto* parent = getParent()) {
        // The rectangle is in world coordinates and is taken once, when the cell is made.
        const engine::Vec2 at = parent->convertToWorldSpace(getPosition());
        cell->SetClipRect(engine::Rect(at.x, at.y, width, height));
    } else {
        engine::logDebug("ScrollView: a cell made while the list has no parent gets no clip rectangle");
    }
    content_->addChild(cell);
    ++createdCells;
    return cell;
}

void ScrollView::makeMissingCells() {
    const int need = totalAdd ? dataCount() : ringSize();
    while (static_cast<int>(m_cells.size()) < need) {
        auto cell = makeCell();
        // Without this way out, a factory that gives no cell would keep the loop running forever.
        if (!cell) return;
        m_cells.push_back(std::move(cell));
    }
}

ScrollViewCell* ScrollView::cellOf(int d) const {
    const int slot = slotOf(d);
    return slot >= 1 && slot <= static_cast<int>(m_cells.size()) ? m_cells[static_cast<size_t>(slot - 1)].get()
                                                                 : nullptr;
}

void ScrollView::forEachPlace(int fromLine, int toLine, const std::function<void(int d)>& f) const {
    const int perLine = cellsPerLine();
    for (int line = fromLine; line <= toLine; ++line)
        for (int j = 1; j <= perLine; ++j) f((line - 1) * perLine + j);
}

void ScrollView::bindPlace(int d) {
    auto* cell = cellOf(d);
    if (!cell) return;
    cell->setVisible(true);
    cell->SetData((*m_datas)[d - 1]);
    cell->setPosition(placeOf(d));
}

// Binds the lines in view afresh. Needed after the data, their order or their count changed, when
// rebindOnScroll() would see the same first line and do nothing.
void ScrollView::fullBinding() {
    const Range r = viewRange();
    storeViewRange(r);
    lastIndex = r.first;
    const int n = dataCount();
    // Data first, places second: the irregular layout places a cell by the sizes of the ones before.
    forEachPlace(r.first, r.last, [&](int d) {
        auto* cell = cellOf(d);
        if (d > n || !cell) return;
        cell->setVisible(true);
        cell->SetData((*m_datas)[d - 1]);
    });
    forEachPlace(r.first, r.last, [&](int d) {
        auto* cell = cellOf(d);
        if (!cell) return;
        if (d <= n)
            cell->setPosition(placeOf(d));
        else if (!totalAdd)
            cell->setVisible(false);
    });
    // With fewer data than cells, the slots above the count match no datum: 4 data in a ring of 12
    // hide cells 5 to 12.
    for (int slot = n + 1; slot <= static_cast<int>(m_cells.size()); ++slot) m_cells[slot - 1]->setVisible(false);
}

void ScrollView::rebindOnScroll() {
    if (totalAdd || dataCount() == 0 || m_cells.empty()) return;
    const Range r = viewRange();
    storeViewRange(r);
    if (r.first == lastIndex) return;
    const int k = lastIndex - r.first;
    lastIndex = r.first;
    const int from = k > 0 ? r.first : std::max(r.first, r.last + k + 1);
    const int to = k > 0 ? std::min(r.last, r.first + k - 1) : r.last;
    const int n = dataCount();
    forEachPlace(from, to, [&](int d) {
        if (d <= n) bindPlace(d);
    });
}

void ScrollView::applyContentSize() {
    engine::Size size;
    if (irregularity) {
        const int held = std::min(dataCount(), static_cast<int>(m_cells.size()));
        float along = 0;
        for (int i = 0; i < held; ++i)
            along += isHorizontal() ? m_cells[i]->GetContentWidth() : m_cells[i]->GetContentHeight();
        if (held > 0) size = isHorizontal() ? engine::Size{along, height} : engine::Size{width, along};
    } else {
        size = isHorizontal() ? engine::Size{maxPage * cols * cellwidth, rows * cellheight}
                              : engine::Size{cols * cellwidth, maxPage * rows * cellheight};
    }
    content_->setContentSize(size);
    applyTouchAreaRule();
}

// Runs on each change of the content size. With istouchareafix the touch area shrinks to the
// content, and dragging is on only if the content fills the view, which replaces an earlier
// setDragEnabled().
void ScrollView::applyTouchAreaRule() {
    if (!istouchareafix) {
        touchArea_->setPosition(0, 0);
        touchArea_->setContentSize({width, height});
        return;
    }
    const engine::Size content = content_->getContentSize();
    const bool empty = dataCount() == 0;
    if (isHorizontal()) {
        const float shown = std::min(width, content.width);
        touchArea_->setPosition(0, 0);
        touchArea_->setContentSize({shown, height});
        setDragEnabled(shown >= width);
        if (changebgSp) {
            changebgSp->setVisible(!empty);
            if (!empty) changebgSp->setContentSize({shown + changebgSpAddLength, changebgSp->getContentSize().height});
        }
    } else {
        const float shown = std::min(height, content.height);
        // The content hangs from the top edge, so content of 250 in a view of 400 gets a touch
        // area at y 150.
        touchArea_->setPosition(0, height - shown);
        touchArea_->setContentSize({width, shown});
        setDragEnabled(shown >= height);
        if (changebgSp) {
            changebgSp->setVisible(!empty);
            if (!empty) changebgSp->setContentSize({changebgSp->getContentSize().width, shown + changebgSpAddLength});
        }
    }
}

// ---------------------------------------------------------------- data

void ScrollView::SetDatas(const DataListPtr& datas, int firstselect, bool /*needmove*/, bool needresetpos) {
    if (inert_) return;
    if (!datas) {
        engine::logDebug("ScrollView:SetDatas() - no data list");
        return;
    }
    if (datas->empty()) {
        // With totalAdd the cells go together with their data; ring cells are only hidden, to be
        // bound again later.
        if (totalAdd) {
            for (auto& cell : m_cells) cell->removeFromParent();
            m_cells.clear();
        } else {
            for (auto& cell : m_cells) cell->setVisible(false);
        }
    }
    m_datas = datas;
    stopGlide();
    lastIndex = 1;
    recount();
    if (totalAdd) {
        if (needresetpos) content_->setPosition(0, 0);
    } else {
        // The page limit measures the new content, so its size is set first.
        applyContentSize();
        const int page = std::max(1, limitPage(pageOfIndex(firstselect)));
        crtPage = page;
        const float pageExtent = isHorizontal() ? cols * cellwidth : rows * cellheight;
        const float offset = (page - 1) * pageExtent;
        // Only a page more than one view length away is jumped to; a nearer one leaves the content
        // at its start or, without needresetpos, where it stands.
        if (offset > axisExtent()) {
            setAxisPos(isHorizontal() ? -offset : offset);
            lastIndex = ceilOf(offset / cellExtent());
        } else if (needresetpos) {
            content_->setPosition(0, 0);
        } else {
            lastIndex = std::max(1, ceilOf(std::fabs(axisPos()) / cellExtent()));
        }
    }
    makeMissingCells();
    fullBinding();
    // Done again because an irregular list can be measured only once its cells hold their data.
    applyContentSize();
    if (firstselect >= 1 && firstselect <= static_cast<int>(m_cells.size())) m_cells[firstselect - 1]->OnCellClick();
}

// Looks through the cells, not the data, so a datum that no cell holds at present gives null.
// Hidden cells are passed over because they keep the datum they last held.
std::shared_ptr<ScrollViewCell> ScrollView::GetCellById(const int64::Int64& id) const {
    for (const auto& cell : m_cells)
        if (cell->isVisible() && cell->GetIsEqualsDataId(id)) return cell;
    return nullptr;
}

std::vector<std::shared_ptr<ScrollViewCell>> ScrollView::GetAllCells() const {
    std::vector<std::shared_ptr<ScrollViewCell>> out;
    for (const auto& cell : m_cells)
        if (cell->isVisible() && cell->GetData()) out.push_back(cell);
    return out;
}

namespace {
bool matches(const DatumPtr& datum, const DatumPtr& entry) {
    if (datum->Equals) return entry && datum->Equals(*entry);
    return entry == datum;
}
}  // namespace

int ScrollView::getDataIndex(const DatumPtr& datum) const {
    const int n = dataCount();
    // A null or unknown datum gives the last number, so the result does not tell whether it was
    // found; RemoveCellByData() therefore searches by itself.
    if (!datum) return n;
    for (int i = 0; i < n; ++i)
        if (matches(datum, (*m_datas)[i])) return i + 1;
    return n;
}

void ScrollView::AddData(const DatumPtr& datum, bool isfollow,
                         const std::function<bool(const DatumPtr&, const DatumPtr&)>& sortFun) {
    if (inert_) return;
    if (!m_datas) {
        engine::logDebug("ScrollView:AddData() - SetDatas has not been called");
        return;
    }
    m_datas->push_back(datum);
    // A merge sort: a comparison that is not a strict order gives an odd order, never a crash.
    if (sortFun) std::stable_sort(m_datas->begin(), m_datas->end(), sortFun);
    const int p = getDataIndex(datum);
    recount();
    if (totalAdd) {
        if (auto cell = makeCell()) {
            cell->SetData(datum);
            m_cells.insert(m_cells.begin() + std::min(p - 1, static_cast<int>(m_cells.size())), std::move(cell));
        }
        for (int i = 1; i <= static_cast<int>(m_cells.size()); ++i) m_cells[i - 1]->setPosition(placeOf(i));
    } else {
        // No cells are made here: SetDatas() sizes the ring by the view, not by the data count.
        fullBinding();
    }
    applyContentSize();
    if (isfollow) DirectToIndex(p);
}

void ScrollView::RemoveCellByData(const DatumPtr& datum) {
    if (!m_datas || !datum) return;
    const int n = dataCount();
    for (int i = 0; i < n; ++i)
        if (matches(datum, (*m_datas)[i])) {
            RemoveCellByDataIndex(i + 1);
            return;
        }
    engine::logDebug("ScrollView:RemoveCellByData() - the datum is not in the list");
}

void ScrollView::RemoveCellByDataIndex(int index) {
    if (inert_ || !m_datas || index < 1 || index > dataCount()) return;
    m_datas->erase(m_datas->begin() + (index - 1));
    recount();
    if (totalAdd) {
        if (index <= static_cast<int>(m_cells.size())) {
            m_cells[index - 1]->removeFromParent();
            m_cells.erase(m_cells.begin() + (index - 1));
        }
        for (int i = 1; i <= static_cast<int>(m_cells.size()); ++i) m_cells[i - 1]->setPosition(placeOf(i));
    } else {
        fullBinding();
    }
    applyContentSize();
}

// ---------------------------------------------------------------- bounds, pages and tweens

ScrollView::Border ScrollView::borderTest(float pos, float a) {
    // R is the farthest scroll and a the overshoot allowed. With content 1000, view 400 and
    // riskdis 0, R is 600: a vertical position of 650 is past the end for a = 0, with 600 as the
    // target, but inside for a = 100. Inside leaves target and page as they were.
    const float R = contentExtent() - axisExtent() - riskdis;
    const float pageExtent = isHorizontal() ? cols * cellwidth : rows * cellheight;
    // The page that stands first when the view is at the end: 10 pages of 100 in a view of 400
    // give 10 - 4 + 1 = 7, at offset 600.
    const int lastPage = maxPage - static_cast<int>(std::floor(axisExtent() / pageExtent)) + 1;
    float& target = isHorizontal() ? tweenTargetPosX : tweenTargetPosY;
    const bool atStart = isHorizontal() ? pos >= a || R <= 0 : pos < -a || (pos >= 0 && R < 0);
    if (atStart) {
        target = 0;
        crtPage = 1;
        return Border::Start;
    }
    const bool atEnd = isHorizontal() ? pos < -R - a : pos >= 0 && pos > R + a;
    if (atEnd) {
        target = isHorizontal() ? -R : R;
        if (!irregularity) crtPage = lastPage;
        return Border::End;
    }
    return Border::Inside;
}

// Besides the page it answers, it leaves the matching position in the tween target, which the page
// calls then move to. borderTest() pulls that target back into bounds.
int ScrollView::limitPage(int page) {
    float target = 0;
    if (irregularity && !isHorizontal()) {
        if (page - 1 <= static_cast<int>(m_cells.size()))
            for (int i = 0; i < page - 1; ++i) target += m_cells[i]->GetContentHeight();
    } else {
        const float pageExtent = isHorizontal() ? cols * cellwidth : rows * cellheight;
        const int whole = static_cast<int>(std::floor(axisExtent() / pageExtent));
        // A list shorter than the view can go below 1 here: 2 pages where 4 fit give -1, whose
        // target borderTest() reports as Start, so 1 is answered.
        page = std::min(page, maxPage - whole + 1);
        target = (page - 1) * pageExtent;
        if (isHorizontal()) target = -target;
    }
    (isHorizontal() ? tweenTargetPosX : tweenTargetPosY) = target;
    switch (borderTest(target, 0)) {
        case Border::Start: return 1;
        case Border::End: return irregularity ? page : crtPage;
        case Border::Inside: return page;
    }
    return page;
}

int ScrollView::LimitX(int page) { return isHorizontal() ? limitPage(page) : page; }
int ScrollView::LimitY(int page) { return isHorizontal() ? page : limitPage(page); }

// Needs the tween target set beforehand. Ends a running move first, then moves, rebinding at each
// step, and calls tweenEnd() on arrival; the weak handle lets the list go away in mid-tween.
void ScrollView::startTween(float time) {
    isTweening = true;
    content_->stopAllActions();
    engine::NodeHandle weak = handle();
    auto withSelf = [weak](void (ScrollView::*f)()) {
        return [weak, f] {
            if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) ((*self).*f)();
        };
    };
    content_->runAction(
        engine::Sequence::create({std::make_shared<ListMove>(time, engine::Vec2{tweenTargetPosX, tweenTargetPosY},
                                                             withSelf(&ScrollView::rebindOnScroll)),
                                  engine::CallFunc::create(withSelf(&ScrollView::tweenEnd))}));
}

void ScrollView::tweenEnd() {
    isTweening = false;
    // The copy keeps the function alive if the callback replaces OnPageChangeed.
    if (auto callback = OnPageChangeed) callback();
}

void ScrollView::stopTween() {
    isTweening = false;
    content_->stopAllActions();
}

void ScrollView::DirectToEndIndex() { DirectToIndex(dataCount()); }

void ScrollView::DirectToIndex(int index) { DirectSetPage(pageOfIndex(index)); }

void ScrollView::TweenToIndex(int index) { TweenToPage(pageOfIndex(index)); }

// A jump reports like a tween: it ends with tweenEnd(), so OnPageChangeed runs before this
// returns.
void ScrollView::DirectSetPage(int page) {
    if (inert_) return;
    engine::logDebug("ScrollView:DirectSetPage " + std::to_string(page));
    stopTween();
    page = std::max(1, page);
    if (maxPage > 0) page = std::min(page, maxPage);
    page = limitPage(page);
    content_->setPosition(isHorizontal() ? engine::Vec2{tweenTargetPosX, 0} : engine::Vec2{0, tweenTargetPosY});
    crtPage = page;
    rebindOnScroll();
    tweenEnd();
}

void ScrollView::TweenToPage(int page, float time) {
    if (inert_) return;
    page = std::max(1, page);
    if (maxPage > 0) page = std::min(page, maxPage);
    // crtPage changes at once, though the content arrives, and OnPageChangeed runs, after the
    // tween.
    crtPage = limitPage(page);
    startTween(time);
}

void ScrollView::DirectToPos(float pos) {
    if (inert_) return;
    (isHorizontal() ? tweenTargetPosX : tweenTargetPosY) = pos;
    // Replaces the target just set if it is out of bounds. Within bounds crtPage keeps its value,
    // and no page callback runs in either case.
    borderTest(pos, 0);
    content_->setPosition(isHorizontal() ? engine::Vec2{tweenTargetPosX, 0} : engine::Vec2{0, tweenTargetPosY});
    rebindOnScroll();
}

void ScrollView::TweenToPos(float pos, float time) {
    if (inert_) return;
    (isHorizontal() ? tweenTargetPosX : tweenTargetPosY) = pos;
    borderTest(pos, 0);
    startTween(time);
}

// ---------------------------------------------------------------- layout switches

void ScrollView::setIrregularity(bool flag) {
    irregularity = flag;
    // Irregular places are sums over the cells before, so each datum needs its own cell. Switching
    // off leaves totalAdd on, and missing cells are made at the next SetDatas().
    if (flag) totalAdd = true;
}

// For cells whose size changed: places them anew without binding data, then measures the content
// again.
void ScrollView::UpdateCellPos() {
    if (inert_ || !m_datas) return;
    const Range r = viewRange();
    const int n = dataCount();
    forEachPlace(r.first, r.last, [&](int d) {
        if (auto* cell = cellOf(d); cell && d <= n) cell->setPosition(placeOf(d));
    });
    applyContentSize();
}

void ScrollView::setDragEnabled(bool flag) {
    iscandrag = flag;
    touchArea_->setTouchEnabled(flag && !inert_);
}

void ScrollView::setTouchAreaFix(bool flag) {
    istouchareafix = flag;
    applyTouchAreaRule();
}

void ScrollView::setClippingRectWithSize(float w, float h, std::optional<float> sx, std::optional<float> sy) {
    width = w;
    height = h;
    if (sx) startx = *sx;
    if (sy) starty = *sy;
    Node::setContentSize({w, h});
    // No cells are made or bound for the new size here; the ring is measured again in SetDatas().
    clip_->setClippingRegion(engine::Rect(0, 0, w, h));
    clip_->setContentSize({w, h});
    touchArea_->setContentSize({w, h});
}

void ScrollView::addContent(const engine::NodePtr& node, std::optional<float> w, std::optional<float> h) {
    if (!node) return;
    node->setPosition(startx, starty);
    content_->addChild(node);
    if (w && h) setAddContentSize(*w, *h);
}

void ScrollView::setAddContentSize(float w, float h) {
    content_->setContentSize({w, h});
    applyTouchAreaRule();
}

// ---------------------------------------------------------------- touches and the glide

bool ScrollView::onTouch(engine::TouchPhase phase, const engine::Touch& touch) {
    switch (phase) {
        case engine::TouchPhase::Began: return touchBegan(touch.location);
        case engine::TouchPhase::Moved: touchMoved(touch.location); break;
        case engine::TouchPhase::Ended: touchEnded(false); break;
        case engine::TouchPhase::Cancelled: touchEnded(true); break;
    }
    return true;
}

bool ScrollView::touchBegan(engine::Vec2 point) {
    if (inert_ || !iscandrag || !isVisible() || (getParent() && !getParent()->isVisible())) return false;
    if (!touchArea_->hitTest(point)) return false;
    stopGlide();
    // Stopping the actions cuts off the tween's last step, so its end is reported here.
    if (isTweening) tweenEnd();
    content_->stopAllActions();
    lastTime = time_util::getTime();
    mMomentum = {0, 0};
    touchBeganPos = touchLastPos = point;
    return true;
}

void ScrollView::touchMoved(engine::Vec2 point) {
    if (!iscandrag || isTweening) return;
    const engine::Vec2 delta = point - touchLastPos;
    touchLastPos = point;
    float step = isHorizontal() ? delta.x : delta.y;
    // touchLastPos has already moved on, so small steps are dropped, not saved up.
    if (std::fabs(step) < dragThreshold) return;
    // Cut the step so that the content overshoots its extent by one allowance at most; a step never
    // turns around, so content already beyond a bound (after a removal) only stops.
    const float a = changePageDis;
    const float extent = contentExtent();
    const float view = axisExtent();
    const float pos = axisPos();
    float lo, hi;
    if (isHorizontal()) {
        hi = a;
        lo = extent >= view ? view - extent - a : -a;
    } else {
        lo = -a;
        hi = extent >= view ? extent - view + a : a;
    }
    // With content 1000, view 400 and an allowance of 100, a vertical position is kept within -100
    // to 700: at 650 a step of 80 becomes 50, and at 750 a step of 20 becomes 0 while one of -20
    // is taken whole.
    step = step > 0 ? std::max(0.0f, std::min(step, hi - pos)) : std::min(0.0f, std::max(step, lo - pos));
    if (isHorizontal())
        mMomentum.x += step * kMomentumShare;
    else
        mMomentum.y += step * kMomentumShare;
    setAxisPos(pos + step);
    rebindOnScroll();
}

void ScrollView::touchEnded(bool cancelled) {
    if (!iscandrag) return;
    const bool quick = time_util::getTime() - lastTime < inertiatime;
    if (!cancelled && iscaninertiamove && mMomentum.length() > minMomentum && quick) {
        startGlide();
        return;
    }
    // borderTest() has also set the target, so content released past a bound settles back onto it;
    // a cancelled touch gets this too.
    if (borderTest(axisPos(), 0) != Border::Inside) startTween(defaultAnimateTime);
}

void ScrollView::startGlide() {
    float length = mMomentum.length();
    if (length > maxMomentum) {
        mMomentum = mMomentum * (maxMomentum / length);
        length = maxMomentum;
    }
    isinertiamove = true;
    dampenTime = 0;
    dampenStartPos = content_->getPosition();
    dampenDis = length * momentumAmount;
    engine::NodeHandle weak = handle();
    glideJob_.start([weak](float dt, std::int64_t) {
        if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) self->glideFrame(dt);
    });
}

void ScrollView::glideFrame(float dt) {
    if (!isinertiamove) return;
    dampenTime += dt;
    const float length = mMomentum.length();
    const double T = length / dampenSpeed;
    if (dampenTime > T) {
        stopGlide();
        // Tested with no allowance now, so a glide that came to rest past a bound is brought back.
        if (borderTest(axisPos(), 0) != Border::Inside) startTween(defaultAnimateTime);
        return;
    }
    const float s = static_cast<float>(easefunc_util::QuadEaseOut(dampenTime, 0, dampenDis, T));
    const engine::Vec2 before = content_->getPosition();
    // Worked out from the start position, not added to the last one, so uneven frame times do not
    // pile up errors.
    content_->setPosition(dampenStartPos + mMomentum * (s / length));
    rebindOnScroll();
    // A glide may overshoot by changePageDis; past that the last position is restored and a tween
    // goes to the bound that borderTest() set. The glide is stopped first so that the two do not
    // both move the content.
    if (borderTest(axisPos(), changePageDis) != Border::Inside) {
        content_->setPosition(before);
        stopGlide();
        startTween(defaultAnimateTime);
    }
}

void ScrollView::stopGlide() {
    glideJob_.stop();
    isinertiamove = false;
}

}  // namespace base_ui
