#pragma once
// The gifts inbox: received coin gifts to collect or send back, invitable friends, and the way into the
// friend picker. The friend manager builds it on MSG_LAYER and hands it the replies.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/world/base/BaseWnd.h"
#include "engine/base/types.h"

namespace engine::ui {
class Button;
class ScrollView;
}  // namespace engine::ui

class GiftsWnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/friends/gifts.csb";
    static constexpr const char* kRowLayout = "ui/friends/gifts_collect_item.csb";
    // collecttype of message 95.
    enum CollectType { COLLECT = 1, SEND_BACK = 2, COLLECT_AND_SEND_BACK = 3 };

    GiftsWnd() = default;
    void init() override;

    // Reply 87's `collectinfos` (an absent list arrives as an empty array).
    void query_collect_back(const nlohmann::json& list);
    // Reply 96: the rows of the pending collect request are redrawn.
    void collect_success();
    // Closes through the window manager under GIFTS_WND.
    void onCloseWnd();

    // ---- steps, public for tests ----
    // Tab 1 send coins, 2 gifts, 3 the third panel; without a social account the connect panel.
    void selectTab(int tab);
    // Every received gift not yet collected becomes pending; one collect request (type 1) goes out.
    void collectAll();
    // The row layout of row `number` (from 1), or null.
    engine::NodePtr rowOf(int number) const;
    int rowCount() const { return static_cast<int>(rows_.size()); }
    // The window area: Image_1's rectangle on the screen.
    const engine::Rect& windowArea() const { return area_; }
    engine::NodePtr layout() const { return csb; }

private:
    struct Pending {
        std::size_t gift;  // index into received_
        int row;
        bool sentBack;
    };
    void computeWindowArea();
    void buildRows();
    engine::NodePtr makeGiftRow(std::size_t gift, int number);
    engine::NodePtr makeInvitableRow(std::size_t invitable, int number);
    void applyStatusRule(const engine::NodePtr& row, const nlohmann::json& gift);
    void applyFlagRule(const engine::NodePtr& row, const nlohmann::json& gift);
    // Marks the gift collected (and sent back) as the only pending entry and sends the request.
    void collectOne(std::size_t gift, int row, CollectType type);
    void sendCollect(CollectType type);
    void noThanks(std::size_t invitable);

    std::vector<nlohmann::json> received_;  // the readable gifts of reply 87, in order
    nlohmann::json storedInvitable_;        // "INVITE_FRIENDS" as read, unreadable entries kept
    std::vector<std::size_t> invitable_;    // the readable entries' places in storedInvitable_
    std::vector<Pending> pending_;
    std::vector<engine::NodePtr> rows_;  // row layouts, row 1 first
    std::shared_ptr<engine::ui::ScrollView> list_;
    std::array<std::shared_ptr<engine::ui::Button>, 3> tabs_;
    std::array<engine::NodePtr, 3> panels_;
    engine::NodePtr gifts_, noGifts_, connect_;
    engine::Rect area_;
    bool connected_ = false;
};
