/*
 * Writes a small sprite sheet to disk, loads it through SpriteFrameCache and checks that its
 * frames draw upright, trimmed, flipped or grey as they should. The later tests follow the
 * lifetime of sheets and textures: a sheet may be loaded, asleep or removed, and a sleeping one is
 * read from its files again when a frame is asked for by name. What a sprite or a pointer in the
 * test still holds decides what may be released, so the scopes and resets are part of each check.
 * The caches and the Director are shared instances, reached through instance().
 */
#include "engine/render/sprite_frame.h"

#include <SDL.h>

#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/render/support/render_fixture.h"

namespace {
using namespace engine;
using testing_support::kBlack;
using testing_support::kBlue;
using testing_support::kGreen;
using testing_support::kRed;
using testing_support::kWhite;
using testing_support::near;

// A 40 by 20 picture in four colours: red and green on top, blue and white below.
Color4B quadrant(int x, int y) {
    // The four colours all differ, so a turn, a flip or a swap of the axes shows up in the
    // quadrants.
    if (y < 10) return x < 20 ? kRed : kGreen;
    return x < 20 ? kBlue : kWhite;
}

class SpriteFrameTest : public testing_support::RenderTest {
protected:
    // "upright.png" at (0,0); "turned.png" stored turned clockwise at (50,0); "trimmed.png" a
    // 20 by 20 red square cut from a 40 by 40 picture, moved 5 right and 5 up.
    void writeTestSheet(const std::string& plist = "ui/sheet.plist") {
        // In the turned copy, stored (x, y) holds upright (y, 19 - (x - 50)). Upright (0, 0) is
        // therefore at stored (69, 0), and red fills the upper right of that area. The stored area
        // is 20 wide and 40 high, while the plist below gives the upright size, 40 by 20.
        writePng("ui/sheet.png", 128, 128, [](int x, int y) -> Color4B {
            if (x < 40 && y < 20) return quadrant(x, y);
            if (x >= 50 && x < 70 && y < 40) return quadrant(y, 19 - (x - 50));
            if (x < 20 && y >= 60 && y < 80) return kRed;
            return {0, 0, 0, 0};
        });
        // The trimmed frame's numbers have to agree. Its offset is between centres with y up and
        // sourceColorRect is measured from the top left, so x is (40 - 20) / 2 + 5 = 15 and y is
        // (40 - 20) / 2 - 5 = 5.
        writeSheet(plist, "sheet.png",
                   {{"upright.png",
                     {{"frame", "{{0,0},{40,20}}"},
                      {"offset", "{0,0}"},
                      {"rotated", false},
                      {"sourceColorRect", "{{0,0},{40,20}}"},
                      {"sourceSize", "{40,20}"}}},
                    {"turned.png",
                     {{"frame", "{{50,0},{40,20}}"},
                      {"offset", "{0,0}"},
                      {"rotated", true},
                      {"sourceColorRect", "{{0,0},{40,20}}"},
                      {"sourceSize", "{40,20}"}}},
                    {"trimmed.png",
                     {{"frame", "{{0,60},{20,20}}"},
                      {"offset", "{5,5}"},
                      {"rotated", false},
                      {"sourceColorRect", "{{15,5},{20,20}}"},
                      {"sourceSize", "{40,40}"}}}});
    }
    // The four quadrant colours of a 40 by 20 frame drawn ten times larger at (1000, 800).
    void expectUprightQuadrants(const std::string& frameName) {
        // At ten times its size the frame spans x 800 to 1200 and y 700 to 900, and the four
        // samples are the centres of its quadrants. The last sample, at y 920, is just above it
        // and must be background, which catches a turned frame drawn 400 high.
        auto root = Node::create();
        auto s = Sprite::createWithSpriteFrameName(frameName);
        s->setScale(10);
        s->setPosition(1000, 800);
        root->addChild(s);
        auto image = render(*root);
        EXPECT_TRUE(near(at(image, {900, 850}), kRed)) << frameName;
        EXPECT_TRUE(near(at(image, {1100, 850}), kGreen)) << frameName;
        EXPECT_TRUE(near(at(image, {900, 750}), kBlue)) << frameName;
        EXPECT_TRUE(near(at(image, {1100, 750}), kWhite)) << frameName;
        EXPECT_TRUE(near(at(image, {1000, 920}), kBlack)) << frameName;
    }
};

TEST_F(SpriteFrameTest, SheetFramesDrawUprightWhetherStoredTurnedOrNot) {
    writeTestSheet();
    ASSERT_TRUE(SpriteFrameCache::instance().addSpriteFramesWithFile("ui/sheet.plist"));
    EXPECT_TRUE(SpriteFrameCache::instance().isSpriteFramesWithFileLoaded("ui/sheet.plist"));
    auto turned = SpriteFrameCache::instance().getSpriteFrameByName("turned.png");
    ASSERT_TRUE(turned);
    EXPECT_TRUE(turned->isRotated());
    EXPECT_EQ(turned->getOriginalSize(), (Size{40, 20}));
    expectUprightQuadrants("upright.png");
    expectUprightQuadrants("turned.png");
}

TEST_F(SpriteFrameTest, TurnedFramesFlipLikeUprightOnes) {
    writeTestSheet();
    SpriteFrameCache::instance().addSpriteFramesWithFile("ui/sheet.plist");
    for (const char* name : {"upright.png", "turned.png"}) {
        auto root = Node::create();
        auto s = Sprite::createWithSpriteFrameName(name);
        s->setScale(10);
        s->setPosition(1000, 800);
        s->setFlippedX(true);
        root->addChild(s);
        auto image = render(*root);
        EXPECT_TRUE(near(at(image, {900, 850}), kGreen)) << name;
        EXPECT_TRUE(near(at(image, {1100, 750}), kBlue)) << name;
        // The first flip is undone before the second is set. With both on, the samples would show
        // white and red, the result of a half turn.
        s->setFlippedX(false);
        s->setFlippedY(true);
        image = render(*root);
        EXPECT_TRUE(near(at(image, {900, 850}), kBlue)) << name;
        EXPECT_TRUE(near(at(image, {1100, 750}), kGreen)) << name;
    }
}

TEST_F(SpriteFrameTest, TurnedFramesMatchUprightOnesAtAnyAngleAndUnderShear) {
    writeTestSheet();
    SpriteFrameCache::instance().addSpriteFramesWithFile("ui/sheet.plist");
    struct Case {
        float rotation, parentScaleX;
    };
    // A parent stretched to twice its width over a child turned by 30 degrees gives a shear, which
    // no mix of one scale and one rotation can express. The first three cases keep the parent at 1
    // and test the angle alone.
    for (Case c : {Case{30, 1}, Case{90, 1}, Case{200, 1}, Case{30, 2}}) {
        FrameImage images[2];
        int i = 0;
        for (const char* name : {"upright.png", "turned.png"}) {
            auto root = Node::create();
            auto parent = Node::create();
            parent->setScale(c.parentScaleX, 1);
            parent->setPosition(1000, 800);
            auto s = Sprite::createWithSpriteFrameName(name);
            s->setScale(10);
            s->setRotation(c.rotation);
            parent->addChild(s);
            root->addChild(parent);
            images[i++] = render(*root);
        }
        int differing = 0;
        for (int y = 0; y < images[0].height; ++y)
            for (int x = 0; x < images[0].width; ++x)
                if (!testing_support::isNear(images[0].at(x, y), images[1].at(x, y), 8)) ++differing;
        // The same picture; edges may land a pixel apart.
        int ink = inkIn(images[1], {0, 0, 2048, 1536});
        // Without a lower bound two blank images would pass as equal. The limit then grows with
        // the picture: with 5000 inked pixels, fewer than 400 may differ.
        EXPECT_GT(ink, 4000);
        EXPECT_LT(differing, ink * 8 / 100) << "rotation " << c.rotation << ", parent scale " << c.parentScaleX;
    }
}

TEST_F(SpriteFrameTest, TrimmedFrameSitsAtItsOffsetInsideItsOriginalSize) {
    writeTestSheet();
    SpriteFrameCache::instance().addSpriteFramesWithFile("ui/sheet.plist");
    auto root = Node::create();
    auto s = Sprite::createWithSpriteFrameName("trimmed.png");
    // The content size is that of the untrimmed picture, 40 by 40, so anchors and layout do not
    // depend on how tightly the sheet was packed.
    EXPECT_EQ(s->getContentSize(), (Size{40, 40}));
    s->setAnchorPoint({0, 0});
    s->setScale(10);
    root->addChild(s);
    auto image = render(*root);
    // The 20-unit square spans 15..35 of the 40-unit box, ten times larger.
    EXPECT_TRUE(near(at(image, {160, 160}), kRed));
    // The red square should span 150 to 350 on both axes. Each sample sits 10 units inside or
    // outside an edge, so an offset wrong by more than one picture unit fails.
    EXPECT_TRUE(near(at(image, {340, 340}), kRed));
    EXPECT_TRUE(near(at(image, {140, 250}), kBlack));
    EXPECT_TRUE(near(at(image, {250, 360}), kBlack));
}

TEST_F(SpriteFrameTest, RemovingASheetDropsItsFramesAndTextureButNotSpritesInUse) {
    writeTestSheet();
    auto& cache = SpriteFrameCache::instance();
    cache.addSpriteFramesWithFile("ui/sheet.plist");
    auto keep = Sprite::createWithSpriteFrameName("upright.png");
    ASSERT_TRUE(TextureCache::instance().getTextureForKey("ui/sheet.png"));
    // A frame of the same name from another source is not the sheet's to remove.
    auto other = SpriteFrame::createWithTexture(TextureCache::instance().addImage(writeSolidPng("o.png", 8, 8, kRed)));
    // This replaces the sheet's own entry under that name. Removing the sheet therefore has to
    // compare the frames it finds, not just their names.
    cache.addSpriteFrame(other, "trimmed.png");

    cache.removeSpriteFramesFromFile("ui/sheet.plist");
    EXPECT_FALSE(cache.isSpriteFramesWithFileLoaded("ui/sheet.plist"));
    EXPECT_FALSE(cache.findSpriteFrame("upright.png"));
    EXPECT_FALSE(cache.findSpriteFrame("turned.png"));
    EXPECT_EQ(cache.findSpriteFrame("trimmed.png"), other);
    EXPECT_FALSE(TextureCache::instance().getTextureForKey("ui/sheet.png"));

    auto root = Node::create();
    keep->setScale(10);
    keep->setPosition(1000, 800);
    root->addChild(keep);
    // The cache has let go of both frame and texture by now; the sprite's own hold on them is
    // enough to draw.
    EXPECT_TRUE(near(at(render(*root), {900, 850}), kRed));

    // Loaded again, it is a fresh sheet.
    EXPECT_TRUE(cache.addSpriteFramesWithFile("ui/sheet.plist"));
    EXPECT_TRUE(cache.findSpriteFrame("upright.png"));
}

TEST_F(SpriteFrameTest, MissingSheetsFramesAndTexturesAreLoggedAndDrawnAsPlaceholders) {
    auto& cache = SpriteFrameCache::instance();
    EXPECT_FALSE(cache.addSpriteFramesWithFile("ui/none.plist"));
    EXPECT_EQ(countLogged("ui/none.plist"), 1);

    // Two lookups of the same missing name must leave one line in the log, so a name asked for in
    // each frame does not flood it. Creating a sprite from that name gives a placeholder frame,
    // not null.
    EXPECT_FALSE(cache.getSpriteFrameByName("ghost.png"));
    EXPECT_FALSE(cache.getSpriteFrameByName("ghost.png"));
    EXPECT_EQ(countLogged("ghost.png"), 1);
    auto s = Sprite::createWithSpriteFrameName("ghost.png");
    EXPECT_TRUE(s->getSpriteFrame()->isPlaceholder());

    // A sheet whose picture is missing keeps its frame sizes and draws the checker.
    writeSheet("ui/bare.plist", "bare.png", {{"f.png", {{"frame", "{{0,0},{100,50}}"}, {"sourceSize", "{100,50}"}}}});
    ASSERT_TRUE(cache.addSpriteFramesWithFile("ui/bare.plist"));
    auto f = Sprite::createWithSpriteFrameName("f.png");
    EXPECT_EQ(f->getContentSize(), (Size{100, 50}));
    auto root = Node::create();
    f->setScale(4);
    f->setPosition(1000, 800);
    root->addChild(f);
    // The region is the 100 by 50 frame at scale 4 around (1000, 800). Only the amount of ink is
    // checked, so the look of the placeholder can change.
    EXPECT_GT(inkIn(render(*root), {800, 700, 400, 200}), 1000);
}

TEST_F(SpriteFrameTest, SheetWithoutFramesOrWithBrokenEntriesIsSkippedSafely) {
    writeFile("ui/empty.plist", writePlist({{"frames", nlohmann::json::object()}}));
    EXPECT_FALSE(SpriteFrameCache::instance().addSpriteFramesWithFile("ui/empty.plist"));
    writeFile("ui/junk.plist", "not a property list");
    EXPECT_FALSE(SpriteFrameCache::instance().addSpriteFramesWithFile("ui/junk.plist"));

    writeSolidPng("ui/s.png", 16, 16, kRed);
    // The broken rectangle has no size numbers, and parseRectText reads missing numbers as zero.
    // Such an entry is dropped by itself: the load still succeeds and the other frame is kept.
    writeSheet("ui/s.plist", "s.png",
               {{"good.png", {{"frame", "{{0,0},{16,16}}"}}}, {"bad.png", {{"frame", "{{0,0}"}}}});
    EXPECT_TRUE(SpriteFrameCache::instance().addSpriteFramesWithFile("ui/s.plist"));
    EXPECT_TRUE(SpriteFrameCache::instance().findSpriteFrame("good.png"));
    EXPECT_FALSE(SpriteFrameCache::instance().findSpriteFrame("bad.png"));
}

TEST_F(SpriteFrameTest, GreyscaleCopyIsANewUprightGreyTexture) {
    writeTestSheet();
    SpriteFrameCache::instance().addSpriteFramesWithFile("ui/sheet.plist");
    auto turned = SpriteFrameCache::instance().findSpriteFrame("turned.png");
    auto grey = turned->grayscaleCopy();
    ASSERT_TRUE(grey);
    EXPECT_NE(grey->getTexture(), turned->getTexture());
    EXPECT_FALSE(grey->isRotated());
    EXPECT_EQ(grey->getOriginalSize(), (Size{40, 20}));
    const Texture& t = *grey->getTexture();
    // The copy has the frame's upright size, neither the 20 by 40 area it was stored in nor the
    // 128 by 128 of the sheet. It can be drawn without the turned flag.
    ASSERT_EQ(t.width(), 40);
    ASSERT_EQ(t.height(), 20);
    // Upright: red top-left (grey 76), white bottom-right (grey 255), each channel alike.
    EXPECT_EQ(t.pixelAt(2, 2), (Color4B{76, 76, 76, 255}));
    EXPECT_EQ(t.pixelAt(38, 18), (Color4B{255, 255, 255, 255}));
    Color4B green = t.pixelAt(38, 2);
    EXPECT_TRUE(green.r == green.g && green.g == green.b && green.r > 100);

    auto sprite = Sprite::createGrayscale("upright.png");
    auto root = Node::create();
    sprite->setScale(10);
    sprite->setPosition(1000, 800);
    root->addChild(sprite);
    EXPECT_TRUE(near(at(render(*root), {900, 850}), {76, 76, 76, 255}));
}

TEST_F(SpriteFrameTest, DirectorPurgeEmptiesTheCaches) {
    writeTestSheet();
    SpriteFrameCache::instance().addSpriteFramesWithFile("ui/sheet.plist");
    auto inUse = Sprite::createWithSpriteFrameName("upright.png");
    Director::instance().purgeCachedData();
    EXPECT_EQ(SpriteFrameCache::instance().frameCount(), 0u);
    EXPECT_FALSE(SpriteFrameCache::instance().isSpriteFramesWithFileLoaded("ui/sheet.plist"));
    EXPECT_EQ(TextureCache::instance().textureCount(), 0u);
    // The width is the whole sheet's, since a frame refers to the sheet's texture and has none of
    // its own.
    EXPECT_EQ(inUse->getTexture()->width(), 128);  // what is on screen keeps its picture
}

TEST_F(SpriteFrameTest, ASheetNothingShowsSleepsAndItsFramesComeBackFromItsFiles) {
    writeTestSheet();
    auto& cache = SpriteFrameCache::instance();
    auto& textures = TextureCache::instance();
    ASSERT_TRUE(cache.addSpriteFramesWithFile("ui/sheet.plist"));
    const size_t frames = cache.frameCount();
    {
        // A frame on screen, or the picture alone, keeps the sheet awake.
        auto shown = Sprite::createWithSpriteFrameName("upright.png");
        EXPECT_EQ(cache.releaseUnusedSheets(), 0u);
        // The picture is taken before the sprite is let go, so the sheet is never without a holder
        // in between. The pointer ends with this block, and only then can the sheet count as
        // unused.
        TexturePtr picture = textures.getTextureForKey("ui/sheet.png");
        shown.reset();
        EXPECT_EQ(cache.releaseUnusedSheets(), 0u);
    }
    // Asked for two sweeps in a row: the first only notes it unused.
    EXPECT_EQ(cache.releaseUnusedSheets(2), 0u);
    EXPECT_EQ(cache.releaseUnusedSheets(2), 1u);
    EXPECT_EQ(cache.frameCount(), frames - 3);
    EXPECT_EQ(cache.sleepingSheetCount(), 1u);
    EXPECT_FALSE(textures.getTextureForKey("ui/sheet.png")) << "the picture is dropped with it";
    // A sleeping sheet still counts as loaded, though its three frames have left the frame count.
    // That sets sleep apart from removal.
    EXPECT_TRUE(cache.isSpriteFramesWithFileLoaded("ui/sheet.plist"));

    // A frame asked for by name reads the sheet back: same frames, same pixels.
    expectUprightQuadrants("turned.png");
    EXPECT_EQ(cache.sleepingSheetCount(), 0u);
    EXPECT_EQ(cache.frameCount(), frames);
    EXPECT_TRUE(textures.getTextureForKey("ui/sheet.png"));
    // Loading it again wakes it too.
    EXPECT_EQ(cache.releaseUnusedSheets(), 1u);
    EXPECT_TRUE(cache.addSpriteFramesWithFile("ui/sheet.plist"));
    EXPECT_TRUE(cache.findSpriteFrame("trimmed.png"));
    EXPECT_EQ(countLogged("upright.png") + countLogged("turned.png"), 0) << "nothing was missing";
}

TEST_F(SpriteFrameTest, ASleepingSheetGivesBackOnlyTheNamesStillItsOwn) {
    writeTestSheet();
    auto& cache = SpriteFrameCache::instance();
    cache.addSpriteFramesWithFile("ui/sheet.plist");
    // Frames made in code, or given to the cache from an already parsed sheet, never sleep.
    auto red = SpriteFrame::createWithTexture(TextureCache::instance().addImage(writeSolidPng("o.png", 8, 8, kRed)));
    cache.addSpriteFrame(red, "made.png");
    ASSERT_EQ(cache.releaseUnusedSheets(), 1u);
    // Taken over while the sheet sleeps: the newer frame stays when the sheet wakes.
    cache.addSpriteFrame(red, "trimmed.png");
    // This lookup wakes the sheet, so it has to come before the next two checks. They would prove
    // nothing about waking while the sheet still slept.
    ASSERT_TRUE(cache.findSpriteFrame("upright.png"));
    EXPECT_EQ(cache.findSpriteFrame("trimmed.png"), red);
    EXPECT_EQ(cache.findSpriteFrame("made.png"), red);
    // Removed while asleep, it is gone for good.
    ASSERT_EQ(cache.releaseUnusedSheets(), 1u);
    // Removal must also forget the names a sleeping sheet would wake for; otherwise the lookup
    // below would read the file again and find the frame.
    cache.removeSpriteFramesFromFile("ui/sheet.plist");
    EXPECT_FALSE(cache.isSpriteFramesWithFileLoaded("ui/sheet.plist"));
    EXPECT_FALSE(cache.findSpriteFrame("turned.png"));
}

TEST_F(SpriteFrameTest, OnlyPicturesReadFromFilesThatNothingHoldsAreReleased) {
    auto& textures = TextureCache::instance();
    const std::string file = writeSolidPng("ui/solo.png", 16, 8, kGreen);
    TexturePtr held = textures.addImage(writeSolidPng("ui/held.png", 4, 4, kRed));
    TexturePtr solo = textures.addImage(file);
    const uint64_t firstId = solo->id();
    solo.reset();
    textures.addTexture("made at run time", Texture::fromSurface(
        SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888), "made"));
    // Four bytes for each pixel of the three textures: (128 + 16 + 16) * 4 = 640. The one dropped
    // by the test still counts, as the cache holds it.
    EXPECT_EQ(textures.pixelBytes(), (16u * 8 + 4 * 4 + 4 * 4) * 4);

    // Only the 16 by 8 picture qualifies. The test still holds another, and the one made at run
    // time has no file to be read from again, so it stays although nothing else holds it.
    EXPECT_EQ(textures.releaseUnusedFileTextures(), 1u);
    EXPECT_FALSE(textures.getTextureForKey(file));
    EXPECT_TRUE(textures.getTextureForKey("made at run time"));
    EXPECT_EQ(textures.getTextureForKey("ui/held.png"), held);
    // Asked for again, it is read again.
    TexturePtr again = textures.addImage(file);
    // A new id shows that the file was really read again and the old texture was not handed back.
    EXPECT_NE(again->id(), firstId);
    EXPECT_EQ(again->pixelAt(3, 3), kGreen);
}

TEST_F(SpriteFrameTest, TheDirectorsSweepReleasesWhatTwoSweepsInARowFoundUnused) {
    writeTestSheet();
    auto& cache = SpriteFrameCache::instance();
    cache.addSpriteFramesWithFile("ui/sheet.plist");
    auto& director = Director::instance();
    director.stepFrames(200, 0.1f);
    EXPECT_EQ(cache.sleepingSheetCount(), 0u) << "no sweep until the client asks for it";

    director.setUnusedDataSweep(1.0f);
    // The step counts end halfway between sweeps: 1.5 seconds hold one sweep and 2.5 hold two.
    // Adding 0.1 many times is not exact, so stopping right on a whole second could go either way.
    director.stepFrames(15, 0.1f);  // one sweep
    EXPECT_EQ(cache.sleepingSheetCount(), 0u);
    director.stepFrames(10, 0.1f);  // the second
    EXPECT_EQ(cache.sleepingSheetCount(), 1u);
    EXPECT_EQ(TextureCache::instance().textureCount(), 0u);

    director.reset();
    // Loading wakes the sheet left asleep above, so it could fall asleep again. Ten seconds
    // without that show that the reset cleared the sweep.
    cache.addSpriteFramesWithFile("ui/sheet.plist");
    director.stepFrames(100, 0.1f);
    EXPECT_EQ(cache.sleepingSheetCount(), 0u) << "a reset turns the sweep off";
    EXPECT_EQ(director.unusedDataKeptFor(), 0.0f);
}

TEST_F(SpriteFrameTest, TheDirectorsSweepKeepsAnUnusedSheetForAsManySweepsAsItIsTold) {
    writeTestSheet();
    auto& cache = SpriteFrameCache::instance();
    auto& director = Director::instance();
    // sweeps asked for, sweeps kept (two at least)
    for (const auto& [asked, kept] : {std::pair{5, 5}, {1, 2}}) {
        SCOPED_TRACE(asked);
        // The reset must come before the sweep is set, as it turns the sweep off. It also clears
        // what the previous round left running.
        director.reset();
        cache.addSpriteFramesWithFile("ui/sheet.plist");
        director.setUnusedDataSweep(1.0f, asked);
        EXPECT_EQ(director.unusedDataKeptFor(), static_cast<float>(kept));
        // For five sweeps this is 10 * 4 + 5 = 45 steps, or 4.5 seconds and four sweeps; the ten
        // steps after it bring the fifth. For two it is 15 steps and one sweep.
        director.stepFrames(10 * (kept - 1) + 5, 0.1f);
        EXPECT_EQ(cache.sleepingSheetCount(), 0u) << "one sweep short";
        director.stepFrames(10, 0.1f);
        EXPECT_EQ(cache.sleepingSheetCount(), 1u);
        cache.removeSpriteFramesFromFile("ui/sheet.plist");
    }
    // The Director is shared, so a sweep left on could release sheets under a later test.
    director.reset();
}

TEST_F(SpriteFrameTest, SheetTextsParse) {
    EXPECT_EQ(parseRectText("{{1,2},{30,40}}"), (Rect{1, 2, 30, 40}));
    EXPECT_EQ(parseRectText("{{-1.5, 2},{3,4}}"), (Rect{-1.5f, 2, 3, 4}));
    EXPECT_EQ(parsePointText("{3,-4}"), (Vec2{3, -4}));
    EXPECT_EQ(parseSizeText("{7,8}"), (Size{7, 8}));
    // Text that breaks off gives the numbers read so far and zero for the rest. This makes a
    // damaged frame entry recognisable by its empty size.
    EXPECT_EQ(parseRectText("{{1,2}"), (Rect{1, 2, 0, 0}));
    EXPECT_EQ(parseSizeText(""), (Size{0, 0}));
}

}  // namespace
