/*
 * Checks how rows of digit and star sprites, an optional coin and a photo are laid out under a
 * node. The fixture fills the shared frame cache with blank pictures of known size, so that
 * positions follow from widths alone. A test calls a layout helper on the parent node and then
 * reads its children back as plain records of frame name, position and scale. The helpers add to
 * the node without clearing it, so a test that builds a second row removes the children first.
 */
#include "app/utils/num_node_util.h"

#include <SDL.h>

#include <filesystem>

#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "support/app_fixture.h"

namespace {

// Digit, separator and coin sizes differ so that a layout using the width of another picture gives
// different positions.
constexpr float kDigitWidth = 40, kDigitHeight = 60, kCoinWidth = 30;

class NumNodeUtilTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // "space" is the thousands separator of a row. Its frame is as wide as a digit, so it
        // takes a full place.
        for (const char* name : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "space", "point"})
            addFrame(std::string("number_card_") + name + ".png", kDigitWidth, kDigitHeight);
        addFrame(num_node_util::kCoinFrame, kCoinWidth, kCoinWidth);
        addFrame("cardTheCom_star_3.png", 20, 20);
        parent = engine::Node::create();
    }
    void TearDown() override {
        // The frame cache is a shared instance; without this the frames would remain for tests
        // that run later.
        engine::SpriteFrameCache::instance().removeSpriteFrames();
        AppTest::TearDown();
    }
    static void addFrame(const std::string& name, float w, float h) {
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(w), static_cast<int>(h), 32, SDL_PIXELFORMAT_ARGB8888);
        auto frame = engine::SpriteFrame::createWithTexture(engine::Texture::fromSurface(surface, name));
        engine::SpriteFrameCache::instance().addSpriteFrame(frame, name);
    }
    // What a test needs to know of one child, copied out so that it outlives removal of the
    // children.
    struct Placed {
        std::string frame;
        float x, y, scale;
    };
    // Records keep the order of the children, so index 0 is the leftmost sprite of a row.
    std::vector<Placed> placed() const {
        std::vector<Placed> out;
        for (auto& child : parent->getChildren()) {
            auto sprite = std::dynamic_pointer_cast<engine::Sprite>(child);
            out.push_back(
                {sprite->spriteFrameName(), sprite->getPositionX(), sprite->getPositionY(), sprite->getScale()});
        }
        return out;
    }

    engine::NodePtr parent;
};

TEST_F(NumNodeUtilTest, AnOddRowIsCentredWithSeparatorsHalfADigitLower) {
    num_node_util::addNumToNode(1234567, *parent, "number_card_");
    auto row = placed();
    ASSERT_EQ(row.size(), 9u);  // 1,234,567
    const float w = kDigitWidth;
    // Seven digits and two separators make nine places, so index 4 sits at 0 and the ends at -160
    // and 160.
    for (size_t i = 0; i < row.size(); ++i) EXPECT_FLOAT_EQ(row[i].x, w * (static_cast<float>(i) - 4)) << i;
    EXPECT_EQ(row[0].frame, "number_card_1.png");
    EXPECT_EQ(row[1].frame, "number_card_space.png");
    EXPECT_FLOAT_EQ(row[1].x, -3 * w);
    // Half of the digit height of 60, so separators stand at -30 while digits stay at 0.
    EXPECT_FLOAT_EQ(row[1].y, -kDigitHeight / 2);
    EXPECT_EQ(row[5].frame, "number_card_space.png");
    EXPECT_FLOAT_EQ(row[5].x, w);
    EXPECT_FLOAT_EQ(row[8].y, 0);
}

TEST_F(NumNodeUtilTest, ShortRowsAndTheScale) {
    num_node_util::addNumToNode(0, *parent, "number_card_");
    // Zero still shows one digit, unlike a star row, which is empty for a count of zero.
    ASSERT_EQ(placed().size(), 1u);
    EXPECT_FLOAT_EQ(placed()[0].x, 0);

    parent->removeAllChildren();
    num_node_util::addNumToNode(10, *parent, "number_card_", 0.5f);
    auto row = placed();
    ASSERT_EQ(row.size(), 2u);
    const float w = kDigitWidth * 0.5f;
    // Spacing uses the scaled width: 40 * 0.5 = 20, and an even row has no middle sprite, so the
    // two digits sit at -10 and 10.
    EXPECT_FLOAT_EQ(row[0].x, -w / 2);
    EXPECT_FLOAT_EQ(row[1].x, w / 2);
    EXPECT_FLOAT_EQ(row[1].scale, 0.5f);
}

TEST_F(NumNodeUtilTest, TheCoinStandsTwentyUnitsRightOfTheRow) {
    num_node_util::addNumToNode(1000, *parent, "number_card_", 1.0f, true);
    auto row = placed();
    ASSERT_EQ(row.size(), 6u);  // 1,000 and the coin
    EXPECT_EQ(row.back().frame, num_node_util::kCoinFrame);
    // Five places of 40 end at x = 100; the coin's half width of 15 and the gap of 20 put its
    // centre at 135. The row stays centred as if there were no coin.
    EXPECT_FLOAT_EQ(row.back().x, 2.5f * kDigitWidth + kCoinWidth / 2 + 20);
    EXPECT_FLOAT_EQ(row.back().y, 0);
    EXPECT_FLOAT_EQ(row.back().scale, 1.0f);
}

TEST_F(NumNodeUtilTest, StarRowsAreCentredAndEmptyForZero) {
    num_node_util::addStarToNode(3, *parent, "cardTheCom_star_3");
    auto three = placed();
    ASSERT_EQ(three.size(), 3u);
    // Stars are 20 wide, so three of them sit at -20, 0 and 20, and four at -30, -10, 10 and 30.
    EXPECT_FLOAT_EQ(three[0].x, -20);
    EXPECT_FLOAT_EQ(three[1].x, 0);
    EXPECT_FLOAT_EQ(three[2].x, 20);
    parent->removeAllChildren();
    num_node_util::addStarToNode(4, *parent, "cardTheCom_star_3");
    auto four = placed();
    ASSERT_EQ(four.size(), 4u);
    EXPECT_FLOAT_EQ(four[0].x, -30);
    EXPECT_FLOAT_EQ(four[3].x, 30);
    parent->removeAllChildren();
    num_node_util::addStarToNode(0, *parent, "cardTheCom_star_3");
    EXPECT_TRUE(placed().empty());
}

TEST_F(NumNodeUtilTest, APhotoFromThePictureFolderFillsTheHoldersWidth) {
    // The folder must exist first, because saving the picture does not create it.
    std::filesystem::create_directories(writable / "userPhoto");
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_EQ(SDL_SaveBMP(picture, (writable / "userPhoto/user.bmp").c_str()), 0);
    SDL_FreeSurface(picture);
    auto holder = engine::Node::create();
    holder->setContentSize({50, 50});
    // Only the bare file name is passed, so the picture is found through the search paths, which
    // the last check shows now begin with the picture folder.
    num_node_util::addSpriteToNode(*holder, "user.bmp");
    ASSERT_EQ(holder->getChildrenCount(), 1u);
    auto photo = holder->getChildren()[0];
    // The width decides: 50 / 200 = 0.25. The picture then stands 25 high in a holder of 50, so
    // the height is not filled.
    EXPECT_FLOAT_EQ(photo->getScale(), 0.25f);
    // Anchored at its lower left corner, the photo grows from its position rather than around it.
    EXPECT_EQ(photo->getAnchorPoint(), engine::Vec2(0, 0));
    EXPECT_EQ(engine::FileUtils::instance().getSearchPaths().front(), writablePath() + "userPhoto/");
}

}  // namespace
