/*
 * Checks the base window in a running lobby scene: which parts its set-up builds, how it claims
 * touches, and how it is titled, animated and closed. The fixture puts a node with its own touch
 * listener into the main UI layer, and windowOn adds a bare window to a layer without calling
 * ctor, so that a test can choose the parts or leave them out. A tap that raises touchesBehind has
 * got past the window; a count of zero means the window claimed it.
 */
#include "app/world/base/BaseWnd.h"

#include <string>
#include <vector>

#include "app/define/sound_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/userdata_util.h"
#include "app/world/support/windows_fixture.h"
#include "engine/audio/audio_engine.h"
#include "engine/render/color_layer.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace {

class BaseWndTest : public testing_support::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        runLobby();
        auto listener = engine::TouchListener::create();
        // Returns true to claim the touch. It counts only what no listener in front has claimed
        // already.
        listener->onTouchBegan = [this](const engine::Touch&) {
            ++touchesBehind;
            return true;
        };
        behind = engine::Node::create();
        behind->setContentSize(director().getVisibleSize());
        director().eventDispatcher().addListenerWithSceneGraphPriority(listener, behind.get());
        layer(MAINUI_LAYER)->addChild(behind);
    }
    std::shared_ptr<BaseWnd> windowOn(int tag) {
        auto wnd = engine::Node::create<BaseWnd>();
        layer(tag)->addChild(wnd);
        return wnd;
    }
    // Needs the recording audio backend: with any other, the cast to a reference throws
    // std::bad_cast.
    std::vector<std::string> played() {
        return dynamic_cast<engine::RecordingAudioBackend&>(engine::AudioEngine::instance().backend()).playedEffects();
    }

    engine::NodePtr behind;
    int touchesBehind = 0;
};

TEST_F(BaseWndTest, TheBaseSetUpWithoutArgumentsOnlyClaimsEveryTouch) {
    auto wnd = windowOn(WND_LAYER);
    // ctor is an ordinary method, not the constructor: the window already exists and sits in its
    // layer before the call.
    wnd->ctor();
    EXPECT_FALSE(wnd->csb || wnd->bg_csb || wnd->bg_layer || wnd->m_prevnetnode);
    EXPECT_EQ(wnd->getChildrenCount(), 0u);
    ASSERT_TRUE(wnd->touchers.has_value());
    EXPECT_EQ(wnd->getContentSize(), director().getVisibleSize());
    EXPECT_EQ(wnd->getAnchorPoint(), engine::Vec2(0, 0));
    ASSERT_TRUE(wnd->listenner);
    tapAt(500, 500);
    EXPECT_EQ(touchesBehind, 0);
}

TEST_F(BaseWndTest, TheListenerCallsItsCallbackWhereverTheTouchEnds) {
    auto wnd = windowOn(WND_LAYER);
    int ends = 0;
    wnd->addTouchEvent([&](const engine::Touch&) { ++ends; });
    auto& dispatcher = director().eventDispatcher();
    dispatcher.touchBegan(0, {500, 500});
    // The touch belongs to the listener that claimed its start, so the end must reach that
    // listener even at a point outside the window and the screen.
    dispatcher.touchEnded(0, {-50, 3000});  // off the screen
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(touchesBehind, 0);
}

TEST_F(BaseWndTest, TheNewestListenerIsKeptAndToDestoryRemovesTheWindow) {
    auto wnd = windowOn(WND_LAYER);
    auto& dispatcher = director().eventDispatcher();
    const size_t before = dispatcher.touchListenerCount();
    wnd->addTouchEvent();
    auto first = wnd->listenner;
    wnd->addTouchEvent();
    // The second call replaces the kept pointer but leaves the first listener registered, so the
    // count rises by two.
    EXPECT_EQ(dispatcher.touchListenerCount(), before + 2);
    EXPECT_NE(wnd->listenner, first);

    // Destroying the window has to take both listeners with it, including the one that listenner
    // no longer points to.
    wnd->toDestory();
    EXPECT_FALSE(wnd->listenner);
    EXPECT_FALSE(wnd->getParent());
    EXPECT_EQ(dispatcher.touchListenerCount(), before);
    tapAt(10, 10);
    EXPECT_EQ(touchesBehind, 1);
}

TEST_F(BaseWndTest, PlayMusicFollowsTheSoundSetting) {
    BaseWnd::PlayMusic();  // never stored: on
    BaseWnd::PlayMusic(std::string(LEVELUP_SOUND));
    userdata_util::save_bool(setting_key::Sounds_ON_OFF, false);
    // Silent, because the setting is now stored as false. The record therefore holds the two
    // earlier sounds, and CLICK_SOUND is the one played when no name is passed.
    BaseWnd::PlayMusic();
    EXPECT_EQ(played(), (std::vector<std::string>{CLICK_SOUND, LEVELUP_SOUND}));
}

TEST_F(BaseWndTest, TheChosenPartsAreStackedPreventionFrameLayoutWithTheDimBehind) {
    auto wnd = windowOn(MSG_LAYER);
    wnd->ctor("ui/common/AlreadyLogged.csb", true, true, false, true);
    // The children come in drawing order, back to front. The dim layer has a local Z order of -1,
    // which puts it behind the other three whatever the order in which they were added.
    const auto& parts = wnd->sortedChildren();
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0], wnd->bg_layer);
    EXPECT_EQ(parts[1], wnd->m_prevnetnode);
    EXPECT_EQ(parts[2], wnd->bg_csb);
    EXPECT_EQ(parts[3], wnd->csb);
    EXPECT_EQ(wnd->bg_layer->getLocalZOrder(), -1);
    EXPECT_EQ(wnd->bg_layer->getFillAlpha(), 145);
    ASSERT_TRUE(wnd->closeBtn);
    EXPECT_FALSE(wnd->closeBtn->isVisible());
    ASSERT_TRUE(wnd->wnd_bgSp);
    EXPECT_FLOAT_EQ(wnd->wnd_bgSp->getContentSize().height, 1536);
    EXPECT_EQ(wnd->toptitleNode->getPosition(), engine::Vec2(1024, 1536));
}

TEST_F(BaseWndTest, SetNameKeepsTheNameAndTitlesAFramedWindowWithATitleRow) {
    // This window never had ctor called, so it has no frame to title, and setName has to cope with
    // that.
    auto plain = windowOn(MSG_LAYER);
    plain->setName(std::string(WND_NAME::SHOP_CARD_WND));
    EXPECT_EQ(plain->wnd_name, WND_NAME::SHOP_CARD_WND);

    auto framed = windowOn(MSG_LAYER);
    framed->ctor({}, false, true);
    framed->setName(std::string(WND_NAME::SHOP_CARD_WND));
    EXPECT_EQ(framed->titleLb->getString(), "SHOP_WND_TITLE_STR");
    framed->setName(std::string(WND_NAME::SHOP_WND));  // no title row
    // A name without a title row leaves the previous caption in place instead of blanking it.
    EXPECT_EQ(framed->titleLb->getString(), "SHOP_WND_TITLE_STR");
}

TEST_F(BaseWndTest, TheFrameCloseButtonHidesTheWindowByName) {
    std::shared_ptr<BaseWnd> wnd;
    int closes = 0;
    // Registers a pair: the first function builds the window when it is opened, the second runs
    // when it is hidden. A tap on the close button has to arrive at the second one, which counts
    // the call and removes the window. The outer wnd keeps the window within reach of the test.
    popwnd().registFunc(WND_NAME::SHOP_WND, {[&](const WndArgs&) {
                                                 wnd = windowOn(MSG_LAYER);
                                                 wnd->ctor({}, false, true);
                                                 return wnd;
                                             },
                                             [&](const WndArgs&) {
                                                 ++closes;
                                                 wnd->toDestory();
                                             }});
    popwnd().open(WND_NAME::SHOP_WND);
    // The tap point is taken from the button's world box, so the test does not depend on where the
    // frame places the button.
    const engine::Rect box = wnd->closeBtn->getWorldBoundingBox();
    tapAt(box.midX(), box.midY());
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(popwnd().isOpen(WND_NAME::SHOP_WND));
}

TEST_F(BaseWndTest, TheOpenAndHideEffectsZoomAndFadeForATenthOfASecond) {
    auto wnd = windowOn(WND_LAYER);
    wnd->playOpenEffect();
    // The start values are set by the call itself, before any frame is stepped, so the window is
    // never drawn at full size first.
    EXPECT_FLOAT_EQ(wnd->getScale(), 0.7f);
    EXPECT_EQ(wnd->getOpacity(), 0);
    director().stepFrames(7);
    EXPECT_FLOAT_EQ(wnd->getScale(), 1.0f);
    EXPECT_EQ(wnd->getOpacity(), 255);
    EXPECT_EQ(wnd->getPosition(), engine::Vec2(0, 0));  // it zooms about its centre without moving

    bool ended = false;
    wnd->playHideEffect([&] { ended = true; });
    // Checked at two moments: after three frames the callback must not have run, after eight in
    // all it must have, so it marks the end of the effect and not its start.
    director().stepFrames(3);
    EXPECT_FALSE(ended);
    director().stepFrames(5);
    EXPECT_TRUE(ended);
    EXPECT_FLOAT_EQ(wnd->getScale(), 0.7f);
    EXPECT_EQ(wnd->getOpacity(), 0);
}

TEST_F(BaseWndTest, TouchReceiversNeedTheBaseSetUp) {
    auto wnd = windowOn(WND_LAYER);
    // The list exists only after ctor, so this call stores nothing and logs a line. That is why
    // the same call after ctor leaves one entry and not two.
    wnd->addToucher(behind);
    EXPECT_TRUE(logged("has no list of touch receivers"));
    wnd->ctor();
    wnd->addToucher(behind);
    EXPECT_EQ(wnd->touchers->size(), 1u);
    wnd->removeToucher(behind);
    EXPECT_TRUE(wnd->touchers->empty());
}

}  // namespace
