#pragma once
// The screenshots the tests write into the build folder (screenshots/) for a person to look at.
// Every one goes through writeScreenshot, which fails the test when the picture shows the
// missing-picture checker: a picture or frame the client asked for and did not have loaded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/director.h"
#include "engine/render/sdl_renderer.h"

namespace testing_support {

// True when the frame shows the magenta and black checker drawn for a missing picture, at any
// scale and under a dim layer: enough places where a run of magenta meets a run of black.
inline bool showsMissingPicture(const engine::FrameImage& frame) {
    enum Kind { Other, Magenta, Black };
    auto kind = [&](int x, int y) {
        const engine::Color4B c = frame.at(x, y);
        if (c.r + c.g + c.b <= 12) return Black;
        if (c.g <= 4 && c.r >= 40 && std::abs(c.r - c.b) <= 4) return Magenta;
        return Other;
    };
    constexpr int kEdgesOfACheckerAtLeast = 16;
    int edges = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 1; x + 2 < frame.width; ++x) {
            const Kind left = kind(x, y), right = kind(x + 1, y);
            if (left == Other || right == Other || left == right) continue;
            if (kind(x - 1, y) == left && kind(x + 2, y) == right && ++edges >= kEdgesOfACheckerAtLeast) return true;
        }
    return false;
}

// Writes build/screenshots/<name>.png; fails the test when it is not written or shows the checker.
inline void writeScreenshot(const engine::FrameImage& frame, const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(LUMATIDE_TEST_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (name + ".png");
    EXPECT_TRUE(frame.savePng(file.string())) << file;
    EXPECT_FALSE(showsMissingPicture(frame)) << file << " shows the missing-picture checker";
}

// Draws the director's scene once into a 1024 by 768 offscreen target and writes it as <name>.png.
inline void writeScreenOf(engine::Director& director, const std::string& name) {
    engine::OffscreenTarget target(1024, 768);
    ASSERT_TRUE(target.valid());
    director.screen().frameSize = {1024, 768};
    director.setRenderer(&target.renderer());
    director.drawFrame();
    director.setRenderer(nullptr);
    writeScreenshot(target.renderer().readFrame(), name);
}

// Draws the running scene into an offscreen target of its own and writes it (writeScreenshot).
class SceneShooter {
public:
    explicit SceneShooter(int width = 1024, int height = 768) : width_(width), height_(height) {}
    void shoot(const std::string& name) {
        if (!target_) target_ = std::make_unique<engine::OffscreenTarget>(width_, height_);
        ASSERT_TRUE(target_->valid());
        auto& director = engine::Director::instance();
        director.setRenderer(&target_->renderer());
        director.drawFrame();
        director.setRenderer(nullptr);
        writeScreenshot(target_->renderer().readFrame(), name);
    }
    // Drops the target; call it before the textures drawn with it are released.
    void reset() { target_.reset(); }

private:
    int width_, height_;
    std::unique_ptr<engine::OffscreenTarget> target_;
};

}  // namespace testing_support
