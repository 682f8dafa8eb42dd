// The widget kit in one scene, as no window of the client shows it: a list of 10,000 rows, the
// carousel, the slider, the text field and a skeleton, driven by scripted touches on the test clock.
// The frames are written as PNG files into the build folder (screenshots/) for a reviewer to look at.
#include <filesystem>
#include <string>

#include "app/base_ui/InputText.h"
#include "app/base_ui/ScrollView.h"
#include "app/base_ui/ScrollViewSpecial.h"
#include "app/base_ui/SkeletonPlayer.h"
#include "app/base_ui/SliderUI.h"
#include "engine/render/color_layer.h"
#include "engine/render/font_library.h"
#include "engine/render/label.h"
#include "engine/render/nine_slice_sprite.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/ui/text.h"
#include "support/kit_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::numberOf;

engine::LabelPtr label(const std::string& text, float size) {
    return engine::Label::createWithTTF(text, engine::FontLibrary::instance().defaultFile(), size);
}

// A row of the list: a striped bar with its number.
class RowCell : public base_ui::ScrollViewCell {
public:
    void init() override {
        bar = engine::ColorLayer::create({40, 52, 90, 255}, 416, 96);
        bar->setPosition(2, 2);
        addChild(bar);
        text = label("", 44);
        text->setAnchorPoint({0, 0.5f});
        text->setPosition(30, 50);
        addChild(text);
    }
    void SetData(const base_ui::DatumPtr& datum) override {
        data = datum;
        const int n = numberOf(datum);
        text->setString("Row " + std::to_string(n));
        bar->setColor(n % 2 ? engine::Color3B{40, 52, 90} : engine::Color3B{58, 74, 122});
    }
    base_ui::DatumPtr GetData() const override { return data; }
    base_ui::DatumPtr data;
    std::shared_ptr<engine::ColorLayer> bar;
    engine::LabelPtr text;
};

// A card of the carousel: a coloured box with a big number.
class CardCell : public base_ui::ScrollViewCell {
public:
    void init() override {
        setContentSize({160, 220});
        box = engine::ColorLayer::create({233, 89, 12, 255}, 160, 220);
        addChild(box);
        text = label("", 72);
        text->setAnchorPoint({0.5f, 0.5f});
        text->setPosition(80, 110);
        addChild(text);
    }
    void SetData(const base_ui::DatumPtr& datum) override {
        const int n = numberOf(datum);
        text->setString(std::to_string(n));
        static const engine::Color3B colours[] = {{233, 89, 12}, {46, 158, 79}, {24, 119, 242}, {199, 125, 255}};
        box->setColor(colours[n % 4]);
    }
    std::shared_ptr<engine::ColorLayer> box;
    engine::LabelPtr text;
};

class WidgetKitSceneTest : public testing_support::KitTest {
protected:
    static constexpr int kWidth = 1024, kHeight = 768;

    void SetUp() override {
        director().screen().frameSize = {kWidth, kHeight};
        KitTest::SetUp();
        engine::FileUtils::instance().setSearchPaths({LUMATIDE_TEST_GENERATED_ASSET_DIR, LUMATIDE_TEST_ASSET_DIR});
        target = std::make_unique<engine::OffscreenTarget>(kWidth, kHeight);
        ASSERT_TRUE(target->valid());
        scene->addChild(engine::ColorLayer::create({13, 27, 42, 255}, 2048, 1536), -10);
    }
    void TearDown() override {
        director().setRenderer(nullptr);
        target.reset();
        KitTest::TearDown();
    }
    void caption(const std::string& text, engine::Vec2 at) {
        auto l = label(text, 40);
        l->setAnchorPoint({0, 0});
        l->setPosition(at);
        scene->addChild(l);
    }
    void capture(const std::string& name) {
        director().setRenderer(&target->renderer());
        director().drawFrame();
        director().setRenderer(nullptr);
        const engine::FrameImage frame = target->renderer().readFrame();
        const fs::path folder = fs::path(LUMATIDE_TEST_BINARY_DIR) / "screenshots";
        fs::create_directories(folder);
        const fs::path file = folder / (name + ".png");
        ASSERT_TRUE(frame.savePng(file.string()));
        EXPECT_GT(fs::file_size(file), 1000u);
    }
    std::unique_ptr<engine::OffscreenTarget> target;
};

TEST_F(WidgetKitSceneTest, EveryWidgetOfTheKitDrivenByTouches) {
    // The list: 10,000 rows, 420 x 800 at (80, 300).
    caption("ScrollView: 10,000 rows", {80, 1140});
    base_ui::ScrollViewParams lp;
    lp.width = 420.0f;
    lp.height = 800.0f;
    lp.starty = 700;
    lp.createcellfunc = [] { return engine::Node::create<RowCell>(); };
    auto list = base_ui::ScrollView::create(lp);
    list->setPosition(80, 300);
    scene->addChild(list);
    auto rows = testing_support::numbers(10000);
    list->SetDatas(rows);

    // The carousel: horizontal, 900 x 300 at (600, 1060).
    caption("ScrollViewSpecial", {600, 1380});
    base_ui::ScrollViewSpecialParams cp;
    cp.width = 900;
    cp.height = 300;
    cp.starty = 20;
    cp.createcellfun = [](const std::string&) { return engine::Node::create<CardCell>(); };
    auto carousel = base_ui::ScrollViewSpecial::create(cp);
    carousel->setPosition(600, 1060);
    scene->addChild(carousel);
    carousel->init();
    carousel->setDatas(testing_support::numbers(10));

    // The slider: a bar, its fill and a thumb in a 500 x 100 area at (600, 760).
    caption("SliderUI", {600, 880});
    auto area = engine::Node::create();
    area->setPosition(600, 760);
    area->setContentSize({500, 100});
    scene->addChild(area);
    // The fill is a nine-slice picture: it is drawn at the width the slider gives it.
    for (const char* picture : {"ui/base_ui/slider_bar.png", "ui/base_ui/slider_fill.png"}) {
        auto s = engine::NineSliceSprite::create(picture);
        s->setAnchorPoint({0, 0.5f});
        s->setPosition(50, 50);
        area->addChild(s);
    }
    auto thumb = engine::Sprite::create("ui/base_ui/slider_thumb.png");
    area->addChild(thumb);
    base_ui::SliderParams sp;
    sp.node = area;
    sp.bar = area->getChildren()[0];
    sp.barfg = area->getChildren()[1];
    sp.button = thumb;
    base_ui::SliderUI slider(sp);
    auto sliderText = label("0", 40);
    sliderText->setPosition(1180, 810);
    scene->addChild(sliderText);
    slider.onSliderValueChanged([&](float v) { sliderText->setString(std::to_string(static_cast<int>(v))); });

    // The text field at (600, 520).
    caption("InputText", {600, 610});
    base_ui::InputTextParams ip;
    ip.size = engine::Size{420, 72};
    ip.image = "ui/base_ui/input_bg.png";
    ip.fontSize = 40;
    ip.fontColor = engine::Color3B{20, 20, 20};
    ip.placeHolder = "Your name";
    ip.maxLength = 16;
    auto input = base_ui::InputText::create(ip);
    input->setPosition(600, 520);
    scene->addChild(input);

    // The skeleton playing its chain, at (1750, 420).
    caption("SkeletonPlayer", {1600, 700});
    base_ui::SkeletonPlayer player;
    auto skp = base_ui::SkeletonParams::create();
    skp.aniType = true;
    skp.Scale = 1.4f;
    auto skeleton = player.create(skp);
    skeleton->setPosition(1750, 420);
    scene->addChild(skeleton);

    director().stepFrames(2);
    capture("WidgetKit_start");

    // A flick up the list: it glides on, passing hundreds of rows with the same nine cells.
    begin({290, 600});
    for (int i = 1; i <= 4; ++i) move({290, 600 + 60.0f * static_cast<float>(i)});
    clock.advanceMillis(80);
    end({290, 840});
    director().stepFrames(200);
    EXPECT_FALSE(list->isinertiamove);
    EXPECT_GT(list->contentPosition().y, 2000);
    EXPECT_EQ(list->cells().size(), 9u);

    // The carousel: one step to the left, then held halfway into the next.
    touches().touchBegan(1, {1100, 1200});
    touches().touchMoved(1, {960, 1200});
    touches().touchMoved(1, {890, 1200});
    EXPECT_EQ(carousel->current_index, 2);

    // The slider to about two thirds, the finger beside the thumb.
    const engine::Vec2 grip = area->convertToWorldSpace(thumb->getPosition()) + engine::Vec2{8, 4};
    touches().touchBegan(2, grip);
    touches().touchMoved(2, grip + engine::Vec2{260, 0});
    touches().touchEnded(2, grip + engine::Vec2{260, 0});
    EXPECT_FLOAT_EQ(slider.getSliderValue(), 65);

    // Typing into the text field.
    touches().touchBegan(3, {700, 550});
    touches().touchEnded(3, {700, 550});
    ASSERT_TRUE(input->box()->isAttached());
    input->box()->insertText("Lumatide player");
    EXPECT_EQ(input->getText(), "Lumatide player");

    director().stepFrames(2);
    EXPECT_EQ(player.skeleton()->getCurrentAnimationName(0), "walk");
    capture("WidgetKit_driven");
    touches().touchEnded(1, {890, 1200});
    EXPECT_EQ(carousel->current_index, 3);
    input->box()->detachWithIME();
}

}  // namespace
