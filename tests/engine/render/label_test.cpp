/*
 * Text labels are checked here from two sides: the numbers a label reports (box size, line count)
 * and the pixels it leaves when rendered. The tests build a label, read its box, draw it alone
 * through the fixture and count ink in strips inside and outside that box. Later ones cover
 * outline, alignment, glyph fallback, malformed UTF-8, tinting, and the lookup that turns font
 * names into files. Widths and ink amounts are mostly held to loose bounds, while line counts and
 * fixed boxes are compared exactly.
 */
#include "engine/render/label.h"

#include <filesystem>

#include "engine/render/font_library.h"
#include "engine/render/support/render_fixture.h"

namespace {
using namespace engine;
using testing_support::kBlack;
using testing_support::near;

class LabelTest : public testing_support::RenderTest {
protected:
    // The label anchored lower-left at (200, 600), drawn alone.
    FrameImage drawn(const LabelPtr& label) {
        // Each call builds a new root and drops the fixture's hold on the old one before the label
        // is added again, so a label drawn twice is alone in the second picture too.
        root = Node::create();
        label->setAnchorPoint({0, 0});
        label->setPosition(200, 600);
        root->addChild(label);
        return render(*root);
    }
    NodePtr root;
};

TEST_F(LabelTest, TextBoxIsTheSameForTheSameTextAndHoldsTheInk) {
    auto a = Label::createWithSystemFont("Spin to win 123", "Arial", 60);
    auto b = Label::createWithTTF("Spin to win 123", "Arial", 60);
    Size size = a->getContentSize();
    EXPECT_EQ(size, b->getContentSize());
    // The text has 15 characters, so 300 to 600 allows an average of 20 to 40 units each at size
    // 60, without tying the test to exact font metrics.
    EXPECT_GT(size.width, 300);
    EXPECT_LT(size.width, 600);
    EXPECT_GT(size.height, 55);
    EXPECT_LT(size.height, 90);
    EXPECT_LT(Label::createWithSystemFont("iii", "Arial", 60)->getContentSize().width,
              Label::createWithSystemFont("WWW", "Arial", 60)->getContentSize().width);
    EXPECT_EQ(a->getStringNumLines(), 1);

    auto image = drawn(a);
    EXPECT_GT(inkIn(image, {200, 600, size.width, size.height}), 200);
    // The strip starts 8 units past the right edge, so a slight overhang of a glyph is tolerated
    // but a box reported too narrow is not.
    EXPECT_EQ(inkIn(image, {200 + size.width + 8, 600, 400, size.height}), 0);
    EXPECT_EQ(inkIn(image, {200, 600 + size.height + 8, size.width, 200}), 0);
    EXPECT_EQ(inkIn(image, {0, 0, 190, 1536}), 0);
}

TEST_F(LabelTest, WidthLimitWrapsLinesAndNewlinesBreakThem) {
    auto label = Label::createWithSystemFont("one two three four five six seven", "Arial", 40, {300, 0});
    EXPECT_GT(label->getStringNumLines(), 2);
    // With a width given, the box is exactly that wide even when the longest line is shorter;
    // compare the free label below, whose box only has to stay within the limit.
    EXPECT_EQ(label->getContentSize().width, 300);
    auto image = drawn(label);
    Size s = label->getContentSize();
    // The label starts at x = 200 and is 300 wide, so this looks from x = 504 onwards, 4 units
    // past the right edge.
    EXPECT_EQ(inkIn(image, {200 + 304, 600, 800, s.height}), 0);

    auto free = Label::createWithSystemFont("one two three four five six seven", "Arial", 40);
    free->setMaxLineWidth(300);
    EXPECT_EQ(free->getStringNumLines(), label->getStringNumLines());
    EXPECT_LE(free->getContentSize().width, 300);

    // The lines are "a", "b", an empty one and "c": two newlines in a row keep the empty line in
    // the count.
    auto lines = Label::createWithSystemFont("a\nb\n\nc", "Arial", 40);
    EXPECT_EQ(lines->getStringNumLines(), 4);
    // A word longer than the limit is cut between its characters.
    auto longWord = Label::createWithSystemFont("abcdefghijklmnopqrstuvwxyz", "Arial", 40, {200, 0});
    EXPECT_GT(longWord->getStringNumLines(), 1);
}

TEST_F(LabelTest, OutlineGrowsTheBoxAndDrawsItsColour) {
    auto plain = Label::createWithSystemFont("WIN", "Arial", 80);
    auto outlined = Label::createWithSystemFont("WIN", "Arial", 80);
    outlined->setTextColor({255, 255, 255, 255});
    outlined->enableOutline({255, 0, 0, 255}, 5);
    // An outline of 5 is added on both sides, so each dimension grows by 2 x 5 = 10.
    EXPECT_EQ(outlined->getContentSize().width, plain->getContentSize().width + 10);
    EXPECT_EQ(outlined->getContentSize().height, plain->getContentSize().height + 10);
    auto image = drawn(outlined);
    int red = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (testing_support::isNear(image.at(x, y), {255, 0, 0, 255}, 40)) ++red;
    EXPECT_GT(red, 30);
    outlined->disableOutline();
    EXPECT_EQ(outlined->getContentSize(), plain->getContentSize());
}

TEST_F(LabelTest, AlignmentPlacesLinesInsideAFixedBox) {
    auto label =
        Label::createWithSystemFont("ab", "Arial", 60, {1200, 400}, TextHAlignment::Right, TextVAlignment::Bottom);
    // The box spans x 200 to 1400 and y 600 to 1000, whatever the size of the text in it; the
    // regions below are cut from those ranges.
    EXPECT_EQ(label->getContentSize(), (Size{1200, 400}));
    auto image = drawn(label);
    EXPECT_EQ(inkIn(image, {200, 600, 900, 400}), 0);    // the left part stays empty
    EXPECT_GT(inkIn(image, {1200, 600, 200, 120}), 20);  // the text sits bottom-right
    label->setAlignment(TextHAlignment::Center, TextVAlignment::Top);
    image = drawn(label);
    // The box centre is x = 800 and its top is y = 1000, so centred top text falls in x 700 to 900
    // and y 880 to 1000. The label was already drawn once, so this also needs the new alignment to
    // take effect on a used label.
    EXPECT_GT(inkIn(image, {700, 880, 200, 120}), 20);
    EXPECT_EQ(inkIn(image, {200, 600, 1200, 200}), 0);
}

TEST_F(LabelTest, ChineseAndEmojiFallBackToTheirFonts) {
    // Liberation Sans has no Chinese glyphs; the fallback font draws them.
    auto chinese = Label::createWithSystemFont("确定 提示", "Arial", 60);
    EXPECT_GT(chinese->getContentSize().width, 200);
    EXPECT_GT(inkIn(drawn(chinese), {200, 600, chinese->getContentSize().width, 80}), 300);

    auto mixed = Label::createWithTTF("7 \xF0\x9F\x8D\x92 \xE2\x98\x85", "font/fzdh.ttf", 60);  // 7, cherries, star
    auto image = drawn(mixed);
    int coloured = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            Color4B c = image.at(x, y);
            // Black, white and the greys between them have equal red and green, so plain
            // antialiased text never counts here.
            if (std::abs(int(c.r) - int(c.g)) > 60) ++coloured;  // the emoji keeps its colours
        }
    EXPECT_GT(coloured, 20);
    EXPECT_GT(mixed->getContentSize().width, 120);
}

TEST_F(LabelTest, EmptyAndMalformedTextAreSafe) {
    auto label = Label::createWithSystemFont("", "Arial", 40);
    EXPECT_EQ(label->getContentSize(), (Size{0, 0}));
    EXPECT_EQ(inkIn(drawn(label), {0, 0, 2048, 1536}), 0);
    // 0xFF never occurs in UTF-8, and 0xC3 opens a two-byte character but is followed by a space;
    // the label must still have a width.
    label->setString(std::string("ok \xFF\xC3 end"));
    EXPECT_GT(label->getContentSize().width, 0);
    label->setString(std::string("\xE2\x82", 2));  // cut short inside a character
    EXPECT_GT(label->getContentSize().width, 0);
    EXPECT_EQ(decodeUtf8("a\xC3\xA9\xE2\x82\xAC"), U"a\u00E9\u20AC");
    // The literal is split because a hex escape takes every hex digit after it, so "\xFFa" would
    // be read as one escape. The bad byte becomes a single U+FFFD and the "a" after it survives.
    EXPECT_EQ(decodeUtf8("\xFF"
                         "a"),
              U"\uFFFDa");
}

TEST_F(LabelTest, FontTableMapsClientNamesToInstalledFiles) {
    auto& fonts = FontLibrary::instance();
    for (const auto& [name, file] : FontLibrary::table()) {
        EXPECT_EQ(fonts.resolve(name), file);
        // This looks at the real disk, so the test needs the fonts named in the table to be
        // installed on the machine running it.
        EXPECT_TRUE(std::filesystem::exists(file)) << name << " -> " << file;
    }
    EXPECT_EQ(fonts.resolve("arial"), fonts.resolve("Arial"));
    EXPECT_EQ(fonts.resolve("No Such Font"), fonts.defaultFile());
    for (const auto& file : fonts.fallbackFiles()) EXPECT_TRUE(std::filesystem::exists(file)) << file;
    // A font file shipped with the resources is used when the table does not name it.
    std::filesystem::copy_file(fonts.defaultFile(), folder / "own.ttf");
    // Purged after the copy, so that the lookup goes by the files as they are now and not by an
    // entry remembered earlier.
    FileUtils::instance().purgeCachedEntries();
    EXPECT_EQ(fonts.resolve("own.ttf"), (folder / "own.ttf").string());
}

TEST_F(LabelTest, NodeColourTintsTheText) {
    auto label = Label::createWithSystemFont("HHHH", "Arial", 120);
    label->setColor({0, 255, 0});
    auto image = drawn(label);
    int green = 0, other = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            Color4B c = image.at(x, y);
            // Dim edge pixels fall in neither count. Untinted white text would have high red and
            // land in the second one, which must stay at zero.
            if (c.g > 200 && c.r < 30) ++green;
            if (c.r > 60) ++other;
        }
    EXPECT_GT(green, 50);
    EXPECT_EQ(other, 0);
}

}  // namespace
