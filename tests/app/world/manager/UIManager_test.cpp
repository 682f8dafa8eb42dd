/*
 * Checks how the UI manager places layout nodes for the screen's aspect ratio, finds the layers of
 * the current scene, draws a number as digit sprites and builds the album backdrop. A test builds
 * a fresh node tree, hands it to the manager and measures where the nodes ended up. The director's
 * screen and the sprite frame cache are shared state, so the ratio must be set before an align
 * call, and the frames must be cached before a number or a backdrop is drawn.
 */
#include "app/world/manager/UIManager.h"

#include <string>
#include <vector>

#include "app/world/support/windows_fixture.h"
#include "engine/render/nine_slice_sprite.h"
#include "engine/render/sprite.h"
#include "engine/ui/scroll_view.h"

namespace {

class UIManagerTest : public testing_support::WindowsTest {
protected:
    // The height stays 1000 and only the width changes, so 1.5 gives a frame of 1500 by 1000.
    // Without this call a test runs at 4:3, where the design width is 2048.
    void useRatio(float r) { director().screen().frameSize = {1000 * r, 1000}; }
    // A layout with plain children at x = 1000.
    static engine::NodePtr layoutWith(const std::vector<std::string>& names) {
        // The top and bottom bars are shifted from where they stand, so a second call on the same
        // tree would add to the first. A new tree for each case keeps the measured distance that
        // of one call.
        auto root = engine::Node::create();
        for (auto& name : names) {
            auto child = engine::Node::create();
            child->setName(name);
            child->setPosition(1000, 50);
            root->addChild(child);
        }
        return root;
    }
    static float dx(const engine::NodePtr& root, const char* name) {
        // Ask only for names given to layoutWith: the child is used without a check.
        return root->getChildByName(name)->getPositionX() - 1000;
    }
    // Frames of the given size in the frame cache, as a loaded sheet would hold them.
    static void addFrame(const std::string& name, float w, float h) {
        // Neither rotated nor trimmed: the offset is zero and the original size equals the
        // rectangle, so a sprite of this frame measures w by h.
        engine::SpriteFrameCache::instance().addSpriteFrame(
            engine::SpriteFrame::create(engine::Texture::placeholder(), {0, 0, w, h}, false, {0, 0}, {w, h}), name);
    }
    UIManager& ui() { return *global().uiManager; }
};

TEST_F(UIManagerTest, TheBarsMoveByTheStepOfTheScreensAspectRatio) {
    struct Case {
        float ratio;
        float top, bottom;
    };
    // The distances jump in steps instead of growing with the ratio: 1.4 and 1.5 both give 30 and
    // 120. Each bar has its own steps: the bottom one has reached 160 at 1.6, while the top one
    // still goes from 60 to 100 between 1.6 and 1.7.
    const Case cases[] = {{4.0f / 3, 0, 0}, {1.35f, 0, 0},    {1.4f, 30, 120},      {1.5f, 30, 120},
                          {1.6f, 60, 160},  {1.7f, 100, 160}, {16.0f / 9, 100, 160}};
    for (const Case& c : cases) {
        useRatio(c.ratio);
        auto top = layoutWith({"Image_goldenbg", "Image_lvBg"});
        ui().alignTopUI(top.get());
        EXPECT_FLOAT_EQ(dx(top, "Image_goldenbg"), -c.top) << c.ratio;
        EXPECT_FLOAT_EQ(dx(top, "Image_lvBg"), c.top) << c.ratio;
        auto bottom = layoutWith({"Node_left", "Node_mid", "Node_right"});
        ui().alignGameWndBottomUI(bottom.get());
        EXPECT_FLOAT_EQ(dx(bottom, "Node_left"), -c.bottom) << c.ratio;
        EXPECT_FLOAT_EQ(dx(bottom, "Node_mid"), 0) << c.ratio;
        EXPECT_FLOAT_EQ(dx(bottom, "Node_right"), c.bottom) << c.ratio;
    }
}

TEST_F(UIManagerTest, OnA16To9ScreenTheTopBarGroupsMoveByTheirPositions) {
    useRatio(16.0f / 9);
    // "Button_goldegg" is missing: skipped, the others keep the distance of their own position.
    auto top = layoutWith(
        {"Image_goldenbg", "Image_facebookbg", "Button_lobby", "Button_wifi", "Image_lvBg", "Button_option"});
    ui().alignTopUI(top.get());
    // One step is 100 at this ratio and a node moves by its place in the group times the step: 300
    // for the third place, 200 for the second. Two nodes may share a place, as Image_facebookbg
    // and Button_lobby do.
    EXPECT_FLOAT_EQ(dx(top, "Button_wifi"), -300);
    EXPECT_FLOAT_EQ(dx(top, "Button_option"), 300);
    EXPECT_FLOAT_EQ(dx(top, "Image_facebookbg"), -200);
    EXPECT_FLOAT_EQ(dx(top, "Button_lobby"), -200);

    ui().alignTopUI(nullptr);
    EXPECT_TRUE(logged("csbView  is nil"));
}

TEST_F(UIManagerTest, TheAlbumTopRowFollowsTheScreenWidth) {
    const std::vector<std::string> names{"Button_close", "Button_return", "titleBg", "Image_help", "Image_help1"};
    auto row = layoutWith(names);
    ui().alignCardUI(row.get());  // 4:3
    EXPECT_FLOAT_EQ(dx(row, "Button_close"), 0);
    EXPECT_FLOAT_EQ(dx(row, "Image_help"), 0);
    // The title is set to the middle of the screen, 2048 / 2, wherever it stood; its neighbours
    // shift from their own position.
    EXPECT_FLOAT_EQ(row->getChildByName("titleBg")->getPositionX(), 1024);

    useRatio(16.0f / 9);
    // The design height is 1536, so a 16:9 screen is 2730.67 wide and delta is 682.67. The return
    // button moves a quarter of that, 170.67, the help image all of it, and the title stands at
    // 1365.33.
    const float delta = 1536 * 16.0f / 9 - 2048;
    row = layoutWith(names);
    ui().alignCardUI(row.get());
    EXPECT_NEAR(dx(row, "Button_return"), delta / 4, 0.01);
    EXPECT_NEAR(dx(row, "Image_help1"), delta, 0.01);
    EXPECT_NEAR(row->getChildByName("titleBg")->getPositionX(), 1536 * 16.0f / 9 / 2, 0.01);
}

TEST_F(UIManagerTest, TheLobbyContentRowIsLaidOutFromTheChangeButton) {
    useRatio(16.0f / 9);
    const float width = 1536 * 16.0f / 9;
    auto row = engine::Node::create();
    auto change = engine::Node::create();
    change->setName("Button_Change");
    change->setContentSize({100, 100});
    change->setPosition(80, 0);
    auto content = engine::Node::create();
    content->setName("Node_Content");
    auto ads = engine::Node::create();
    ads->setName("Panel_ads");
    ads->setContentSize({300, 400});
    content->addChild(ads);
    auto list = engine::Node::create<engine::ui::ScrollView>();
    list->setName("ScrollView_GameList");
    list->setContentSize({500, 600});
    list->setInnerContainerSize({400, 600});
    // The list's pointer has a type of its own, and a braced list in a range-for needs one element
    // type, hence the casts.
    for (auto& n : {engine::NodePtr(change), content, engine::NodePtr(list)}) row->addChild(n);

    ui().alignGameHallContentUI(row.get());
    // Half of the extra width, 341.33, comes off the button's 80, which gives -261.33. The content
    // follows after half the button's width, 50, and a gap of 40, at -171.33.
    const float x1 = 80 + (2048 - width) / 2;
    EXPECT_NEAR(change->getPositionX(), x1, 0.01);
    EXPECT_NEAR(content->getPositionX(), x1 + 40 + 50, 0.01);
    // A further gap of 40 and the ads panel's 300 put the list at 168.67. Its inner width becomes
    // the rest of the screen, 2730.67 - 168.67 = 2562.
    const float x2 = x1 + 90 + 40 + 300;
    EXPECT_NEAR(list->getPositionX(), x2, 0.01);
    EXPECT_NEAR(list->getInnerContainerSize().width, width - x2, 0.01);
    EXPECT_FLOAT_EQ(list->getInnerContainerSize().height, 600);
}

TEST_F(UIManagerTest, LayersAreFoundInTheCurrentSceneOnly) {
    EXPECT_FALSE(UIManager::getCurScene());
    EXPECT_FALSE(UIManager::getCurSceneLayer(WND_LAYER));
    EXPECT_TRUE(logged("当前没有场景-----"));

    sceneMgr().enterGameScene({});
    // The message logged before the scene existed would otherwise make the last check fail.
    logLines.clear();
    EXPECT_EQ(UIManager::getCurSceneLayer(TOP_LAYER)->getTag(), TOP_LAYER);
    EXPECT_FALSE(UIManager::getCurSceneLayer(WND_LAYER_DOWN));  // the album pages open only in the lobby
    EXPECT_FALSE(logged("当前没有场景"));
}

TEST_F(UIManagerTest, ANumberIsDrawnRightToLeftWithASeparatorEveryThreeDigits) {
    for (int d = 0; d <= 9; ++d) addFrame("number_card_" + std::to_string(d) + ".png", 40, 60);
    addFrame("number_card_space.png", 20, 30);
    struct Case {
        double number;
        std::vector<std::string> glyphs;  // right to left
    };
    // The fraction is cut off, not rounded: 12.9 draws as 12. A separator is drawn only when
    // another digit follows it, so 999 has none.
    const Case cases[] = {
        {0, {"0"}},
        {999, {"9", "9", "9"}},
        {1000, {"0", "0", "0", "space", "1"}},
        {12334435, {"5", "3", "4", "space", "4", "3", "3", "space", "2", "1"}},
        {12.9, {"2", "1"}},
    };
    for (const Case& c : cases) {
        auto page = engine::Node::create();
        ui().showNum(c.number, *page, 100, 200, 0.5f);
        ASSERT_EQ(page->getChildrenCount(), 1u);
        auto number = page->getChildren()[0];
        EXPECT_EQ(number->getLocalZOrder(), 9999);
        std::vector<std::string> glyphs;
        for (auto& g : number->getChildren()) {
            std::string name = std::dynamic_pointer_cast<engine::Sprite>(g)->spriteFrameName();
            // Keeps what stands between the 12 characters of "number_card_" and the 4 of ".png",
            // so the separator's frame reads "space".
            glyphs.push_back(name.substr(12, name.size() - 16));
        }
        EXPECT_EQ(glyphs, c.glyphs) << c.number;
    }
    auto page = engine::Node::create();
    ui().showNum(1000, *page, 100, 200, 0.5f);
    auto number = page->getChildren()[0];
    std::vector<float> centres;
    for (auto& g : number->getChildren()) centres.push_back(g->getPositionX());
    // Digits are 40 wide with a gap of 10, so their centres lie 50 apart, starting half a digit
    // left of zero. The separator, 20 wide, lands at -120 - 20 - 10 - 10 = -160, and the digit
    // after it stands only 22 further on.
    EXPECT_EQ(centres, (std::vector<float>{-20, -70, -120, -160, -182}));
    EXPECT_FLOAT_EQ(number->getChildren()[3]->getPositionY(), 15);
    // The album page takes 0.96 of the width, so its left edge is at 81.92 and the x of 100 counts
    // from there.
    EXPECT_NEAR(number->getPositionX(), 2048 - 0.96f * 2048 + 100, 0.01);
    EXPECT_FLOAT_EQ(number->getScale(), 0.5f);

    auto none = engine::Node::create();
    // A negative number adds nothing, not even an empty parent for the digits.
    ui().showNum(-3, *none, 0, 0, 1);
    EXPECT_EQ(none->getChildrenCount(), 0u);
}

TEST_F(UIManagerTest, TheAlbumBackdropHasTwoPagesFourRingsAStripAndAFewDecorations) {
    for (const char* frame : {"cardTheCom_homebg.png", "cardTheCom_leftbg.png", "cardTheCom_TopBg.png"})
        addFrame(frame, 120, 90);
    for (int run = 0; run < 5; ++run) {
        clock.advanceSeconds(37);  // another seed
        auto window = engine::Node::create();
        auto layout = engine::Node::create();
        auto nodeBg = engine::Node::create();
        nodeBg->setName("Node_bg");
        layout->addChild(nodeBg);
        EXPECT_EQ(ui().createBgForCard(*layout, *window, "cardTheCom_homebg.png", run % 2), nodeBg);

        ASSERT_EQ(window->getChildrenCount(), 1u);  // the black backdrop
        int pages = 0, rings = 0, strips = 0;
        engine::NodePtr right;
        for (auto& part : nodeBg->getChildren()) {
            // Pages are picked out first, so a nine-slice part counts as a page whether or not its
            // class is also a kind of Sprite.
            if (std::dynamic_pointer_cast<engine::NineSliceSprite>(part)) {
                ++pages;
                if (part->getPositionX() == -250) right = part;
            } else if (auto sprite = std::dynamic_pointer_cast<engine::Sprite>(part)) {
                // Any sprite without the ring's frame counts as a strip, so a stray sprite would
                // show up as a second strip.
                sprite->spriteFrameName() == "cardTheCom_leftbg.png" ? ++rings : ++strips;
            }
        }
        EXPECT_EQ(pages, 2);
        EXPECT_EQ(rings, 4);
        EXPECT_EQ(strips, 1);
        ASSERT_TRUE(right);
        const engine::Size page = right->getContentSize();
        EXPECT_NEAR(page.width, 0.96f * 2048, 0.01);
        // The number and places of the decorations vary with the seed, so only their bounds are
        // checked: one to eight, each at least 200 from the page's edges. With a page 1966.08
        // wide, x runs from 200 to 1766.08.
        const auto count = right->getChildrenCount();
        EXPECT_GE(count, 1u);
        EXPECT_LE(count, 8u);
        for (auto& decoration : right->getChildren()) {
            EXPECT_GE(decoration->getPositionX(), 200);
            EXPECT_LE(decoration->getPositionX(), page.width - 200);
            EXPECT_GE(decoration->getPositionY(), 200);
            EXPECT_LE(decoration->getPositionY(), page.height - 200);
        }
    }
}

}  // namespace
