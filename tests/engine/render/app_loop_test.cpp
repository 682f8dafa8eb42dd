/*
 * Checks how argument lists become run options and how a headless run behaves from start to exit
 * code. Two tests fill the options by hand and pass a callback to run; the callback puts a scene
 * on the shared director, and the run then steps it. The results are read back afterwards from the
 * exit code, the director's frame count and the PNG on disk.
 */
#include "engine/render/app_loop.h"

#include <SDL_image.h>

#include "engine/core/scene.h"
#include "engine/render/color_layer.h"
#include "engine/render/support/render_fixture.h"

namespace {
using namespace engine;
using testing_support::near;

TEST(AppOptionsTest, ReadsTheRunSwitches) {
    auto o = AppOptions::fromArgs(
        std::vector<std::string>{"--headless-frames", "30", "--screenshot", "/tmp/x.png", "--frame-size", "1920x1080"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->headlessFrames, 30);
    EXPECT_EQ(o->screenshotPath, "/tmp/x.png");
    EXPECT_EQ(o->frameWidth, 1920);
    EXPECT_EQ(o->frameHeight, 1080);

    // An unknown switch is not an error: parsing still succeeds and the frame count keeps its
    // default of 0.
    auto plain = AppOptions::fromArgs(std::vector<std::string>{"--unknown"});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->headlessFrames, 0);

    // Parsing must refuse a switch without its value, a count of zero or in words, and a size that
    // lacks the x or has a side that is zero or negative.
    for (auto bad : std::vector<std::vector<std::string>>{{"--headless-frames"},
                                                          {"--headless-frames", "0"},
                                                          {"--headless-frames", "ten"},
                                                          {"--frame-size", "1920"},
                                                          {"--frame-size", "0x100"},
                                                          {"--frame-size", "20x-3"},
                                                          {"--screenshot"}})
        EXPECT_FALSE(AppOptions::fromArgs(bad)) << bad.front();
}

class AppLoopTest : public testing_support::RenderTest {};

TEST_F(AppLoopTest, HeadlessRunDrawsTheFramesAndWritesTheScreenshot) {
    std::string shot = (folder / "shot.png").string();
    AppOptions o;
    o.headlessFrames = 12;
    o.frameWidth = 320;
    o.frameHeight = 180;  // 16:9
    o.screenshotPath = shot;
    int starts = 0;
    Size visible;
    // The callback captures locals by reference, which works because run returns before they go
    // out of scope. The visible size is read inside it, once the loop has set up the frame.
    int code = AppLoop::run(o, [&] {
        ++starts;
        visible = Director::instance().getVisibleSize();
        auto scene = Node::create<Scene>();
        // The right half of the visible screen in green: it reaches the right edge only when the
        // visible width follows the frame's aspect ratio.
        auto layer = ColorLayer::create({0, 255, 0, 255}, visible.width / 2, 1536);
        layer->setPosition(visible.width / 2, 0);
        scene->addChild(layer);
        Director::instance().runWithScene(scene);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(Director::instance().frameCount(), 12u);
    // The visible height stays 1536 and the width follows the frame: 1536 * 320 / 180 = 2730.67.
    EXPECT_NEAR(visible.width, 2730.67f, 0.01f);
    EXPECT_EQ(Director::instance().renderer(), nullptr);

    SDL_Surface* png = IMG_Load(shot.c_str());
    ASSERT_TRUE(png);
    EXPECT_EQ(png->w, 320);
    EXPECT_EQ(png->h, 180);
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGB24, 0);
    auto pixel = [&](int x, int y) {
        // Rows are stepped by pitch, not by width * 3, because SDL may pad the end of a row.
        const uint8_t* p = static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch + x * 3;
        return Color4B{p[0], p[1], p[2], 255};
    };
    // The layer starts at half the visible width, which is pixel column 160 of 320. Columns 162
    // and 157 sit on either side of that edge, and 319 is the last column.
    EXPECT_TRUE(near(pixel(319, 90), {0, 255, 0, 255}));
    EXPECT_TRUE(near(pixel(162, 90), {0, 255, 0, 255}));
    EXPECT_TRUE(near(pixel(157, 90), {0, 0, 0, 255}));
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(png);
}

TEST_F(AppLoopTest, EndingTheDirectorStopsTheRunAndABadScreenshotPathFails) {
    AppOptions o;
    o.headlessFrames = 100;
    o.frameWidth = 64;
    o.frameHeight = 48;
    o.screenshotPath = (folder / "no/such/folder/shot.png").string();
    int code = AppLoop::run(o, [] {
        Director::instance().runWithScene(Node::create<Scene>());
        // The end comes after 0.05 seconds, long before the 100 frames asked for, so a low frame
        // count shows that the director stopped the loop.
        Director::instance().scheduler().scheduleOnce([](float) { Director::instance().end(); }, nullptr, 0.05f, "end");
    });
    EXPECT_EQ(code, 1);
    EXPECT_LT(Director::instance().frameCount(), 10u);
}

}  // namespace
