/*
 * Checks alerts shown as nodes in the director's overlay. Device::showAlert() goes through the
 * presenter installed in SetUp; the tests then find the alert's nodes by name, tap them through
 * the event dispatcher and look at the answers given to the callback. The overlay is there while
 * an alert is up, so a null overlay after an answer means that none is showing.
 */
#include "engine/ui/alert_overlay.h"

#include <optional>
#include <vector>

#include "engine/core/director.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "support/engine_fixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

class AlertOverlayTest : public testing_support::EngineTest {
protected:
    // Device is one shared instance, so it is reset before the presenter goes in and again in
    // TearDown while the engine fixture is still up.
    void SetUp() override {
        EngineTest::SetUp();
        Device::instance().reset();
        Device::instance().setAlertPresenter(alertOverlayPresenter());
    }
    void TearDown() override {
        Device::instance().reset();
        EngineTest::TearDown();
    }
    NodePtr onAlert(const std::string& name) {
        NodePtr overlay = director().overlay();
        return overlay ? overlay->findChildRecursive(name) : nullptr;
    }
    // A node that is absent or not a Text gives "?", which fails the comparison instead of
    // crashing the test.
    std::string textOf(const std::string& name) {
        auto text = std::dynamic_pointer_cast<Text>(onAlert(name));
        return text ? text->getString() : "?";
    }
    void tap(Vec2 at) {
        director().eventDispatcher().touchBegan(0, at);
        director().eventDispatcher().touchEnded(0, at);
        director().stepFrames(1);
    }
    // ASSERT_TRUE leaves just this helper, so the calling test runs on after a failure here.
    void tapOn(const std::string& name) {
        NodePtr node = onAlert(name);
        ASSERT_TRUE(node) << name;
        const Rect box = node->getWorldBoundingBox();
        tap({box.midX(), box.midY()});
    }
};

TEST_F(AlertOverlayTest, TheAlertShowsAboveTheSceneTakesEveryTouchAndItsButtonsAnswerOnce) {
    auto scene = runScene();
    const Vec2 middle{director().getVisibleSize().width / 2, director().getVisibleSize().height / 2};
    // The button behind is 1200 wide and centred, reaching 600 to each side, so a point 500 from
    // the middle is over it.
    const Vec2 besidePanel{middle.x - 500, middle.y};  // under the dimmed screen, beside the panel
    auto behind = Node::create<Button>();  // a button of the scene under the alert
    behind->setContentSize({1200, 1000});
    behind->setAnchorPoint({0.5f, 0.5f});
    behind->setPosition(middle);
    behind->setTouchEnabled(true);
    int behindClicks = 0;
    behind->addClickEventListener([&](Widget&) { ++behindClicks; });
    scene->addChild(behind);

    // A list and not a flag, so a second answer to the same alert would show.
    std::vector<bool> answers;
    Device::instance().showAlert("Leave?", "Sure?", "Yes", "No", [&](bool yes) { answers.push_back(yes); });
    ASSERT_TRUE(director().overlay());
    EXPECT_EQ(textOf("Text_alert_title"), "Leave?");
    EXPECT_EQ(textOf("Text_alert_message"), "Sure?");
    EXPECT_EQ(Device::instance().pendingAlertCount(), 0u) << "shown, not left waiting";

    tap(besidePanel);  // the alert keeps the touch from the scene and stays
    tap(middle);
    EXPECT_EQ(behindClicks, 0);
    EXPECT_TRUE(answers.empty());

    tapOn(kAlertNoButton);
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_FALSE(director().overlay()) << "answered, it goes";
    tap(besidePanel);
    EXPECT_EQ(behindClicks, 1) << "the scene has its touches back";
}

TEST_F(AlertOverlayTest, AnAlertAskedForWhileOneIsUpWaitsItsTurn) {
    runScene();
    std::vector<std::string> answered;
    Device::instance().showAlert("First", "1", "Yes", "No", [&](bool yes) {
        answered.push_back(std::string("first ") + (yes ? "yes" : "no"));
    });
    Device::instance().showAlert("Second", "2", "OK", "Cancel", [&](bool yes) {
        answered.push_back(std::string("second ") + (yes ? "yes" : "no"));
    });
    EXPECT_EQ(textOf("Text_alert_title"), "First");
    tapOn(kAlertYesButton);
    EXPECT_EQ(textOf("Text_alert_title"), "Second");
    // Both alerts use the same node names, so the button is looked up again after the first has
    // gone.
    NodePtr ok = onAlert(kAlertYesButton);
    ASSERT_TRUE(ok);
    auto okTitle = std::dynamic_pointer_cast<Text>(ok->findChildRecursive("Text_title"));
    ASSERT_TRUE(okTitle);
    EXPECT_EQ(okTitle->getString(), "OK") << "the second alert's own buttons";
    tapOn(kAlertYesButton);
    EXPECT_EQ(answered, (std::vector<std::string>{"first yes", "second yes"}));
    EXPECT_FALSE(director().overlay());
}

}  // namespace
