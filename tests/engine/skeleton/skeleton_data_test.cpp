/*
 * Checks how skeleton and atlas text becomes data, and how the cache hands that data out. The
 * first group parses text in memory and looks at names, regions, poses, load scale and the
 * handling of broken input. The second writes real files into a temporary folder, adds it as a
 * search path and goes through SkeletonDataCache, which also brings in the picture named by the
 * atlas. The cache and the search paths outlive a single test, so that fixture clears the one and
 * restores the other.
 */
#include "engine/skeleton/skeleton_data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/file_utils.h"
#include "engine/render/texture.h"
#include "engine/skeleton/support/skeleton_fixture.h"

using engine::SkeletonData;
using engine::SkeletonDataCache;

namespace {

class SkeletonDataTest : public skeleton_test::SkeletonTest {};

TEST_F(SkeletonDataTest, KnowsItsAnimationsLengthsSkinsAndFrames) {
    // Names come back sorted; the text lists walk, jump, idle.
    EXPECT_EQ(data->animationNames(), (std::vector<std::string>{"idle", "jump", "walk"}));
    EXPECT_EQ(data->animationDuration("jump"), 0.5f);
    EXPECT_EQ(data->animationDuration("idle"), 2.0f);
    EXPECT_FALSE(data->animationDuration("fly").has_value());
    EXPECT_EQ(data->findAnimation("walk")->frames, 4);
    EXPECT_EQ(data->skinNames(), (std::vector<std::string>{"default", "gold"}));
    EXPECT_TRUE(data->hasSkin("gold"));
    EXPECT_FALSE(data->hasSkin("silver"));
    EXPECT_EQ(data->textureFile(), "test.png");

    // a skin without its own frames of an animation shows the default skin's
    EXPECT_EQ(data->findRegion("gold", "jump", 1), data->findRegion("default", "jump", 1));
    EXPECT_NE(data->findRegion("gold", "walk", 1), data->findRegion("default", "walk", 1));
    EXPECT_EQ(data->findRegion("default", "walk", 1)->rect, engine::Rect(100, 0, 100, 50));
    EXPECT_EQ(data->findRegion("default", "walk", 9), nullptr);
}

TEST_F(SkeletonDataTest, PosesFollowTheKeysAndTheFrameCount) {
    const auto& walk = *data->findAnimation("walk");
    struct Case {
        float time;
        float x;
        int frame;
    };
    // x is 40 * time, and the frame is 4 * time cut down to a whole number: 0.99 gives 39.6 and
    // frame 3. At 1 that would give frame 4, one past the end, so the last frame is held. Times
    // outside 0 to 1 take the nearer end; poseAt() does not loop.
    for (auto c : {Case{0, 0, 0}, Case{0.25f, 10, 1}, Case{0.5f, 20, 2}, Case{0.99f, 39.6f, 3}, Case{1, 40, 3},
                   Case{5, 40, 3}, Case{-1, 0, 0}}) {
        SCOPED_TRACE(c.time);
        auto pose = walk.poseAt(c.time);
        EXPECT_NEAR(pose.x, c.x, 1e-4);
        EXPECT_EQ(pose.frame, c.frame);
        EXPECT_FLOAT_EQ(pose.scale, 1);
        EXPECT_FLOAT_EQ(pose.alpha, 1);
    }
}

TEST_F(SkeletonDataTest, TheLoadScaleScalesSizeOffsetAndMoves) {
    auto twice = skeleton_test::testData(2);
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->size(), engine::Size(200, 100));
    EXPECT_EQ(twice->offset(), engine::Vec2(20, -10));
    EXPECT_FLOAT_EQ(twice->findAnimation("walk")->poseAt(1).x, 80);
    EXPECT_FLOAT_EQ(twice->findAnimation("jump")->poseAt(1).scale, 2) << "a key's own scale is not a length";
    EXPECT_EQ(twice->findRegion("default", "walk", 0)->rect, data->findRegion("default", "walk", 0)->rect)
        << "atlas pixels stay as they are";
}

TEST_F(SkeletonDataTest, MalformedFilesGiveNoDataAndSayWhy) {
    // Each case breaks one input and keeps the rest usable, so the log text belongs to that one
    // fault.
    struct Case {
        const char* name;
        std::string skeleton, atlas;
        float scale;
        const char* logPart;
    };
    const std::string atlas = skeleton_test::kAtlasText, skeleton = skeleton_test::kSkeletonText;
    const Case cases[] = {
        {"not JSON", "{ nope", atlas, 1, "is not a JSON object"},
        {"not a skeleton", R"({"format": "other", "size": [1, 1]})", atlas, 1, "is not a skeleton file"},
        {"not an atlas", skeleton, R"({"format": "other"})", 1, "is not an atlas file"},
        {"no size", R"({"format": "lumatide-skeleton", "animations": {}})", atlas, 1, "no usable \"size\""},
        {"zero scale", skeleton, atlas, 0, "load scale must be above 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, or a line logged by an earlier one could satisfy the check.
        logLines.clear();
        EXPECT_EQ(SkeletonData::parse(c.skeleton, c.atlas, c.scale, "bad.json"), nullptr);
        EXPECT_TRUE(logged(c.logPart));
    }
}

TEST_F(SkeletonDataTest, BrokenPartsAreSkippedAndTheRestKept) {
    // A duration must be a number above 0, and a region needs four numbers with no negative
    // corner. Entries that fail are dropped one by one without failing the whole parse.
    auto partial = SkeletonData::parse(R"({"format": "lumatide-skeleton", "size": [10, 10],
        "animations": {"ok": {"duration": 1}, "zero": {"duration": 0}, "text": {"duration": "long"}, "odd": 5}})",
                                       R"({"format": "lumatide-atlas", "texture": "t.png",
        "regions": {"default/ok/0": [0, 0, 10, 10], "default/bad/0": [0, -1, 10, 10], "default/short/0": [1, 2]}})",
                                       1, "partial.json");
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->animationNames(), std::vector<std::string>{"ok"});
    EXPECT_NE(partial->findRegion("default/ok/0"), nullptr);
    EXPECT_EQ(partial->findRegion("default/bad/0"), nullptr);
    EXPECT_EQ(partial->findRegion("default/short/0"), nullptr);
    EXPECT_TRUE(logged("animation \"zero\" has no usable duration"));
    EXPECT_TRUE(logged("region \"default/short/0\" is malformed"));
}

// Skeleton files on disk, found through a search path.
class SkeletonFilesTest : public skeleton_test::SkeletonTest {
protected:
    // The folder name carries the process id, so test processes running side by side do not share
    // files. The old search paths are saved before the folder is added, and the cache is cleared
    // so that entries from an earlier test under the same relative names are not returned.
    void SetUp() override {
        SkeletonTest::SetUp();
        folder = std::filesystem::temp_directory_path() / ("lumatide-skeleton-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "spine");
        std::ofstream(folder / "spine/test.json") << skeleton_test::kSkeletonText;
        std::string atlas = skeleton_test::kAtlasText;
        // one region reaches past the 512-pixel-wide texture
        const std::string inside = "\"default/idle/0\": [100, 0, 100, 50]";
        // 500 + 100 = 600 passes the width of 512. The searched text must match the atlas text
        // exactly: if find() has no match, replace() throws out_of_range.
        atlas.replace(atlas.find(inside), inside.size(), "\"default/idle/0\": [500, 0, 100, 50]");
        std::ofstream(folder / "spine/test.atlas") << atlas;
        SDL_Surface* png = SDL_CreateRGBSurfaceWithFormat(0, 512, 64, 32, SDL_PIXELFORMAT_ARGB8888);
        IMG_SavePNG(png, (folder / "spine/test.png").c_str());
        SDL_FreeSurface(png);
        savedPaths = engine::FileUtils::instance().getSearchPaths();
        engine::FileUtils::instance().addSearchPath(folder.string(), true);
        SkeletonDataCache::instance().clear();
    }
    // Cached data goes first, then the search path, and after that the folder it points to.
    void TearDown() override {
        SkeletonDataCache::instance().clear();
        engine::FileUtils::instance().setSearchPaths(savedPaths);
        std::filesystem::remove_all(folder);
        SkeletonTest::TearDown();
    }
    std::filesystem::path folder;
    std::vector<std::string> savedPaths;
};

TEST_F(SkeletonFilesTest, LoadsOnceAndSharesTheDataPerScale) {
    auto& cache = SkeletonDataCache::instance();
    auto first = cache.get("spine/test.json", "spine/test.atlas");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.get("spine/test.json", "spine/test.atlas"), first);
    EXPECT_TRUE(cache.contains("spine/test.json", "spine/test.atlas", 1));
    // The load scale is part of the cache key, so 1.5 makes a second entry with its own size: 100
    // * 1.5 by 50 * 1.5.
    auto big = cache.get("spine/test.json", "spine/test.atlas", 1.5f);
    EXPECT_NE(big, first);
    EXPECT_EQ(big->size(), engine::Size(150, 75));
    EXPECT_EQ(cache.size(), 2u);

    ASSERT_NE(first->texture(), nullptr);
    EXPECT_FALSE(first->texture()->isPlaceholder()) << "the texture beside the atlas";
    EXPECT_EQ(first->findRegion("default/idle/0"), nullptr);
    EXPECT_TRUE(logged("region \"default/idle/0\" lies outside its texture"));

    // No scale is given, and the entries for both scales go.
    cache.remove("spine/test.json", "spine/test.atlas");
    EXPECT_EQ(cache.size(), 0u);
    // first still holds the old data, so its address cannot be reused and a different pointer
    // proves a new load.
    EXPECT_NE(cache.get("spine/test.json", "spine/test.atlas"), first) << "loaded again";
    engine::Director::instance().purgeCachedData();
    EXPECT_EQ(cache.size(), 0u) << "a cache purge drops skeleton data too";
}

TEST_F(SkeletonFilesTest, DataDroppedUnusedTakesItsPictureAlongUnlessSomethingElseHoldsIt) {
    auto& cache = SkeletonDataCache::instance();
    auto& textures = engine::TextureCache::instance();
    for (const bool pictureHeld : {false, true}) {
        SCOPED_TRACE(pictureHeld);
        // Starts each pass from no textures, so the count of 1 below is the skeleton's picture.
        textures.removeAllTextures();
        engine::TexturePtr picture;
        {
            // These two pointers end with the block, leaving both entries to the cache; picture is
            // declared outside and outlives them in the second pass.
            auto data = cache.get("spine/test.json", "spine/test.atlas");
            auto scaled = cache.get("spine/test.json", "spine/test.atlas", 1.5f);  // the same picture
            ASSERT_TRUE(data && scaled);
            ASSERT_EQ(data->texture(), scaled->texture());
            if (pictureHeld) picture = data->texture();
        }
        ASSERT_EQ(textures.textureCount(), 1u);
        // Two entries, one per scale, share one picture, so both must be dropped before the
        // picture can count as unused.
        EXPECT_EQ(cache.releaseUnused(1), 2u);
        EXPECT_EQ(textures.textureCount(), pictureHeld ? 1u : 0u) << "in the same sweep";
    }
}

TEST_F(SkeletonFilesTest, AMissingSkeletonIsNotRememberedAndSaidOnce) {
    auto& cache = SkeletonDataCache::instance();
    // The failed result is not cached, or the last get() would return null even with the files in
    // place. Two attempts still write a single log line.
    EXPECT_EQ(cache.get("spine/later.json", "spine/later.atlas"), nullptr);
    EXPECT_EQ(cache.get("spine/later.json", "spine/later.atlas"), nullptr);
    int lines = 0;
    for (const auto& l : logLines) lines += l.find("spine/later.json") != std::string::npos;
    EXPECT_EQ(lines, 1);

    // a file that arrives later (a downloaded theme) is found
    std::filesystem::copy_file(folder / "spine/test.json", folder / "spine/later.json");
    std::filesystem::copy_file(folder / "spine/test.atlas", folder / "spine/later.atlas");
    // Drops what FileUtils cached before the files were there, so the next get() looks them up
    // afresh.
    engine::FileUtils::instance().purgeCachedEntries();
    EXPECT_NE(cache.get("spine/later.json", "spine/later.atlas"), nullptr);
}

}  // namespace
