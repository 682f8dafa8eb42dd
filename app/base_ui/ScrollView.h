#pragma once
// The kit's paged list: a long list of data shown inside a clipped rectangle through a small ring of
// reused cells, scrolling along one axis. It overshoots its ends by one cell while dragged, glides on
// after a quick flick (quadratic ease-out), settles back inside its bounds with a 0.2 s tween, and
// jumps or tweens to a page, a datum or a position.
//
// Layouts: the ring (default; every cell has the grid size, and only the lines in view plus one exist
// as cells), one cell per datum on the grid, and the irregular layout (one cell per datum, each its own
// size, in a single row or column). Content coordinates: the content node's position is the scroll
// offset; a horizontal list starts at x = 0 and scrolls toward negative x, a vertical one starts at
// y = 0 and scrolls toward positive y (rows lie below `starty`).
//
// Add the list to its parent before setting data: a cell's clip rectangle is taken from the list's
// place in its parent when the cell is made. SetDatas comes first: it makes the ring.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/base_ui/KitDatum.h"
#include "app/base_ui/ScrollViewCell.h"
#include "app/world/manager/RunJob.h"
#include "engine/core/node.h"

namespace engine {
class ClippingNode;
struct Touch;
enum class TouchPhase;
}  // namespace engine

namespace base_ui {

inline constexpr int DIRECTION_VERTICAL = 1;
inline constexpr int DIRECTION_HORIZONTAL = 2;
inline constexpr int LEFT_TOP_ANCHOR = 1;
inline constexpr int LEFT_BOTTOM_ANCHOR = 2;

struct ScrollViewParams {
    float startx = 0, starty = 0;        // the first cell's origin in content coordinates
    std::optional<float> width, height;  // required: the visible area
    float cellwidth = 100, cellheight = 100;
    int direction = DIRECTION_VERTICAL;                               // anything but DIRECTION_HORIZONTAL is vertical
    std::function<std::shared_ptr<ScrollViewCell>()> createcellfunc;  // required
    float riskdis = 0;                                                // far-end margin of the content's scroll range
    int rows = 1, cols = 1;                                           // of one page
    int anchor = LEFT_BOTTOM_ANCHOR;  // LEFT_TOP_ANCHOR gives (0, 1), anything else (0, 0)
    engine::NodePtr changebgSp;       // a background following the content's length (touch-area fix)
    float changebgSpAddLength = 0;
};

class ScrollView : public engine::Node {
public:
    // A list from the record; a record without width, height or cell factory gives an inert list
    // (one log line): it takes no touches and its data operations do nothing.
    static std::shared_ptr<ScrollView> create(const ScrollViewParams& params);
    explicit ScrollView(ScrollViewParams params);
    ~ScrollView() override;
    void init() override;
    void onExit() override;

    // ---- data ----
    // Binds the owner's list itself and shows it from the page holding datum `firstselect`; selects
    // the cell in slot `firstselect`. `needmove` has no effect. A null list writes a debug line only.
    void SetDatas(const DataListPtr& datas, int firstselect = 1, bool needmove = true, bool needresetpos = true);
    const DataListPtr& getAllDatas() const { return m_datas; }
    // The first visible cell, in slot order, whose datum has this id.
    std::shared_ptr<ScrollViewCell> GetCellById(const int64::Int64& id) const;
    // The visible cells holding a datum, in slot order.
    std::vector<std::shared_ptr<ScrollViewCell>> GetAllCells() const;
    // Appends to the owner's list, sorts it with `sortFun` when given, rebinds; with `isfollow` jumps
    // to the datum's page.
    void AddData(const DatumPtr& datum, bool isfollow = false,
                 const std::function<bool(const DatumPtr&, const DatumPtr&)>& sortFun = {});
    // Removes the datum matched by getDataIndex; a datum that is not in the list removes nothing.
    void RemoveCellByData(const DatumPtr& datum);
    // Removes the datum at a 1-based position (later ones move up); outside the list, nothing. The
    // content stays where it is, even beyond the new end: the next touch end settles it.
    void RemoveCellByDataIndex(int index);
    // The 1-based position of the first entry matching the datum (its Equals, else the same object);
    // the data count when none matches.
    int getDataIndex(const DatumPtr& datum) const;

    // ---- jumps and tweens ----
    void DirectToEndIndex();
    void DirectToIndex(int index);
    // Places the content at the page at once, rebinds, and fires the page callback.
    void DirectSetPage(int page);
    // Places the content at x (horizontal) or y (vertical), limited to the bounds.
    void DirectToPos(float pos);
    void TweenToIndex(int index);
    void TweenToPage(int page, float time = defaultAnimateTime);
    void TweenToPos(float pos, float time = defaultAnimateTime);
    // Ends a tween without the page callback.
    void stopTween();
    // The page limited to what the content can show; sets the tween target.
    int LimitX(int page);
    int LimitY(int page);

    // ---- layout and touch ----
    // True: the irregular layout, one cell per datum (from the next SetDatas). False keeps one cell per
    // datum and places them on the grid.
    void setIrregularity(bool flag);
    // Places the cells of the view range again and sets the content size again.
    void UpdateCellPos();
    void setDragEnabled(bool flag);
    void setTouchAreaFix(bool flag);
    // New visible size (and grid origin when given): clip rectangle and touch area; nothing else.
    void setClippingRectWithSize(float width, float height, std::optional<float> startx = std::nullopt,
                                 std::optional<float> starty = std::nullopt);
    // A node scrolled inside the clip rectangle, at (startx, starty); with both sizes, the content size.
    void addContent(const engine::NodePtr& node, std::optional<float> width = std::nullopt,
                    std::optional<float> height = std::nullopt);
    void setAddContentSize(float width, float height);

    // Called without arguments at every tween end, after every page jump and when a touch cuts a tween.
    std::function<void()> OnPageChangeed;

    // ---- reading ----
    bool isInert() const { return inert_; }
    bool isHorizontal() const { return direction == DIRECTION_HORIZONTAL; }
    engine::Node& contentNode() const { return *content_; }
    engine::Node& touchArea() const { return *touchArea_; }
    engine::Vec2 contentPosition() const;
    const std::vector<std::shared_ptr<ScrollViewCell>>& cells() const { return m_cells; }
    // Cells made by every list since the process started (benchmarks).
    static long createdCellCount();

    // ---- parameters ----
    float startx, starty, width, height, cellwidth, cellheight, riskdis;
    int direction, rows, cols;
    engine::NodePtr changebgSp;
    float changebgSpAddLength;

    // ---- state ----
    DataListPtr m_datas;
    std::vector<std::shared_ptr<ScrollViewCell>> m_cells;
    bool totalAdd = false, irregularity = false;
    int maxPage = 0, maxCol = 0, maxRow = 0, crtPage = 0;
    int viewCol = 1, viewRow = 1, lastIndex = 1;
    float changePageDis = 0;
    static constexpr float dragThreshold = 1;
    bool iscandrag = true, istouchareafix = false;
    bool iscaninertiamove = true, isinertiamove = false;
    static constexpr std::int64_t inertiatime = 200;  // milliseconds
    static constexpr float minMomentum = 0.05f, momentumAmount = 40, maxMomentum = 60, dampenSpeed = 20;
    engine::Vec2 mMomentum;
    double dampenTime = 0;
    engine::Vec2 dampenStartPos;
    float dampenDis = 0;
    bool isTweening = false;
    float tweenTargetPosX = 0, tweenTargetPosY = 0;
    static constexpr float defaultAnimateTime = 0.2f;
    engine::Vec2 touchBeganPos, touchLastPos;
    std::int64_t lastTime = 0;

private:
    struct Range {
        int first = 1, last = 1;
        bool operator==(const Range&) const = default;
    };

    int cellsPerLine() const { return isHorizontal() ? rows : cols; }
    float axisExtent() const { return isHorizontal() ? width : height; }
    float cellExtent() const { return isHorizontal() ? cellwidth : cellheight; }
    int dataCount() const { return m_datas ? static_cast<int>(m_datas->size()) : 0; }
    int ringSize() const;
    int slotOf(int d) const;
    int lineOfIndex(int index) const;
    int pageOfIndex(int index) const;
    float axisPos() const;
    void setAxisPos(float pos);
    float contentExtent() const;

    void recount();
    Range viewRange() const;
    void storeViewRange(const Range& r);
    void makeMissingCells();
    std::shared_ptr<ScrollViewCell> makeCell();
    engine::Vec2 placeOf(int d) const;
    ScrollViewCell* cellOf(int d) const;  // the cell of datum d's slot, if made
    // Calls f with every datum position of the lines fromLine to toLine, beyond the data included.
    void forEachPlace(int fromLine, int toLine, const std::function<void(int d)>& f) const;
    void bindPlace(int d);
    void fullBinding();
    void rebindOnScroll();
    void applyContentSize();
    void applyTouchAreaRule();

    enum class Border { Inside, Start, End };
    // Whether `pos` lies beyond a bound by more than the allowance; beyond, sets the tween target to
    // the bound and the current page.
    Border borderTest(float pos, float allowance);
    int limitPage(int page);
    void startTween(float time);
    void tweenEnd();

    bool onTouch(engine::TouchPhase phase, const engine::Touch& touch);
    bool touchBegan(engine::Vec2 point);
    void touchMoved(engine::Vec2 point);
    void touchEnded(bool cancelled);
    void startGlide();
    void glideFrame(float dt);
    void stopGlide();

    ScrollViewParams params_;
    bool inert_ = false;
    engine::NodePtr touchArea_;
    std::shared_ptr<engine::ClippingNode> clip_;
    engine::NodePtr content_;
    engine::Vec2 anchor_;
    RunJob glideJob_;
};

}  // namespace base_ui
