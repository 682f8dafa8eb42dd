#pragma once
// Offscreen drawing for the render tests: a 512 by 384 target (4:3, four design units per
// pixel), a private folder on the search path for picture and sheet fixtures written at test
// time, and a captured log.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/plist.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"

namespace engine {
inline void PrintTo(const Color4B& c, std::ostream* os) {
    *os << "rgba(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}
}  // namespace engine

namespace testing_support {

using engine::Color4B;

constexpr Color4B kBlack{0, 0, 0, 255};
constexpr Color4B kWhite{255, 255, 255, 255};
constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kGreen{0, 255, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};

// Colours equal within a tolerance per channel (alpha ignored: frames have none).
inline ::testing::AssertionResult near(Color4B actual, Color4B expected, int tolerance = 2) {
    auto d = [](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)); };
    if (d(actual.r, expected.r) <= tolerance && d(actual.g, expected.g) <= tolerance &&
        d(actual.b, expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << ::testing::PrintToString(actual) << ", expected "
                                         << ::testing::PrintToString(expected);
}

// The same as a bool, cheap enough for loops over every pixel.
inline bool isNear(Color4B a, Color4B b, int tolerance = 2) {
    return std::abs(int(a.r) - int(b.r)) <= tolerance && std::abs(int(a.g) - int(b.g)) <= tolerance &&
           std::abs(int(a.b) - int(b.b)) <= tolerance;
}

class RenderTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 512, kHeight = 384;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() / ("lumatide-render-" + std::string(info->test_suite_name()) +
                                                           "-" + info->name() + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        previousSink = engine::setLogSink([this](engine::LogLevel, std::string_view m) { logLines.emplace_back(m); });
        engine::Director::instance().reset();
        useFrameSize(kWidth, kHeight);
        savedPaths = engine::FileUtils::instance().getSearchPaths();
        engine::FileUtils::instance().addSearchPath(folder.string(), true);
    }

    void TearDown() override {
        engine::Director::instance().reset();
        engine::Director::instance().setRenderer(nullptr);
        engine::Director::instance().screen().frameSize = {2048, 1536};
        engine::SpriteFrameCache::instance().removeSpriteFrames();
        engine::TextureCache::instance().removeAllTextures();
        engine::FileUtils::instance().setSearchPaths(savedPaths);
        engine::FileUtils::instance().purgeCachedEntries();
        target.reset();
        engine::setLogSink(previousSink);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // A new offscreen target of that size, also set as the director's frame size.
    void useFrameSize(int w, int h) {
        target = std::make_unique<engine::OffscreenTarget>(w, h);
        engine::Director::instance().screen().frameSize = {float(w), float(h)};
    }
    engine::SdlRenderer& renderer() { return target->renderer(); }

    // Writes a PNG whose pixel (x, y) (origin top-left) is paint(x, y); returns its name.
    std::string writePng(const std::string& name, int w, int h, const std::function<Color4B(int, int)>& paint) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < w; ++x) {
                Color4B c = paint(x, y);
                row[x] = (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
            }
        }
        std::filesystem::path file = folder / name;
        std::filesystem::create_directories(file.parent_path());
        EXPECT_EQ(IMG_SavePNG(s, file.string().c_str()), 0) << SDL_GetError();
        SDL_FreeSurface(s);
        engine::FileUtils::instance().purgeCachedEntries();
        return name;
    }
    std::string writeSolidPng(const std::string& name, int w, int h, Color4B c) {
        return writePng(name, w, h, [c](int, int) { return c; });
    }
    std::string writeFile(const std::string& name, const std::string& content) {
        std::filesystem::path file = folder / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        engine::FileUtils::instance().purgeCachedEntries();
        return name;
    }
    // A sheet property list; frames is a dict of frame name -> entry dict.
    std::string writeSheet(const std::string& name, const std::string& textureFile, const nlohmann::json& frames) {
        nlohmann::json sheet = {{"frames", frames},
                                {"metadata", {{"format", 2}, {"textureFileName", textureFile}, {"size", "{64,64}"}}}};
        return writeFile(name, engine::writePlist(sheet));
    }

    // Draws the subtree of `root` as a whole frame and captures it.
    engine::FrameImage render(engine::Node& root) {
        renderer().beginFrame();
        root.visit(renderer(), engine::DrawState{});
        renderer().endFrame();
        return renderer().readFrame();
    }
    // The pixel a design point falls on.
    Color4B at(const engine::FrameImage& image, engine::Vec2 design) {
        engine::Vec2 p = renderer().designToPixel(design);
        return image.at(int(std::floor(p.x)), int(std::floor(p.y)));
    }
    // Pixels that are not black inside a design rectangle.
    int inkIn(const engine::FrameImage& image, const engine::Rect& design) {
        engine::Vec2 a = renderer().designToPixel({design.minX(), design.maxY()});
        engine::Vec2 b = renderer().designToPixel({design.maxX(), design.minY()});
        int count = 0;
        for (int y = int(a.y); y < int(b.y); ++y)
            for (int x = int(a.x); x < int(b.x); ++x) {
                Color4B c = image.at(x, y);
                if (c.r > 40 || c.g > 40 || c.b > 40) ++count;
            }
        return count;
    }
    int countLogged(const std::string& part) const {
        int n = 0;
        for (const auto& l : logLines)
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }

    std::filesystem::path folder;
    std::vector<std::string> logLines;
    std::unique_ptr<engine::OffscreenTarget> target;

private:
    engine::LogSink previousSink;
    std::vector<std::string> savedPaths;
};

}  // namespace testing_support
