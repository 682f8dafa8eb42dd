#pragma once
// The notice banner (Global::notifyMgr): a queue of server notices (system announcements and other
// players' big wins) that outlives scene changes, shown one at a time right to left across the upper
// middle of the lobby and the machines, and the jump popup a win's machine button opens.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/world/base/BaseManager.h"
#include "app/world/base/KeptWnd.h"
#include "app/world/manager/LifeToken.h"
#include "app/world/manager/RunJob.h"
#include "app/world/module/notify/NotifyManagerInterface.h"
#include "app/world/module/notify/NotifySkipWnd.h"

namespace engine {
class Node;
}

class NotifyManager : public BaseManager, public NotifyManagerInterface {
public:
    static constexpr const char* kSheet = "ui/csdResources/notify/notify.plist";
    static constexpr const char* kBackdrop = "ui/notify/notify.png";
    static constexpr const char* kUserLayout = "ui/notify/ntf_con.csb";
    static constexpr const char* kSystemLayout = "ui/notify/ntf_con2.csb";
    static constexpr int kBackdropTag = 257;
    static constexpr int kClipTag = 258;
    static constexpr double kShowLoopMs = 10000;
    static constexpr std::int64_t kStaleSeconds = 120;
    static constexpr float kScrollSpeed = 150;  // units a second
    static constexpr float kGap = 20;           // between the parts of a win notice

    // Loads the button sheet, queues the welcome notice and registers the jump popup.
    NotifyManager();
    ~NotifyManager() override;

    // ---- NotifyManagerInterface ----
    void insert_msg(const nlohmann::json& notice) override;
    void start_receiv_notify() override;
    void stop_receiv_notify() override;

    // ---- inner steps, public for the tests ----
    // The next notice to show, after the stale and own notices met on the way are dropped; none
    // when nothing is left. Counts the showing (a count of 1 leaves the queue).
    std::optional<nlohmann::json> pop_msg();
    // Chooses and puts up the next notice, or takes the banner down when none is left.
    void pop_from_msgque();
    void loop_show_notify();
    void scroll_txt(float dt);
    void close_ui_notify();
    // The jump record of a machine: tag 1 ready, 2 to download or update first, 0 locked.
    nlohmann::json popWnd(int theme_id) const;
    bool check_update(int theme_id) const;

    // ---- state, read by tests ----
    std::deque<nlohmann::json> msg_queue;
    bool loop_tag = true;
    nlohmann::json trans;
    std::map<int, std::string> nf_img;
    float scroll_len = 0;
    bool showLoopRunning() const { return msg_timer.started(); }
    bool scrolling() const { return scroll_txt_timer.started(); }
    // The notice text node on show, if any.
    std::shared_ptr<engine::Node> textNode() const { return text_.lock(); }
    std::shared_ptr<NotifySkipWnd> skipWnd() { return skipwnd_.get(); }

private:
    void show_ui_notify(const nlohmann::json& notice);
    std::shared_ptr<engine::Node> create_user_msg(const nlohmann::json& notice);
    std::shared_ptr<engine::Node> create_sys_msg(const nlohmann::json& notice);
    void putUpBanner();

    RunJob msg_timer;
    RunJob scroll_txt_timer;
    std::weak_ptr<engine::Node> backdrop_, clip_, text_;
    KeptWnd<NotifySkipWnd> skipwnd_;
    LifeToken life_;
};
