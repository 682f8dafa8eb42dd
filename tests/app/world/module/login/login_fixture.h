/*
 * Builds the surroundings in a fixed order: the network and charge fakes go into the globals
 * first, then the sign-in manager is created, then the scene is entered. The static helpers shape
 * server replies, and the tap and sound helpers drive the screen and read back its effects. Tests
 * share the three pointers at the end and may call makeLoginManager again for a fresh manager over
 * the same network.
 */
#pragma once
// The sign-in manager in a client run with the entry scene showing, over a network manager that
// records what is sent and delivers the replies the test gives it.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/network/NetworkManagerInterface.h"
#include "app/utils/userdata_util.h"
#include "app/world/module/charge/ChargeManagerInterface.h"
#include "app/world/module/login/LoginManager.h"
#include "app/world/module/login/LoginWnd.h"
#include "app/world/module/login/PopWnd.h"
#include "app/world/support/fake_download.h"
#include "app/world/support/fake_network.h"
#include "app/world/support/windows_fixture.h"
#include "engine/audio/audio_engine.h"
#include "engine/platform/device.h"
#include "engine/ui/widgets.h"

namespace login_test {

using testing_support::FakeNetwork;

class FakeCharge : public ChargeManagerInterface {
public:
    void init() override { ++inits; }
    int inits = 0;
};

class LoginTest : public testing_support::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        network = std::make_shared<FakeNetwork>();
        global().networkMgr = network;
        charge = std::make_shared<FakeCharge>();
        global().chargeMgr = charge;
        engine::Device::instance().setDeviceId("device-7");
        engine::Device::instance().setDeviceName("desk");
        makeLoginManager();
        // Entering the game only leaves a scene pending; applying it here puts the scene in place
        // before the test body starts.
        sceneMgr().enterGame();
        director().applyPendingScene();
    }

    // A new sign-in manager, built after the network manager as the start-up builds it.
    void makeLoginManager() {
        login = std::make_shared<LoginManager>();
        global().loginMgr = login;
    }

    std::shared_ptr<LoginWnd> openLoginWindow() {
        popwnd().open(WND_NAME::LOGIN_WND);
        return login->loginWnd();
    }

    // With no argument the platinfos field is left out of the reply altogether. An empty array is
    // not null, so it is sent as an empty list.
    static nlohmann::json loginReply(nlohmann::json platinfos = nullptr) {
        nlohmann::json reply = {{"accinfo",
                                 {{{"key", 5003}, {"value", "sess-91"}},
                                  {{"key", 5004}, {"value", "key-secret-17"}},
                                  {{"key", 3003}, {"value", "1700000000"}}}}};
        if (!platinfos.is_null()) reply["platinfos"] = std::move(platinfos);
        return reply;
    }
    static nlohmann::json facebookAccount(const std::string& userid) {
        return nlohmann::json::array({{{"opentype", 5012}, {"userid", userid}, {"img", ""}, {"username", "u"}}});
    }

    // Milliseconds since the epoch, `seconds` from the test clock's now.
    std::string expiryIn(long long seconds, long long extraMs = 0) const {
        // The sum is made in seconds before scaling: with the clock at 1700000000, expiryIn(60,
        // 500) gives "1700000060500". Negative seconds give a time already past.
        return std::to_string((clock.nowSeconds() + seconds) * 1000 + extraMs);
    }

    void tapOn(const engine::NodePtr& node) {
        // A failed assertion here leaves only this helper, so the calling test records the failure
        // and carries on.
        ASSERT_TRUE(node);
        const engine::Rect box = node->getWorldBoundingBox();
        tapAt(box.midX(), box.midY());
    }
    std::vector<std::string> soundsPlayed() {
        // A missing recorder gives the same empty list as silence.
        auto* recorder = engine::AudioEngine::instance().recorder();
        return recorder ? recorder->playedEffects() : std::vector<std::string>{};
    }

    std::shared_ptr<FakeNetwork> network;
    std::shared_ptr<FakeCharge> charge;
    std::shared_ptr<LoginManager> login;
};

}  // namespace login_test
