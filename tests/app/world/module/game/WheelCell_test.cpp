/*
 * Drives a single reel column on a stepped clock and checks its speeds, its landing, the symbols
 * it ends on, its skeleton files and its sound. A test builds a column in the running scene,
 * starts the spin, hands over the result with stopSpin and steps frames until the column has
 * landed. Results are given from the top row down, while the cells are stored from the bottom row
 * up, so the expectations read in reverse. The random seed and the skeleton cache are shared by
 * all columns and are therefore reset before each test.
 */
#include "app/world/module/game/WheelCell.h"

#include <filesystem>

#include "app/define/userdata_define.h"
#include "app/utils/userdata_util.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/director.h"
#include "engine/skeleton/skeleton_animation.h"
#include "support/app_fixture.h"

namespace {

// Fine enough to sample inside the shortest step: 1/12 of a second is 20 of these frames.
constexpr float kFrame = 1.0f / 240;

class WheelCellTest : public testing_support::AppTest {
protected:
    // The cache is emptied so that a later contains() tells what this test's columns loaded, and
    // the seed is fixed so that random symbols repeat from run to run.
    void SetUp() override {
        AppTest::SetUp();
        auto& files = engine::FileUtils::instance();
        files.setDefaultResourceRootPath(LUMATIDE_TEST_ASSET_DIR);
        // Machine 1002's package first, then the built-in machine folder, as the loading screen does.
        const std::filesystem::path generated = LUMATIDE_TEST_GENERATED_ASSET_DIR;
        files.setSearchPaths(
            {(generated / "themes/1002/res").string(), (generated / "res").string(), "", generated.string()});
        engine::SkeletonDataCache::instance().clear();
        engine::seedRandom(19);
        scene = runScene();
    }
    void TearDown() override {
        engine::SkeletonDataCache::instance().clear();
        AppTest::TearDown();
    }
    // Gives the column four sprites, one more than the three symbols of a result. The column has
    // to be in the scene for the director's frames to reach it.
    std::shared_ptr<WheelCell> column(int machineId, std::vector<int> symbols) {
        std::vector<engine::SpritePtr> sprites;
        for (int i = 0; i < 4; ++i) sprites.push_back(engine::Sprite::createWithSpriteFrameName("theme_sprite1.png"));
        auto made = WheelCell::create(sprites, std::move(symbols), 180, 160, machineId);
        scene->addChild(made);
        return made;
    }
    static std::vector<int> symbols1002() {
        std::vector<int> ids;
        for (int p = 1; p <= 12; ++p) ids.push_back(2000 + p);
        return ids;
    }
    // Steps the clock in small frames for `seconds`.
    void run(double seconds) { director().stepFrames(static_cast<int>(seconds / kFrame + 0.5), kFrame); }
    // The frames shown from the bottom row up.
    static std::vector<std::string> shown(const WheelCell& c) {
        std::vector<std::string> frames;
        for (const auto& cell : c.cells()) frames.push_back(WheelCell::cellFrame(cell));
        return frames;
    }

    std::shared_ptr<engine::Scene> scene;
};

TEST_F(WheelCellTest, AStopInTheFirstStepLandsThreeFasterStepsLaterWithTheResultInPlace) {
    auto c = column(1002, symbols1002());
    ASSERT_EQ(c->cells().size(), 4u);
    // Row i stands at 15 - (3 - i) x 160, so the four cells start at -465, -305, -145 and 15.
    EXPECT_EQ(c->cells()[0]->getPositionY(), 15 - 3 * 160.f);
    int landed = 0;
    c->startSpin();
    run(0.1);
    // At 0.1 s the first step, which lasts 1/3 s, is still under way; it finishes at its old speed
    // before the stop takes effect.
    c->stopSpin({2005, 2007, 2009}, [&] { ++landed; });
    EXPECT_TRUE(c->stopping());
    // Checked halfway through each step, so a frame's lag at a step's end does not matter.
    const double first = 1.0 / 3, second = first + 1.0 / 8, third = second + 1.0 / 12, fourth = third + 1.0 / 12;
    double now = 0.1;
    auto runTo = [&](double t) {
        run(t - now);
        now = t;
    };
    runTo((first + second) / 2);  // the first step ended at speed 3
    EXPECT_EQ(c->moveTime(), 8);
    runTo((second + third) / 2);
    EXPECT_EQ(c->moveTime(), 12);
    runTo((third + fourth) / 2);
    EXPECT_EQ(c->moveTime(), 12);
    EXPECT_TRUE(c->stopping());
    // Halfway through the bounce of 1/3 s the column no longer counts as stopping, yet the
    // callback has not run: it waits for the bounce to end.
    runTo(fourth + 1.0 / 6);  // landed three steps after the one the stop came in: the bounce runs
    EXPECT_FALSE(c->stopping());
    EXPECT_EQ(c->moveTime(), 3);
    EXPECT_EQ(landed, 0);
    runTo(fourth + 1.0 / 3 + 0.05);
    EXPECT_EQ(landed, 1);
    EXPECT_FALSE(c->spinning());
    const auto frames = shown(*c);
    EXPECT_EQ(frames[0], "theme_sprite9.png");  // bottom: the result's third symbol
    EXPECT_EQ(frames[1], "theme_sprite7.png");
    EXPECT_EQ(frames[2], "theme_sprite5.png");  // top: the first
    // The cells must be back on their exact rows and their parent at 0, so that no offset of the
    // spin or the bounce is left over.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(c->cells()[i]->getPositionY(), 15 - (3.f - i) * 160.f);
    EXPECT_EQ(c->cells()[0]->getParent()->getPositionY(), 0);

    // The cells can be changed and animated in place; the next spin moves them out.
    c->setSprite(2, 5);
    EXPECT_EQ(shown(*c)[1], "theme_sprite5.png");
    c->setAnim(1, "wild", 1);
    auto top = c->cells()[2];
    EXPECT_FALSE(top->getChildByTag(WheelCell::kSpriteTag)->isVisible());
    auto skeleton = std::dynamic_pointer_cast<engine::SkeletonAnimation>(top->getChildByTag(WheelCell::kSkeletonTag));
    ASSERT_TRUE(skeleton);
    EXPECT_TRUE(skeleton->isVisible());
    EXPECT_EQ(skeleton->getCurrentAnimationName(), "wild");
    EXPECT_FALSE(skeleton->isCurrentLooping());
    c->startSpin();
    run(1.0);
    // After a second of spinning, the animated cell must have left the column, and the column must
    // not have grown beyond its four cells.
    for (const auto& cell : c->cells()) EXPECT_NE(cell, top);
    EXPECT_LE(c->cells().size(), 4u);
}

TEST_F(WheelCellTest, AnUnknownResultIdLandsARandomSymbolTheSameForTheSameSeed) {
    // Reseeding inside the helper gives each call the same random sequence, which makes the two
    // landings comparable.
    auto landOn = [&](std::array<int, 3> result) {
        engine::seedRandom(5);
        auto c = column(1002, symbols1002());
        c->startSpin();
        c->stopSpin(result);
        run(2.0);
        auto frames = shown(*c);
        c->removeFromParent();
        return frames;
    };
    const auto first = landOn({2001, 9999, 2012});
    EXPECT_EQ(first[0], "theme_sprite12.png");
    EXPECT_EQ(first[2], "theme_sprite1.png");
    // rfind with position 0 is a prefix test: whichever symbol is drawn for 9999, it must have a
    // proper frame name.
    EXPECT_EQ(first[1].rfind("theme_sprite", 0), 0u);
    EXPECT_EQ(landOn({2001, 9999, 2012}), first);
}

TEST_F(WheelCellTest, TheCellSkeletonIsTheMachinesOwnUpTo1004ElseThatOf1001) {
    EXPECT_EQ(WheelCell::skeletonFiles(1002)[0], "spine/1002icon.json");
    EXPECT_EQ(WheelCell::skeletonFiles(1004)[1], "spine/1004icon.atlas");
    EXPECT_EQ(WheelCell::skeletonFiles(1010)[0], "spine/1001icon.json");
    // Asking the cache, not just the file names, shows that the column for 1010 really loaded the
    // skeleton of 1001.
    auto other = column(1010, symbols1002());
    ASSERT_TRUE(other->skeletonData());
    EXPECT_TRUE(engine::SkeletonDataCache::instance().contains("spine/1001icon.json", "spine/1001icon.atlas"));
    EXPECT_FALSE(engine::SkeletonDataCache::instance().contains("spine/1010icon.json", "spine/1010icon.atlas"));
    auto own = column(1002, symbols1002());
    EXPECT_TRUE(engine::SkeletonDataCache::instance().contains("spine/1002icon.json", "spine/1002icon.atlas"));

    // Without symbols the column is empty and does not spin.
    auto empty = column(1002, {});
    EXPECT_TRUE(empty->cells().empty());
    // Starting with no cells must be a harmless no-op that leaves spinning() false.
    empty->startSpin();
    EXPECT_FALSE(empty->spinning());
}

TEST_F(WheelCellTest, LandingPlaysTheReelSoundOnlyWithSoundsOn) {
    auto c = column(1002, symbols1002());
    c->startSpin();
    c->stopSpin({2001, 2001, 2001});
    run(2.0);
    auto played = engine::AudioEngine::instance().recorder()->playedEffects();
    // One sound belongs to the landing of the column, not to each of its three symbols.
    EXPECT_EQ(std::count(played.begin(), played.end(), "res/music/reel_falldown.mp3"), 1);
    userdata_util::save_bool(setting_key::Sounds_ON_OFF, false);
    c->startSpin();
    c->stopSpin({2001, 2001, 2001});
    run(2.0);
    // The recorder keeps the effects of the first landing, so a count still at 1 means that the
    // second one was silent.
    played = engine::AudioEngine::instance().recorder()->playedEffects();
    EXPECT_EQ(std::count(played.begin(), played.end(), "res/music/reel_falldown.mp3"), 1);
}

}  // namespace
