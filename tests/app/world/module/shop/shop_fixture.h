#pragma once
// The shop's windows on a running lobby scene, with a lobby controller of the test's own (its tier
// table, the status points it was given, a top bar that records the sale countdown it is handed) and
// a purchase driver that records what it is asked to buy and answers when the test says so.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Global.h"
#include "app/world/module/charge/ChargeManagerInterface.h"
#include "app/world/module/main_ui/MainUIData.h"
#include "app/world/module/main_ui/TopWndInterface.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "app/world/module/shop/ShopManager.h"
#include "app/world/support/windows_fixture.h"
#include "engine/render/sdl_renderer.h"
#include "engine/ui/text.h"
#include "support/screenshot.h"

namespace testing_support {

// Only modifyBuyCoinsVisible leaves a trace. getBuyCoinsVisible answers false whatever was
// recorded, so code that reads the state back does not see what it set.
class RecordingTopBar : public TopWndInterface {
public:
    void SetCredits(std::optional<std::string>) override {}
    void updateCredits(std::optional<int64::Int64>) override {}
    void updateLvExp(int) override {}
    void modifyFreeSpin(int, bool) override {}
    void refresh() override {}
    void modifyBuyCoinsVisible(bool visible, std::optional<int> seconds) override {
        buyCoins.push_back({visible, seconds});
    }
    bool getBuyCoinsVisible() const override { return false; }
    void updateDailyState(bool) override {}
    void updateFacebookPic() override {}
    void enterTournament() override {}
    void leaveTournament() override {}
    void shopCallback() override {}
    // One entry per call, oldest first; the seconds are empty when the caller gave none.
    std::vector<std::pair<bool, std::optional<int>>> buyCoins;
};

class ShopLobby : public UICenterManagerInterface {
public:
    ShopLobby() { setStoreMultiplier(1); }
    void setData(SceneData) override {}
    void initUI() override {}
    void doClean() override {}
    std::shared_ptr<TopWndInterface> m_topwnd() const override { return bar; }
    void modifyVip(int points) override { vipPoints.push_back(points); }
    MainUIData* m_data() override { return &data; }
    // One status tier, "Driftwood", whose store multiplier is `multiplier`.
    void setStoreMultiplier(double multiplier) {
        const nlohmann::json rewards = nlohmann::json::array(
            {{{"name", "Driftwood"}, {"pic", "vip_icon_1.png"}, {"vip_lv", 1}, {"bet_storecoins", multiplier}}});
        // Replaces the contents of the member and not the member itself, so a pointer from
        // m_data() stays valid and sees the new multiplier.
        data = MainUIData(nlohmann::json::array(), nlohmann::json::array(), rewards,
                          nlohmann::json::array({{{"vip_exp", 100}}}));
    }
    MainUIData data{nlohmann::json::array(), nlohmann::json::array(), nlohmann::json::array(), nlohmann::json::array()};
    std::shared_ptr<RecordingTopBar> bar = std::make_shared<RecordingTopBar>();
    // One entry per call, so points added twice show up as two entries and not as a larger sum.
    std::vector<int> vipPoints;
};

class RecordingCharge : public ChargeManagerInterface {
public:
    void init() override {}
    void buy(int goodsid, std::function<void(bool)> callback) override {
        goods.push_back(goodsid);
        pending.push_back(std::move(callback));
    }
    // Answers the oldest purchase.
    void answer(bool credited) {
        // A failed assertion leaves only this method; the calling test runs on.
        ASSERT_FALSE(pending.empty());
        // Taken off the queue before it runs, so a callback that buys again finds only unanswered
        // purchases in pending.
        auto callback = std::move(pending.front());
        pending.pop_front();
        callback(credited);
    }
    std::vector<int> goods;
    std::deque<std::function<void(bool)>> pending;
};

class ShopTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        lobby = std::make_shared<ShopLobby>();
        global().uicenterMgr = lobby;
        charge = std::make_shared<RecordingCharge>();
        global().chargeMgr = charge;
        runLobby();
    }
    ShopManager& shop() { return *global().shopMgr; }
    // A shop manager with a catalogue of the test's own, in place of the shipped one.
    void useCatalogue(const nlohmann::json& store, const nlohmann::json& bonus, const nlohmann::json& bets) {
        // Call shop() again afterwards: a reference taken earlier still names the manager replaced
        // here.
        global().shopMgr = std::make_shared<ShopManager>(ShopWndData(store, bonus, bets));
    }
    static std::string text(const engine::NodePtr& root, std::string_view name) {
        // A missing root, a missing node and a node of another type all give a marker such as "<no
        // Text_money>", so a failed comparison names the control.
        auto label = root ? std::dynamic_pointer_cast<engine::ui::Text>(root->findChildRecursive(name)) : nullptr;
        return label ? label->getString() : "<no " + std::string(name) + ">";
    }
    static bool shown(const engine::NodePtr& root, std::string_view name) {
        auto node = root ? root->findChildRecursive(name) : nullptr;
        // A missing node counts as not shown, so expecting false does not prove that the control
        // exists.
        return node && node->isVisible();
    }
    void tapOn(const engine::NodePtr& node) {
        ASSERT_TRUE(node);
        const engine::Rect box = node->getWorldBoundingBox();
        tapAt(box.midX(), box.midY());
    }
    // Draws the current frame offscreen into build/screenshots/<name>.png.
    void screenshot(const std::string& name) {
        const engine::Size size = director().screen().frameSize;
        engine::OffscreenTarget target(static_cast<int>(size.width), static_cast<int>(size.height));
        ASSERT_TRUE(target.valid());
        director().setRenderer(&target.renderer());
        director().drawFrame();
        // The target dies with this call, so the director must let go of its renderer first.
        director().setRenderer(nullptr);
        writeScreenshot(target.renderer().readFrame(), name);
    }

    std::shared_ptr<ShopLobby> lobby;
    std::shared_ptr<RecordingCharge> charge;
};

inline nlohmann::json storeItem(int goodsid, int type, int cent, double gold, std::string badge = "", double days = 0) {
    nlohmann::json item = {{"goodsid", goodsid}, {"type", type},   {"cent", cent},
                           {"gold", gold},       {"play_id", "p"}, {"iap_id", "i"}};
    // The optional keys are left out altogether, not written as empty or 0.
    if (!badge.empty()) item["special_illustration"] = badge;
    if (days > 0) item["time"] = days;
    return item;
}

}  // namespace testing_support
