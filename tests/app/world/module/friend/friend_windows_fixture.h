/*
 * Lets a test drive the friend windows and see what they ask for, with no server behind them. The
 * set-up installs the two recording managers in the global object, registers the window functions
 * and then runs the lobby. A test opens a window by name, the registered function builds it into
 * its holder, and the window is read back from that holder. Requests made through the friend
 * manager end in a list that tests query by label. Nothing replies to them, so a test has to hand
 * a window its answer itself.
 */
#pragma once
// The gifts inbox and the friend picker on a running lobby scene, held by a recording friend manager
// that builds them the way the real one does (once, on MSG_LAYER, destroyed by the close function) and
// keeps every request; a recording sign-in manager; helpers to tap, drag and read the windows' controls.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/define/layer_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/userdata_util.h"
#include "app/world/base/KeptWnd.h"
#include "app/world/module/friend/FriendInviteWnd.h"
#include "app/world/module/friend/FriendManagerInterface.h"
#include "app/world/module/friend/GiftsWnd.h"
#include "app/world/module/login/LoginManagerInterface.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "support/screenshot.h"
#include "app/world/support/windows_fixture.h"

// Its own namespace: the world test program links many fixtures, and one name may mean one class only.
namespace friend_window_support {

using testing_support::SceneShooter;
using testing_support::WindowsTest;

// Stands in for the friend manager: the send methods file their record under a label and return,
// with no reply and no change to any window.
class RequestRecordingFriendManager : public FriendManagerInterface {
public:
    // The label is chosen by the overriding method and is not always the method's name: the rank
    // queries use short forms such as "top_win_rank". A lookup has to use the label exactly as
    // written below.
    struct Request {
        std::string name;
        nlohmann::json record;
    };

    void send_query_friend_c2s(nlohmann::json r) override { keep("query_friend_c2s", std::move(r)); }
    void send_query_friend_top_win_rank_c2s(nlohmann::json r) override { keep("top_win_rank", std::move(r)); }
    void send_query_friend_blance_rank_c2s(nlohmann::json r) override { keep("blance_rank", std::move(r)); }
    void send_query_vip_rank_c2s(nlohmann::json r) override { keep("vip_rank", std::move(r)); }
    void send_query_friend_level_rank_c2s(nlohmann::json r) override { keep("level_rank", std::move(r)); }
    void send_update_friend_c2s(nlohmann::json r) override { keep("update_friend_c2s", std::move(r)); }
    void send_query_collect_info_c2s(nlohmann::json r) override { keep("query_collect_info_c2s", std::move(r)); }
    void send_query_send_friends_c2s(nlohmann::json r) override { keep("query_send_friends_c2s", std::move(r)); }
    void send_send_friend_gift_c2s(nlohmann::json r) override { keep("send_friend_gift_c2s", std::move(r)); }
    void send_collect_friend_gift_c2s(nlohmann::json r) override { keep("collect_friend_gift_c2s", std::move(r)); }
    // Invitation tokens go to their own list, so sent() does not find them.
    void invite_friends(const std::string& token) override { invites.push_back(token); }

    // Registers the two windows' open and close functions as the friend manager does.
    void registerWindows(PopWindowManager& windows) {
        // The registered functions hold a plain pointer to this manager, so it must stay alive for
        // as long as the window manager can call them.
        windows.registFunc(WND_NAME::GIFTS_WND,
                           {[this](const WndArgs&) -> std::shared_ptr<BaseWnd> {
                                return gifts.open(MSG_LAYER, "friends",
                                                  [] { return engine::Node::create<GiftsWnd>(); });
                            },
                            [this](const WndArgs&) { close(gifts); }});
        windows.registFunc(WND_NAME::FRIEND_INVITE_WND,
                           {[this](const WndArgs& args) -> std::shared_ptr<BaseWnd> {
                                // The picker's mode is an optional first argument. If it is
                                // absent, or is any string but "gifts", the picker opens in invite
                                // mode.
                                const auto* mode = wndArg<std::string>(args, 0, "FriendInvite");
                                const bool giftMode = mode && *mode == "gifts";
                                return picker.open(MSG_LAYER, "friends", [giftMode] {
                                    return engine::Node::create<FriendInviteWnd>(giftMode);
                                });
                            },
                            [this](const WndArgs&) { close(picker); }});
    }

    // The requests of one name, in order.
    std::vector<nlohmann::json> sent(const std::string& name) const {
        std::vector<nlohmann::json> out;
        for (const auto& r : requests)
            if (r.name == name) out.push_back(r.record);
        return out;
    }

    // Grows for the whole life of the manager; nothing here clears it, so counts include requests
    // made earlier in the same test.
    std::vector<Request> requests;
    std::vector<std::string> invites;
    KeptWnd<GiftsWnd> gifts;
    KeptWnd<FriendInviteWnd> picker;

private:
    void keep(const char* name, nlohmann::json record) { requests.push_back({name, std::move(record)}); }
    template <class W>
    static void close(KeptWnd<W>& kept) {
        // The window is destroyed while the holder can still hand it out, and the holder lets go
        // afterwards. With no window held, the destroy step is skipped and closing does no harm.
        if (auto wnd = kept.get()) wnd->toDestory();
        kept.forget();
    }
};

// Counts the requests to bind an account. The login callback is dropped without being called, so
// code waiting for it gets no result here.
class BindCountingLogin : public LoginManagerInterface {
public:
    void firstLogin(LoginCallback) override {}
    void enter_lobby() override {}
    void startBindPlat() override { ++binds; }
    int binds = 0;
};

class FriendWindowsTest : public WindowsTest {
protected:
    static constexpr const char* kSocialId = "10001";

    void SetUp() override {
        WindowsTest::SetUp();
        // The managers and window functions are in place before the lobby runs, so whatever the
        // lobby asks of them while starting already reaches the recorders.
        friends = std::make_shared<RequestRecordingFriendManager>();
        global().friendMgr = friends;
        login = std::make_shared<BindCountingLogin>();
        global().loginMgr = login;
        friends->registerWindows(popwnd());
        runLobby();
    }
    void TearDown() override {
        shooter.reset();
        WindowsTest::TearDown();
    }

    static void signedIn(bool on = true) { userdata_util::save_str(setting_key::fbid, on ? kSocialId : ""); }
    static void storeInvitable(const nlohmann::json& list) {
        userdata_util::save_str(setting_key::INVITE_FRIENDS, list.dump());
    }
    // Text that does not parse gives a discarded JSON value instead of throwing, so a test can
    // check for it.
    static nlohmann::json storedInvitable() {
        return nlohmann::json::parse(userdata_util::get_str(setting_key::INVITE_FRIENDS, ""), nullptr, false);
    }
    // Builds one inbox row as the server would describe it. The sender's id is derived from the
    // name ("Ada" gives "u-Ada"), and the coins sit one level down, under iteminfo.
    static nlohmann::json gift(nlohmann::json collectid, const std::string& name, int status, int flag = 0,
                               int coins = 5000) {
        return {{"collectid", std::move(collectid)}, {"userid", "u-" + name},        {"name", name},
                {"status", status},                  {"flag", flag}, {"iteminfo", {{"itemcount", coins}}}};
    }
    static nlohmann::json invitable(const std::string& id, const std::string& name) {
        return {{"id", id}, {"name", name}, {"picture", {{"data", {{"url", "http://127.0.0.1/" + id + ".png"}}}}}};
    }

    std::shared_ptr<GiftsWnd> openGifts() {
        popwnd().open(WND_NAME::GIFTS_WND);
        return friends->gifts.get();
    }
    std::shared_ptr<FriendInviteWnd> openPicker(bool giftMode) {
        WndArgs args;
        // Invite mode passes no argument at all, which exercises the default in the registered
        // open function.
        if (giftMode) args.emplace_back(std::string("gifts"));
        popwnd().open(WND_NAME::FRIEND_INVITE_WND, args);
        return friends->picker.get();
    }

    template <class T = engine::Node>
    static std::shared_ptr<T> control(const engine::NodePtr& root, const std::string& name) {
        return root ? std::dynamic_pointer_cast<T>(root->findChildRecursive(name)) : nullptr;
    }
    // A missing node counts as not shown, so a false answer does not prove that the node exists.
    static bool shown(const engine::NodePtr& root, const std::string& name) {
        auto node = control(root, name);
        return node && node->isVisible();
    }
    // The "(none)" marker tells a missing label, or a node that is not a text, from a label that
    // is merely empty.
    static std::string text(const engine::NodePtr& root, const std::string& name) {
        auto label = control<engine::ui::Text>(root, name);
        return label ? label->getString() : std::string("(none)");
    }
    // A tap on the middle of the node as it is on the screen.
    void tap(const engine::NodePtr& node) {
        // A failed assertion here leaves this helper but not its caller; the test goes on unless
        // it checks for a fatal failure.
        ASSERT_TRUE(node);
        const engine::Rect box = node->getWorldBoundingBox();
        tapAt(box.midX(), box.midY());
    }
    void tapControl(const engine::NodePtr& root, const std::string& name) { tap(control(root, name)); }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            // The clock moves before the loop runs, so the frame sees the new time. The two times
            // differ slightly: 60 frames advance the clock by 960 ms but give the loop a full
            // second.
            clock.advanceMillis(16);
            director().mainLoop(1.0f / 60.0f);
        }
    }
    void shoot(const std::string& name) {
        frames(2);
        shooter.shoot(name);
    }

    std::shared_ptr<RequestRecordingFriendManager> friends;
    std::shared_ptr<BindCountingLogin> login;
    SceneShooter shooter;
};

}  // namespace friend_window_support
