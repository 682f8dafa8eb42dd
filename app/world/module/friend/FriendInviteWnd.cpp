/*
 * Lists friends in a two-column grid with search and select-all, and sends the ticked ones an
 * invitation or, in gift mode, a gift. takeFullList stores the entries in full_ and builds one
 * cell for each at the same index in cells_. shown_ holds the indices of the visible entries, and
 * boxes_ their check boxes in the same order. Searching and clearing only change shown_, after
 * which buildGrid hides and places the existing cells.
 */
#include "app/world/module/friend/FriendInviteWnd.h"

#include <algorithm>

#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/friend/FriendManagerInterface.h"
#include "app/world/module/friend/friend_ui.h"
#include "engine/base/log.h"
#include "engine/render/font_library.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

using friend_ui::control;
using friend_ui::onRelease;
using friend_ui::show;

namespace {

constexpr engine::Size kFieldSize{600, 60};
constexpr engine::Vec2 kFieldCorner{40, 15};
constexpr float kFieldFontSize = 20;

}  // namespace

void FriendInviteWnd::init() {
    BaseWnd::init();
    friend_ui::loadSheets();
    csb = friend_ui::loadCentred(*this, kLayout);
    grid_ = control<engine::ui::ScrollView>(csb, "ScrollView_friends");
    if (grid_) grid_->setCullingEnabled(true);  // cells draw inside their boxes; thousands of them
    all_ = control<engine::ui::CheckBox>(csb, "CheckBox_all");
    addSearchField();
    // The layout's own text field gives way to the one addSearchField has built.
    show(control(csb, "TextField_search"), false);
    addTouchEvent();

    if (all_)
        all_->addEventListener([this](engine::ui::CheckBox&, engine::ui::CheckBoxEventType type) {
            selectAll(type == engine::ui::CheckBoxEventType::Selected);
        });
    onRelease(control(csb, "Button_send"), [this] { send(); });
    onRelease(control(csb, "Button_close"), [this] { onCloseWnd(); });
    if (auto clear = control<engine::ui::Widget>(csb, "Button_search_close")) {
        clear->setTouchEnabled(true);
        clear->addTouchEventListener([this](engine::ui::Widget&, engine::ui::TouchEventType type) {
            // Reacts to the press itself, unlike the send and close buttons, which wait for the
            // release.
            if (type == engine::ui::TouchEventType::Began) clearSearch();
        });
    }

    // Gift targets are not stored here, so the grid stays empty until query_friends_back brings
    // the list. Invitable friends are read from the store and shown at once.
    if (giftMode_) {
        callMgr(global().friendMgr, "friendMgr:send_query_send_friends_c2s", [](FriendManagerInterface& f) {
            f.send_query_send_friends_c2s({{"opentype", friend_ui::kOpenType}, {"sendtype", friend_ui::kSendType}});
        });
        return;
    }
    std::vector<nlohmann::json> entries;
    for (auto& entry : friend_ui::validEntries(friend_ui::storedInvitable(), friend_ui::isInvitable,
                                               "invitable friends"))
        entries.push_back(std::move(entry.record));
    takeFullList(std::move(entries));
}

void FriendInviteWnd::addSearchField() {
    auto holder = control(csb, "Image_search");
    if (!holder) {
        engine::logWarning("friends: the picker's layout has no Image_search; it has no search field");
        return;
    }
    auto background = engine::Node::create<engine::ui::ImageView>();
    background->loadTexture(kSearchFrame);
    background->setAnchorPoint({0, 0});
    background->setContentSize(kFieldSize);
    background->setPosition(kFieldCorner.x, kFieldCorner.y);
    holder->addChild(background);

    field_ = engine::Node::create<engine::ui::TextField>();
    field_->setAnchorPoint({0, 0});
    field_->setContentSize(kFieldSize);
    field_->setPosition(kFieldCorner.x, kFieldCorner.y);
    field_->setFontName(engine::FontLibrary::instance().defaultFile());
    field_->setFontSize(kFieldFontSize);
    field_->setPlaceHolder("Search friends");
    field_->setReturnType(engine::ui::ReturnKeyType::Send);
    field_->addEventListener([this](engine::ui::TextField& field, engine::ui::TextFieldEventType type) {
        // The search runs when the field loses the keyboard, not on each typed character, so the
        // grid is laid out once per search.
        if (type == engine::ui::TextFieldEventType::DetachWithIme) search(field.getString());
    });
    holder->addChild(field_);
}

void FriendInviteWnd::query_friends_back(const nlohmann::json& list) {
    std::vector<nlohmann::json> entries;
    for (auto& entry : friend_ui::validEntries(list, friend_ui::isGiftTarget, "gift targets"))
        entries.push_back(std::move(entry.record));
    takeFullList(std::move(entries));
}

void FriendInviteWnd::takeFullList(std::vector<nlohmann::json> entries) {
    full_ = std::move(entries);
    // Cells and boxes belong to the old entries by index, so both go before new ones are built.
    cells_.clear();
    boxes_.clear();
    if (grid_) {
        grid_->getInnerContainer().removeAllChildren();
        cells_.reserve(full_.size());
        for (const auto& entry : full_) {
            cells_.push_back(makeCell(entry));
            if (cells_.back().node) grid_->getInnerContainer().addChild(cells_.back().node);
        }
    }
    showAll();
}

void FriendInviteWnd::showAll() {
    shown_.resize(full_.size());
    for (std::size_t i = 0; i < full_.size(); ++i) shown_[i] = i;
    buildGrid();
}

// Looks through full_ and not the current selection, so a second search replaces the first and
// does not narrow it. The match is a case-sensitive part of the name: "Ann" finds "Anna" but not
// "Joanna". Empty text leaves the grid as it is; clearSearch brings the full list back. Each entry
// needs a text under "name", as get_ref throws on any other type.
void FriendInviteWnd::search(const std::string& text) {
    if (text.empty()) return;
    shown_.clear();
    for (std::size_t i = 0; i < full_.size(); ++i)
        if (full_[i]["name"].get_ref<const std::string&>().find(text) != std::string::npos) shown_.push_back(i);
    buildGrid();
}

void FriendInviteWnd::clearSearch() {
    if (field_) field_->setString("");
    showAll();
}

bool FriendInviteWnd::allSelected() const { return all_ && all_->isSelected(); }

// Lays out the entries of shown_ from the top, in rows of two. Each call sets the boxes to the
// state of CheckBox_all, so single ticks made before a search or a clear are lost.
void FriendInviteWnd::buildGrid() {
    boxes_.clear();
    if (!grid_) return;
    const engine::Size view = grid_->getContentSize();
    // Drops the scroll range of the previous, perhaps longer, list; it grows again below only when
    // the rows need it.
    grid_->setInnerContainerSize(view);
    for (const Cell& cell : cells_)
        if (cell.node) cell.node->setVisible(false);
    if (shown_.empty()) return;

    const std::size_t n = shown_.size();
    // The integer division rounds up, so 5 entries take 3 rows, the last one half filled.
    const float rows = static_cast<float>((n + 1) / 2);
    const float h = cellSize_.height;
    // Heights count upwards from the bottom. With 5 entries of height 100 in a view of 250, the 3
    // rows need 300 and scroll: row 1 sits at (3 - 1) * 100 = 200 and row 3 at 0. In a view of 400
    // nothing scrolls, and row 1 sits at 400 - 100 = 300, against the top edge.
    const bool scrolls = rows * h > view.height;
    if (scrolls) grid_->setInnerContainerSize({view.width, rows * h});
    boxes_.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const Cell& cell = cells_[shown_[k]];
        // A missing box is added as null too, because send() pairs boxes_ with shown_ by position.
        boxes_.push_back(cell.box);
        if (cell.box) cell.box->setSelected(allSelected());
        if (!cell.node) continue;
        // Entry k + 1 sits in row k / 2 + 1, left column for odd entry numbers, right for even ones.
        const float row = static_cast<float>(k / 2 + 1);
        // The tag is the entry number counted from 1, the same number cellOf takes.
        cell.node->setTag(static_cast<int>(k) + 1);
        cell.node->setPosition(static_cast<float>(k % 2) * cellSize_.width,
                               scrolls ? (rows - row) * h : view.height - row * h);
        cell.node->setVisible(true);
    }
    grid_->jumpToTop();
}

FriendInviteWnd::Cell FriendInviteWnd::makeCell(const nlohmann::json& entry) {
    auto item = friend_ui::loadLayout(kCellLayout);
    // The empty cell still takes its place in cells_, which keeps the indices in step with full_.
    if (!item) return {};
    // buildGrid spaces all cells by this one size, so it relies on each cell coming from the same
    // layout.
    cellSize_ = item->getContentSize();
    auto box = control<engine::ui::CheckBox>(item, "CheckBox_select");
    if (box) box->setTouchEnabled(false);  // the cell's touch area toggles it
    friend_ui::setText(item, "Text_username", friend_ui::textOf(entry, "name"));
    // The stored photo is looked up by user id for gift targets and by name for invitable friends.
    friend_ui::showStoredPhoto(control(item, "Sprite_userpic"), friend_ui::textOf(entry, giftMode_ ? "userid" : "name"));

    if (auto area = control<engine::ui::Widget>(item, "Panel_click")) {
        area->setTouchEnabled(true);
        // Leaves the touch to the scroll view as well, so a drag that begins on a cell can still
        // move the list.
        area->setSwallowTouches(false);
        // The listener holds the box weakly, so it does not keep the box alive once the cell is
        // gone.
        std::weak_ptr<engine::ui::CheckBox> weakBox = box;
        // Shared on the heap so that the flag lasts from one touch event to the next, and copies
        // of the listener see the same one.
        auto dragged = std::make_shared<bool>(false);
        area->addTouchEventListener([weakBox, dragged](engine::ui::Widget& sender, engine::ui::TouchEventType type) {
            switch (type) {
                case engine::ui::TouchEventType::Began: *dragged = false; break;
                case engine::ui::TouchEventType::Moved: {
                    const engine::Vec2 d = sender.getTouchMovePosition() - sender.getTouchBeganPosition();
                    // Compares squares, which spares the root. Once set, the flag stays until the
                    // next press, so moving the finger back to its start does not turn a drag into
                    // a tap.
                    if (d.x * d.x + d.y * d.y > kDragDistance * kDragDistance) *dragged = true;
                    break;
                }
                case engine::ui::TouchEventType::Ended:
                    if (auto b = weakBox.lock(); b && !*dragged) b->setSelected(!b->isSelected());
                    break;
                case engine::ui::TouchEventType::Canceled: break;
            }
        });
    }
    return {item, box};
}

engine::NodePtr FriendInviteWnd::cellOf(int number) const {
    // Numbers count from 1 in the shown order, so after a search number 1 is the first match; a
    // number outside the list gives null.
    if (number < 1 || number > static_cast<int>(shown_.size())) return nullptr;
    return cells_[shown_[static_cast<std::size_t>(number - 1)]].node;
}

// Reaches only the boxes of shown entries. Hidden ones get the state of CheckBox_all when
// buildGrid next shows them.
void FriendInviteWnd::selectAll(bool selected) {
    for (const auto& box : boxes_)
        if (box) box->setSelected(selected);
}

std::vector<std::string> FriendInviteWnd::shownNames() const {
    std::vector<std::string> names;
    names.reserve(shown_.size());
    for (std::size_t i : shown_) names.push_back(friend_ui::textOf(full_[i], "name"));
    return names;
}

// Collects only entries that are both shown and ticked, so whatever a search has hidden is not
// sent. Gifts go by "userid", invitations by "id".
void FriendInviteWnd::send() {
    const char* key = giftMode_ ? "userid" : "id";
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < boxes_.size() && i < shown_.size(); ++i)
        if (boxes_[i] && boxes_[i]->isSelected()) ids.push_back(friend_ui::textOf(full_[shown_[i]], key));

    // A gift request goes out even with nobody ticked, carrying an empty list, whereas an
    // invitation without ids is dropped below.
    if (giftMode_) {
        nlohmann::json record = {{"friendids", nlohmann::json(ids)},  // [] when nothing is selected
                                 {"sendtype", friend_ui::kSendType},
                                 {"userid", friend_ui::socialId()}};
        callMgr(global().friendMgr, "friendMgr:send_send_friend_gift_c2s",
                [&record](FriendManagerInterface& f) { f.send_send_friend_gift_c2s(std::move(record)); });
        return;
    }
    if (ids.empty()) return;
    // Joins the ids with commas and no trailing one: a, b and c become "a,b,c". Taking the first
    // id needs the empty check above.
    std::string tokens = ids.front();
    for (std::size_t i = 1; i < ids.size(); ++i) tokens += "," + ids[i];
    callMgr(global().friendMgr, "friendMgr:invite_friends",
            [&tokens](FriendManagerInterface& f) { f.invite_friends(tokens); });
}

void FriendInviteWnd::send_gift_success() { onCloseWnd(); }

void FriendInviteWnd::invite_friends_callback(const std::string& answer) {
    // Only "0" counts as a failure and any other answer as sent. The window closes either way, and
    // the outcome shows only in the log.
    if (answer == "0")
        engine::logWarning("friends: the invitation failed");
    else
        engine::logInfo("friends: the invitation was sent");
    onCloseWnd();
}

void FriendInviteWnd::onCloseWnd() {
    callMgr(global().popwndMgr, "popwndMgr:hide", [](PopWindowManager& w) { w.hide(WND_NAME::FRIEND_INVITE_WND); });
}
