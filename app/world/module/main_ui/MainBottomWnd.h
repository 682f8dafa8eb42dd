#pragma once
// The lobby's bottom bar ("MainBottom"): the treasure chest (collectable, or a countdown to the next
// one), the buttons to the tournament notice, the card album, the gift inbox and the friends
// leaderboard, and the friends panel that slides up with the bar. It applies the bonus-readiness
// reply and passes the daily wheel's state to the top bar. Driven by the lobby controller's 1000 ms job.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/bridge/FacebookHelper.h"
#include "app/world/manager/LifeToken.h"
#include "app/world/module/main_ui/LobbyWindows.h"

namespace engine {
namespace ui {
class ScrollView;
class Text;
}  // namespace ui
}  // namespace engine

class MainBottomWnd : public LobbyBottomBar {
public:
    static constexpr const char* kLayout = "ui/common/common_bottom.csb";
    static constexpr const char* kTabLayout = "ui/friends/friends_rank_tab_item.csb";
    static constexpr const char* kRowLayout = "ui/friends/friends_rank_item.csb";
    static constexpr const char* kSnow = "ui/csdResources/common/snow.plist";
    static constexpr const char* kSheet = "ui/csdResources/bottom/bottom.plist";
    static constexpr const char* kFriendsSheet = "ui/csdResources/friends/friends.plist";
    static constexpr const char* kSkeleton = "spine/main_up.json";
    static constexpr const char* kAtlas = "spine/main_up.atlas";
    static constexpr float kSlideSeconds = 0.5f;
    static constexpr float kTabTurnSeconds = 0.4f;
    static constexpr int PAGE_LENGTH = 10;
    static constexpr int kOpenType = 5012;
    static constexpr float kDragDistance = 100.0f / 6;

    enum RANK_TYPE { TOPWIN = 1, BALANCE = 2, LEADER = 3, LEVEL = 4 };

    // Installs this bar as the lobby's bottom bar, unless another factory is installed already.
    static void installFactory();

    MainBottomWnd();
    void init() override;

    // ---- LobbyBottomBar ----
    void updateFrame(std::int64_t now) override;
    void onLotterySuccess(const nlohmann::json& msg) override;
    void modifyFriendsSuccess() override;
    void modifyRankSuccess(const nlohmann::json& list) override;

    // Slides the panel: `state` false closes it (or resets it at once when closed) and then runs
    // `callback`; no state toggles it.
    void isShowFriends(std::optional<bool> state = std::nullopt, std::function<void()> callback = {});
    void showReconnectDialog();
    void onCloseWnd();

    // ---- the friends panel ----
    void requestFriendsInfo();
    // The bridge's friends answer: "0", "-1" or the JSON text of the friends.
    void onFriendsAnswer(const std::string& answer);
    void queryRank(int type);
    struct FriendChanges {
        std::vector<std::string> add, del;
    };
    // Ids the server lacks and ids the social network no longer lists.
    static FriendChanges compareFriendsWithRemote(const std::vector<std::string>& server, const nlohmann::json& appStr);
    void downFriendsPic(const nlohmann::json& appStr, const nlohmann::json& allStr);
    void initFriendsArea();
    void initFriendsTab();
    void initFriendsList();
    void updateFriendsInfo();
    void moveTab(int delta);
    // The list was dragged past its last row.
    void onListEnd();
    // Shows the rows that the list's window shows, and hides the others, so that a long list costs a
    // frame no more than a short one.
    void showVisibleRows();
    void onRowTap();

    // ---- state, read by tests ----
    std::optional<int> trea_time;
    float nscale = 1;
    engine::Size bottomSize;
    bool moved = false;
    int start = 1;
    int offset = PAGE_LENGTH;
    int currentPos = BALANCE;
    float tab_height = 110;
    int RankCount = 0;
    int list_Count = PAGE_LENGTH;
    nlohmann::json rank_data = nlohmann::json::array();
    nlohmann::json otherFriends = nlohmann::json::array();
    bool panelOpen() const;
    bool sliding() const { return sliding_; }
    engine::NodePtr csb;
    engine::NodePtr group;
    engine::NodePtr control(const std::string& name) const;
    // The row holder at list position i (1-based), if built.
    engine::NodePtr rowHolder(int i) const;
    std::shared_ptr<engine::ui::ScrollView> list() const;

private:
    void wireButtons();
    void loopAnim();
    void setAnim(const std::string& holder, const std::string& name, float scale, float timeScale, bool loop,
                 engine::Vec2 offset = {});
    void showCollectable();
    void showCountdown();
    void showDigits(int seconds);
    // Closes the panel first, then runs the action.
    void closeThen(std::function<void()> action);
    void resetFriends();
    engine::NodePtr makeTab(int type, float y);
    engine::NodePtr makeRow(int i);
    void placeRows(int n);
    // The fills give whether the row's picture is settled (shown, or none to wait for).
    bool fillRankedRow(const engine::NodePtr& item, const nlohmann::json& entry);
    bool fillInviteRow(const engine::NodePtr& item, const nlohmann::json& entry);
    void fillEmptyRow(const engine::NodePtr& item);
    bool updateUserPhoto(const engine::NodePtr& holder, const std::string& pic, const nlohmann::json* data);
    void updateTextNum(const std::shared_ptr<engine::ui::Text>& text, const nlohmann::json& data) const;
    void showConnectArea();
    nlohmann::json invitable() const;

    std::shared_ptr<bridge::FacebookHelperInterface> facebook_;
    engine::NodePtr bottomBG_;
    engine::NodePtr cover_;
    bool sliding_ = false;
    bool connectShown_ = false;
    float rowWidth_ = 140;
    int shownFrom_ = 1, shownTo_ = 0;  // the rows attached to the list, as showVisibleRows left them
    int windowFirst_ = 0, windowLast_ = 0, windowRows_ = -1;  // the window it last looked at
    // The list rows by position (1 at index 0), made once per position; only those in the window
    // are attached to the list.
    std::vector<engine::NodePtr> rows_;
    struct RowShown {
        enum Kind { Empty, Ranked, Invite };
        Kind kind = Empty;
        int tab = 0;
        nlohmann::json entry;
        bool settled = false;
    };
    std::vector<RowShown> shown_;  // what each row shows
    engine::Vec2 tabTouchStart_;
    engine::Vec2 rowTouchStart_;
    bool rowDragged_ = false;
    LifeToken life_;
};
