#pragma once
// The friend picker: a two-column grid of friends with check boxes, select all and a name search. In
// gift mode it lists the server's gift targets and sends coin gifts; in invite mode it lists the stored
// invitable friends and sends a social invitation. The friend manager builds it on MSG_LAYER.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/world/base/BaseWnd.h"

namespace engine::ui {
class CheckBox;
class ScrollView;
class TextField;
}  // namespace engine::ui

class FriendInviteWnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/friends/friends_invite.csb";
    static constexpr const char* kCellLayout = "ui/friends/friends_invite_item.csb";
    static constexpr const char* kSearchFrame = "invite_search_bg.png";
    // A touch that moves further than this from where it began drags the grid instead of toggling.
    static constexpr float kDragDistance = 10;

    explicit FriendInviteWnd(bool giftMode) : giftMode_(giftMode) {}
    void init() override;

    bool giftMode() const { return giftMode_; }
    // Reply 90's `friendinfos` (an absent list arrives as an empty array).
    void query_friends_back(const nlohmann::json& list);
    // Reply 93: the picker closes.
    void send_gift_success();
    // The social bridge's answer to an invitation: "0" failed, anything else succeeded; the picker closes.
    void invite_friends_callback(const std::string& answer);
    // Closes through the window manager under FRIEND_INVITE_WND.
    void onCloseWnd();

    // ---- steps, public for tests ----
    // Keeps the entries whose name contains `text` byte for byte (case-sensitive) and rebuilds the grid;
    // an empty text changes nothing.
    void search(const std::string& text);
    // Empties the search field and shows the full list again.
    void clearSearch();
    // Sends the gift to the selected entries, or invites them (invite mode, nothing when none).
    void send();
    // Every check box of the grid takes the state.
    void selectAll(bool selected);

    // The names of the shown entries, in grid order.
    std::vector<std::string> shownNames() const;
    const std::vector<std::shared_ptr<engine::ui::CheckBox>>& checkBoxes() const { return boxes_; }
    // The cell of shown entry `number` (from 1), or null.
    engine::NodePtr cellOf(int number) const;
    // Rows of the grid: ceil(shown entries / 2).
    int rowCount() const { return static_cast<int>((shown_.size() + 1) / 2); }
    std::shared_ptr<engine::ui::ScrollView> grid() const { return grid_; }
    std::shared_ptr<engine::ui::TextField> searchField() const { return field_; }
    engine::NodePtr layout() const { return csb; }

private:
    struct Cell {
        engine::NodePtr node;
        std::shared_ptr<engine::ui::CheckBox> box;
    };
    void addSearchField();
    // A new full list: its cells are made, every entry shown.
    void takeFullList(std::vector<nlohmann::json> entries);
    void showAll();
    // Lays the shown entries' cells out in two columns (row 1 at the top) and hides the others; every
    // check box starts as select all says.
    void buildGrid();
    Cell makeCell(const nlohmann::json& entry);
    bool allSelected() const;

    bool giftMode_;
    std::vector<nlohmann::json> full_;  // the readable entries, in list order
    std::vector<Cell> cells_;           // one per entry of full_, made when the list arrives
    std::vector<std::size_t> shown_;    // places in full_ of the entries shown
    std::vector<std::shared_ptr<engine::ui::CheckBox>> boxes_;  // one per shown entry, in order
    engine::Size cellSize_;
    std::shared_ptr<engine::ui::ScrollView> grid_;
    std::shared_ptr<engine::ui::CheckBox> all_;
    std::shared_ptr<engine::ui::TextField> field_;
};
