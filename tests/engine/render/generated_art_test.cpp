// The placeholder art the build generates from assets/art-manifest.json: every name the manifest
// lists loads, looks like what it says, and a broken manifest stops the generator.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/platform/file_utils.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"
#include "engine/skeleton/skeleton_animation.h"
#include "support/engine_fixture.h"
#include "support/screenshot.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Parsing runs with exceptions off, so a missing or malformed file gives a discarded value instead
// of a throw. That value is not an object, which is what the fixture checks for.
json readManifest() {
    std::ifstream in(std::string(LUMATIDE_TEST_ASSET_DIR) + "/art-manifest.json");
    return json::parse(in, nullptr, false);
}

class GeneratedArtTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        manifest = readManifest();
        ASSERT_TRUE(manifest.is_object()) << "assets/art-manifest.json is not JSON";
        // The generator's stamp file stands for a finished build of the art. Without it the tests
        // would fail one by one on missing files, so setup stops here with a hint instead.
        ASSERT_TRUE(fs::exists(fs::path(LUMATIDE_TEST_GENERATED_ASSET_DIR) / ".artgen-files"))
            << "no generated art: build the placeholder_art target";
        savedPaths = engine::FileUtils::instance().getSearchPaths();
        // The generated folder becomes the sole search path, so a file of the same name elsewhere
        // cannot stand in for a generated one. The old paths were saved just before and are put
        // back in TearDown.
        engine::FileUtils::instance().setSearchPaths({LUMATIDE_TEST_GENERATED_ASSET_DIR});
    }
    void TearDown() override {
        // Frames, textures and skeletons sit in process-wide caches, so they are dropped to keep
        // generated art from showing up in later tests.
        engine::SpriteFrameCache::instance().removeSpriteFrames();
        engine::TextureCache::instance().removeAllTextures();
        engine::SkeletonDataCache::instance().clear();
        engine::FileUtils::instance().setSearchPaths(savedPaths);
        EngineTest::TearDown();
    }
    // Returns a list of the manifest, or an empty one when the key is absent, so callers can loop
    // without checking. The contains test has to come first because indexing a const json with a
    // missing key is undefined. The empty list is static because a reference to it is returned.
    const json& list(const char* key) const {
        static const json empty = json::array();
        return manifest.contains(key) ? manifest[key] : empty;
    }

    json manifest;
    std::vector<std::string> savedPaths;
};

// "#rrggbb" of the manifest, or nothing when the generator picks the colour.
std::optional<engine::Color4B> colorOf(const json& entry) {
    if (!entry.contains("color")) return std::nullopt;
    unsigned r = 0, g = 0, b = 0, a = 255;
    // sscanf returns how many channels it read: "#204060" gives 3 and leaves alpha at 255,
    // "#20406000" gives 4 with alpha 0. Fewer than 3 means the text is not a colour.
    int read = std::sscanf(entry["color"].get<std::string>().c_str(), "#%02x%02x%02x%02x", &r, &g, &b, &a);
    if (read < 3) return std::nullopt;
    if (read == 4 && a == 0) return std::nullopt;  // a text-only frame: no shape to find
    return engine::Color4B{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255};
}

// Both values are fractions from 0 to 1. The second is measured against the drawn pixels, not the
// whole region, so a thin shape in the right colour still scores high.
struct Coverage {
    float opaque;   // share of the region's pixels that are drawn
    float ofColor;  // share of those in the colour (allowing for the shading)
};

// Walks the frame's rectangle in texture pixels, with the right and bottom limits excluded, and
// counts drawn pixels and those close to the wanted colour.
Coverage coverageOf(const engine::Texture& t, const engine::Rect& r, engine::Color4B want) {
    int total = 0, opaque = 0, hits = 0;
    for (int y = static_cast<int>(r.minY()); y < static_cast<int>(r.maxY()); ++y) {
        for (int x = static_cast<int>(r.minX()); x < static_cast<int>(r.maxX()); ++x) {
            ++total;
            engine::Color4B c = t.pixelAt(x, y);
            // Faint pixels, such as soft edges, count as not drawn, so they lower the drawn share
            // but do not blur the colour share.
            if (c.a < 200) continue;
            ++opaque;
            // the shading multiplies the colour by about 0.55 to 1.25
            auto near = [](int got, int base) { return got >= base * 0.5 - 12 && got <= base * 1.3 + 12; };
            // All three channels must fit. A base of 64 accepts 20 to 95; the extra 12 at each end
            // gives dark channels some room, as a base of 0 would otherwise accept nothing but 0.
            if (near(c.r, want.r) && near(c.g, want.g) && near(c.b, want.b)) ++hits;
        }
    }
    // An empty region or one without drawn pixels gives 0 instead of a division by zero.
    return {total ? static_cast<float>(opaque) / total : 0, opaque ? static_cast<float>(hits) / opaque : 0};
}

TEST_F(GeneratedArtTest, EverySheetLoadsWithEveryFrameAtItsSizeAndColour) {
    auto& frames = engine::SpriteFrameCache::instance();
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(list("sheets").empty());
    for (const auto& sheet : list("sheets")) {
        std::string plist = sheet["plist"];
        SCOPED_TRACE(plist);
        ASSERT_TRUE(frames.addSpriteFramesWithFile(plist));
        for (const auto& f : sheet["frames"]) {
            std::string name = f["name"];
            SCOPED_TRACE(name);
            auto frame = frames.findSpriteFrame(name);
            ASSERT_NE(frame, nullptr);
            EXPECT_FALSE(frame->isPlaceholder());
            EXPECT_FALSE(frame->isRotated());
            EXPECT_EQ(frame->getOriginalSize(), engine::Size(f["size"][0].get<float>(), f["size"][1].get<float>()));
            // The coverage check is skipped for frames whose colour the manifest leaves open or
            // marks fully transparent, since there is no known colour to look for.
            if (auto want = colorOf(f)) {
                Coverage c = coverageOf(*frame->getTexture(), frame->getRect(), *want);
                EXPECT_GT(c.opaque, 0.3f) << "a shape, not an empty box";
                EXPECT_GT(c.ofColor, 0.5f) << "mostly its own colour";
            }
        }
    }
}

TEST_F(GeneratedArtTest, EveryPictureLoadsAtItsSize) {
    for (const auto& p : list("pictures")) {
        std::string path = p["path"];
        SCOPED_TRACE(path);
        auto texture = engine::TextureCache::instance().addImage(path);
        // A missing picture shows up as a placeholder texture, not as a null pointer, so this is
        // the check that the file really loaded.
        ASSERT_FALSE(texture->isPlaceholder());
        EXPECT_EQ(texture->size(), engine::Size(p["size"][0].get<float>(), p["size"][1].get<float>()));
    }
}

TEST_F(GeneratedArtTest, EverySkeletonKnowsItsAnimationsAndPlaysEachThrough) {
    ASSERT_FALSE(list("skeletons").empty());
    for (const auto& s : list("skeletons")) {
        std::string name = s["name"];
        SCOPED_TRACE(name);
        auto node = engine::SkeletonAnimation::create(name + ".json", name + ".atlas");
        auto data = node->getSkeletonData();
        ASSERT_NE(data, nullptr);
        ASSERT_NE(data->texture(), nullptr);
        EXPECT_FALSE(data->texture()->isPlaceholder());
        // Equal counts here, together with the lookup of each name below, also catch animations
        // that the manifest does not list.
        EXPECT_EQ(data->animationNames().size(), s["animations"].size());
        for (const auto& a : s["animations"]) {
            std::string anim = a["name"];
            SCOPED_TRACE(anim);
            ASSERT_TRUE(data->animationDuration(anim).has_value());
            EXPECT_FLOAT_EQ(*data->animationDuration(anim), a["duration"].get<float>());
            int completes = 0;
            // The counter lives for one pass of the loop, so the listener is replaced for each
            // animation before the node is updated again.
            node->setCompleteListener([&](const engine::TrackEntry&) { ++completes; });
            node->setAnimation(0, anim, false);
            // The region is read before each step, so the pose at time 0 is covered too. With 4
            // frames over 1 second it is read at 0, 0.25, 0.5, 0.75 and 1, and the last update
            // runs past the end. The animation does not loop, so it must still complete exactly
            // once.
            for (int frame = 0; frame <= a.value("frames", 4); ++frame) {
                EXPECT_NE(node->getCurrentRegionName(0), "") << "every frame has its picture";
                node->update(a["duration"].get<float>() / a.value("frames", 4));
            }
            EXPECT_EQ(completes, 1);
        }
    }
}

TEST_F(GeneratedArtTest, EverySoundIsInTheFormatItsNameSays) {
    for (const auto& s : list("sounds")) {
        std::string path = s["path"];
        SCOPED_TRACE(path);
        auto bytes = engine::FileUtils::instance().getDataFromFile(path);
        // The checks below index the first four bytes, so a shorter file has to stop the test
        // here.
        ASSERT_GE(bytes.size(), 4u);
        std::string head(bytes.begin(), bytes.begin() + 4);
        std::string ext = path.substr(path.rfind('.'));
        // An MP3 starts either with an ID3 tag or directly with a frame, whose first 11 bits are
        // all set: a byte of 0xFF, then one with its top three bits set.
        bool mp3 = head.compare(0, 3, "ID3") == 0 || (bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0);
        if (ext == ".wav") {
            EXPECT_EQ(head, "RIFF");
        } else if (ext == ".ogg") {
            EXPECT_EQ(head, "OggS");
        } else {
            EXPECT_TRUE(mp3);
        }
    }
}

// A reel window of symbol frames and a skeleton, drawn offscreen and kept as a picture
// (build folder, screenshots/generated_art.png) for a person to look at.
TEST_F(GeneratedArtTest, AScreenshotOfTheFramesLooksLikeASlotMachine) {
    auto& frames = engine::SpriteFrameCache::instance();
    const json* symbols = nullptr;
    for (const auto& sheet : list("sheets")) {
        frames.addSpriteFramesWithFile(sheet["plist"]);
        // The pointer refers into the fixture's manifest, not to a copy, so it stays valid after
        // the loop as long as the manifest is left unchanged.
        if (sheet["plist"] == "ui/csdResources/game_theme/game_theme.plist") symbols = &sheet["frames"];
    }
    ASSERT_NE(symbols, nullptr) << "the machine's symbol sheet is in the manifest";

    auto scene = runScene();
    const size_t n = symbols->size();
    for (int col = 0; col < 5; ++col) {
        for (int row = 0; row < 3; ++row) {
            // The steps of 3 and 2 mix the symbols: the first column takes entries 0, 2 and 4, the
            // second 3, 5 and 7. The remainder wraps the index when the sheet has fewer frames.
            auto sprite = engine::Sprite::createWithSpriteFrameName((*symbols)[(col * 3 + row * 2) % n]["name"]);
            sprite->setAnchorPoint({0.5f, 0.5f});
            // Cell centres run from 424 to 1624 across and from 468 to 1068 up, 300 apart. The
            // pixel check at the end repeats this formula, so the two must change together.
            sprite->setPosition(424 + col * 300.0f, 468 + row * 300.0f);
            sprite->setScale(1.5f);
            scene->addChild(sprite);
        }
    }
    auto win = engine::SkeletonAnimation::create("spine/win.json", "spine/win.atlas");
    win->setPosition(1024, 1340);
    win->setAnimation(0, "bigwin", true);
    scene->addChild(win);
    // Some frames have to pass before drawing so that the looping animation is caught in motion
    // and not at its first pose.
    director().stepFrames(20);

    // The target is half the 2048 by 1536 design size in both directions, so scene positions are
    // halved when its pixels are looked up.
    engine::OffscreenTarget target(1024, 768);
    ASSERT_TRUE(target.valid());
    target.renderer().setClearColor({16, 20, 40, 255});
    target.renderer().beginFrame();
    // The scene is visited directly with the target's renderer, between beginFrame and endFrame,
    // so the picture does not depend on what the director draws to. The pixels are read back once
    // the frame has ended.
    scene->visit(target.renderer(), engine::DrawState{});
    target.renderer().endFrame();
    engine::FrameImage image = target.renderer().readFrame();

    testing_support::writeScreenshot(image, "generated_art");

    // Many colours (symbols, shading, writing), and the middle of every cell is not background.
    std::set<uint32_t> colours;
    for (int y = 0; y < image.height; y += 2)
        for (int x = 0; x < image.width; x += 2) {
            auto c = image.at(x, y);
            // Keeps the top 5 bits of each channel as a 15-bit key, so shades that differ by a few
            // steps mostly count as one colour. Large flat areas therefore cannot reach the limit
            // through slight noise.
            colours.insert((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
        }
    EXPECT_GT(colours.size(), 300u);
    for (int col = 0; col < 5; ++col) {
        for (int row = 0; row < 3; ++row) {
            // Scene y grows upwards and image rows grow downwards, so y is halved and then
            // flipped. The first cell, centred at (424, 468), is read at pixel (212, 534).
            auto c = image.at((424 + col * 300) / 2, 768 - (468 + row * 300) / 2);
            // These numbers are the clear colour set above; a cell that still has it was never
            // drawn on.
            EXPECT_FALSE(c.r == 16 && c.g == 20 && c.b == 40) << "cell " << col << "," << row;
        }
    }
}

// ---- the generator itself ----

class ArtGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folders. Leftovers under the same name are removed before the folder is made.
        folder = fs::temp_directory_path() / ("lumatide-artgen-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs the generator on a manifest text; returns its exit status and what it printed.
    std::pair<int, std::string> run(const std::string& manifestText) {
        // The stream is a temporary that closes at the end of this statement, so the manifest is
        // fully written before the generator starts.
        std::ofstream(folder / "manifest.json") << manifestText;
        // Error output is merged into standard output because the pipe carries just the latter and
        // the tests search the messages. The stamp is placed inside the output folder.
        std::string command = std::string(LUMATIDE_TEST_BINARY_DIR) + "/tools/artgen/artgen --manifest " +
                              (folder / "manifest.json").string() + " --out " + (folder / "out").string() +
                              " --stamp " + (folder / "out/.artgen-files").string() + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return {-1, "cannot run the generator"};
        std::string output;
        char buf[512];
        while (size_t got = std::fread(buf, 1, sizeof buf, pipe)) output.append(buf, got);
        // pclose gives a wait status, not the exit code itself. A generator killed by a signal is
        // reported as -1, so it cannot pass for an ordinary failure with code 1.
        int status = ::pclose(pipe);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
    }
    fs::path out(const std::string& name) const { return folder / "out" / name; }

    fs::path folder;
};

TEST_F(ArtGeneratorTest, BrokenManifestsFailWithAClearMessageAndWriteNothing) {
    struct Case {
        const char* name;
        std::string manifest;
        const char* message;
    };
    // The same frame text goes into two sheets below, which makes the name a duplicate across
    // files rather than within one list.
    const std::string frame = R"({ "name": "a.png", "size": [10, 10] })";
    const Case cases[] = {
        {"not JSON", "{ \"sheets\": [", "not valid JSON"},
        {"a frame name twice across sheets",
         R"({"sheets": [{"plist": "x/one.plist", "frames": [)" + frame + R"(]},
                        {"plist": "x/two.plist", "frames": [)" +
             frame + "]}]}",
         "duplicate frame name \"a.png\""},
        {"one file twice", R"({"sounds": [{"path": "s/a.ogg"}, {"path": "s/a.ogg"}]})",
         "duplicate output file \"s/a.ogg\""},
        {"an animation twice",
         R"({"skeletons": [{"name": "spine/a", "animations": [{"name": "x", "duration": 1}, {"name": "x", "duration": 2}]}]})",
         "duplicate animation \"x\""},
        {"a key twice in one entry", R"({"sounds": [{"path": "s/a.ogg", "duration": 1, "duration": 2}]})",
         "duplicate key \"duration\""},
        {"a misspelt key", R"({"pictures": [{"path": "p.png", "size": [4, 4], "colour": "#ffffff"}]})",
         "unknown key \"colour\""},
        {"a bad colour", R"({"pictures": [{"path": "p.png", "size": [4, 4], "color": "red"}]})", "\"color\" must be"},
        {"no size", R"({"sheets": [{"plist": "x/s.plist", "frames": [{"name": "b.png"}]}]})", "missing \"size\""},
        {"a path out of the folder", R"({"pictures": [{"path": "../p.png", "size": [4, 4]}]})",
         "not a safe relative path"},
        {"a wrong extension", R"({"sounds": [{"path": "s/a.flac"}]})", "must end with .wav, .ogg, .mp3"},
        {"an animation without length", R"({"skeletons": [{"name": "spine/a", "animations": [{"name": "x"}]}]})",
         "missing \"duration\""},
        {"an event after the end",
         R"({"skeletons": [{"name": "spine/a", "animations": [{"name": "x", "duration": 1, "events": [{"name": "e", "time": 2}]}]}]})",
         "\"time\" must be a number from 0 to 1"},
    };
    // The cases share one folder and overwrite the same manifest. That works because a refused
    // manifest must leave no output folder, which is checked after each run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [status, output] = run(c.manifest);
        // The exact code matters: a shell that cannot find the program also returns a non-zero
        // status, but not 1.
        EXPECT_EQ(status, 1);
        // The message must name the actual fault, so a manifest refused for some other reason does
        // not pass.
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        EXPECT_NE(output.find("no placeholder art was generated"), std::string::npos) << output;
        EXPECT_FALSE(fs::exists(folder / "out")) << "nothing written";
    }
}

TEST_F(ArtGeneratorTest, WritesEveryKindAndRemovesWhatTheManifestNoLongerLists) {
    // A small manifest with one entry or more of each kind. Skins appear in both accepted forms,
    // as a plain name and as an object with a colour.
    const std::string full = R"({
      "sheets": [{ "plist": "ui/s.plist", "frames": [{ "name": "b.png", "size": [30, 20], "symbol": "🍒" }] }],
      "pictures": [{ "path": "res/bg.jpg", "size": [64, 32], "color": "#204060" }],
      "skeletons": [{ "name": "spine/fx", "size": [40, 40], "skins": ["gold", { "name": "blue", "color": "#0000ff" }],
                      "animations": [{ "name": "shine", "duration": 0.5, "frames": 2,
                                       "events": [{ "name": "peak", "time": 0.25, "int": 3 }] }] }],
      "sounds": [{ "path": "res/a.wav", "duration": 0.05 }, { "path": "res/b.ogg" }]
    })";
    auto [status, output] = run(full);
    ASSERT_EQ(status, 0) << output;
    // One manifest entry can give several files: a sheet makes a plist and a PNG, a skeleton makes
    // a JSON file, an atlas and a PNG.
    for (const char* f : {"ui/s.plist", "ui/s.png", "res/bg.jpg", "spine/fx.json", "spine/fx.atlas", "spine/fx.png",
                          "res/a.wav", "res/b.ogg"})
        EXPECT_TRUE(fs::exists(out(f))) << f;

    std::ifstream atlasFile(out("spine/fx.atlas"));
    json atlas = json::parse(atlasFile);
    // The manifest names two skins and the generator adds "default", so 3 skins times 2 frames
    // make 6 regions. A region's name is built from skin, animation and frame.
    EXPECT_EQ(atlas["regions"].size(), 3u * 2u) << "three skins of two frames";
    EXPECT_TRUE(atlas["regions"].contains("blue/shine/1"));
    std::ifstream skeletonFile(out("spine/fx.json"));
    json skeleton = json::parse(skeletonFile);
    // The order counts in this comparison: the default skin comes first, then the others as the
    // manifest lists them.
    EXPECT_EQ(skeleton["skins"], (json{"default", "gold", "blue"}));
    EXPECT_EQ(skeleton["animations"]["shine"]["events"][0]["name"], "peak");

    // The second run writes to the same output folder, and its manifest keeps a single sound.
    // Files from the first run that are no longer listed must go, while the sound named in both
    // manifests must remain.
    auto [again, output2] = run(R"({ "sounds": [{ "path": "res/b.ogg" }] })");
    ASSERT_EQ(again, 0) << output2;
    EXPECT_FALSE(fs::exists(out("ui/s.plist")));
    EXPECT_FALSE(fs::exists(out("spine/fx.png")));
    EXPECT_TRUE(fs::exists(out("res/b.ogg")));
}

}  // namespace
