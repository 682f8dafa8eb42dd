#pragma once
// The lobby controller on a running lobby scene, with a recording network, recording lobby windows
// installed as the lobby's factories, and the recording notice banner of the windows fixture.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Global.h"
#include "app/define/userdata_define.h"
#include "app/network/NetworkManagerInterface.h"
#include "app/utils/userdata_util.h"
#include "app/world/module/main_ui/LobbyWindows.h"
#include "app/world/module/main_ui/UICenterManager.h"
#include "app/world/support/windows_fixture.h"

namespace testing_support {

class RecordingNetwork : public NetworkManagerInterface {
public:
    void StartHttpServer() override {}
    bool SendMsg(const nlohmann::json& msg, std::optional<bool>,
                 const std::optional<EndpointRecord>& endpoint) override {
        sent.push_back(msg);
        endpoints.push_back(endpoint);
        return true;
    }
    void AddHandler(const std::string& name, tolvan_pb::MsgHandler handler) override {
        handlers[name] = std::move(handler);
    }
    void removeAllMsgQueue() override {}
    void reply(const std::string& name, nlohmann::json fields = nlohmann::json::object()) {
        fields["msgname"] = name;
        auto it = handlers.find(name);
        ASSERT_NE(it, handlers.end()) << name;
        it->second(fields);
    }
    std::vector<nlohmann::json> sent;
    std::vector<std::optional<EndpointRecord>> endpoints;
    std::map<std::string, tolvan_pb::MsgHandler> handlers;
};

// What the fake lobby windows were asked, in order.
struct LobbyLog {
    std::vector<std::string> calls;
    std::vector<nlohmann::json> lottery;
};

class FakeScreen : public LobbyScreen {
public:
    explicit FakeScreen(LobbyLog& log) : log_(log) {}
    void updateFrame(std::int64_t) override { log_.calls.push_back("screen:updateFrame"); }
    void refresh() override { log_.calls.push_back("screen:refresh"); }

private:
    LobbyLog& log_;
};
class FakeBottom : public LobbyBottomBar {
public:
    explicit FakeBottom(LobbyLog& log) : log_(log) {}
    void updateFrame(std::int64_t) override { log_.calls.push_back("bottom:updateFrame"); }
    void onLotterySuccess(const nlohmann::json& reply) override { log_.lottery.push_back(reply); }
    void modifyFriendsSuccess() override {}
    void modifyRankSuccess(const nlohmann::json&) override {}

private:
    LobbyLog& log_;
};
class FakeUnlock : public UnlockPopup {
public:
    explicit FakeUnlock(LobbyLog& log) : log_(log) {}
    void updateFrame(std::int64_t) override { log_.calls.push_back("unlock:updateFrame"); }

private:
    LobbyLog& log_;
};

class LobbyTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        // A returning player: the first-login bonus opens over a new player's first lobby only where a
        // test turns it back on.
        userdata_util::save_bool(setting_key::FIRST_BONUS, false);
        network = std::make_shared<RecordingNetwork>();
        global().networkMgr = network;
        // The lobby's own friend list query stays out of the recorded traffic; the friends' tests make
        // their manager over the recording network.
        global().friendMgr.reset();
        notify = std::make_shared<FakeNotify>(scenes);
        global().notifyMgr = notify;
    }
    void TearDown() override {
        lobbyWindowFactories() = {};
        WindowsTest::TearDown();
    }
    // The lobby's windows as fakes (the lobby screen records what it was built with).
    void installFakes() {
        auto& f = lobbyWindowFactories();
        f.lobbyScreen = [this](const SceneData& d) {
            screenData.push_back(d);
            lobby.calls.push_back("screen:new");
            return engine::Node::create<FakeScreen>(lobby);
        };
        f.bottomBar = [this] {
            lobby.calls.push_back("bottom:new");
            return engine::Node::create<FakeBottom>(lobby);
        };
        f.unlockPopup = [this] { return engine::Node::create<FakeUnlock>(lobby); };
    }
    // A fresh controller in the registry, made after the fakes are in place.
    UICenterManager& makeController() {
        controller = std::make_shared<UICenterManager>();
        global().uicenterMgr = controller;
        return *controller;
    }

    std::shared_ptr<RecordingNetwork> network;
    std::shared_ptr<FakeNotify> notify;
    std::shared_ptr<UICenterManager> controller;
    LobbyLog lobby;
    std::vector<SceneData> screenData;
};

}  // namespace testing_support
