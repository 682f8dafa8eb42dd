/*
 * Checks bitmap font labels against a tiny font that the fixture writes itself, so that sizes and
 * pixel positions can be worked out by hand. One test measures and renders laid-out glyphs; the
 * other names a font that does not exist and expects readable text all the same. The font cache is
 * shared between tests and is emptied before and after each one.
 */
#include "engine/render/bitmap_label.h"

#include "engine/render/support/render_fixture.h"

namespace {
using namespace engine;
using testing_support::kBlack;
using testing_support::kWhite;
using testing_support::near;

class BitmapLabelTest : public testing_support::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        BitmapFont::purgeCache();
        // Glyph "A" a white 20 by 30 block, "B" a 10 by 30 one; line height 40.
        writePng("font/num.png", 64, 64, [](int x, int y) { return x < 40 && y < 30 ? kWhite : Color4B{0, 0, 0, 0}; });
        // The numbers tests rely on: "A" advances 24, "B" advances 14 and is drawn 2 to the right
        // of its pen position, and the pair "AB" is pulled together by 4.
        writeFile("font/num.fnt",
                  "info face=\"Num\" size=32\r\n"
                  "common lineHeight=40 base=32 scaleW=64 scaleH=64 pages=1\n"
                  "page id=0 file=\"num.png\"\n"
                  "chars count=2\n"
                  "char id=65 x=0 y=0 width=20 height=30 xoffset=0 yoffset=5 xadvance=24 page=0\n"
                  "char id=66 x=20 y=0 width=10 height=30 xoffset=2 yoffset=5 xadvance=14 page=0\n"
                  "kerning first=65 second=66 amount=-4\n");
    }
    void TearDown() override {
        BitmapFont::purgeCache();
        RenderTest::TearDown();
    }
};

TEST_F(BitmapLabelTest, GlyphsAreLaidOutByAdvanceAndKerning) {
    auto label = BitmapLabel::create("AB", "font/num.fnt");
    EXPECT_TRUE(label->hasBitmapFont());
    // The width is the sum of the advances plus the kerning, 34 here, not the extent of the drawn
    // pixels. The height is one line.
    EXPECT_EQ(label->getContentSize(), (Size{24 - 4 + 14, 40}));
    auto two = BitmapLabel::create("A\nA", "font/num.fnt");
    EXPECT_EQ(two->getContentSize(), (Size{24, 80}));

    auto root = Node::create();
    label->setAnchorPoint({0, 0});
    // At scale 10 one font unit covers ten screen units, so samples can fall well inside a glyph
    // or a gap. "B" starts at 24 - 4 + 2 = 22 and so covers 220 to 320 from the label's left edge.
    label->setScale(10);
    label->setPosition(200, 200);
    root->addChild(label);
    auto image = render(*root);
    // "A" spans x 0..20 and y 5..35 from the top of the 40-unit line.
    EXPECT_TRUE(near(at(image, {200 + 100, 200 + 200}), kWhite));
    EXPECT_TRUE(near(at(image, {200 + 100, 200 + 380}), kBlack));  // above it
    EXPECT_TRUE(near(at(image, {200 + 100, 200 + 20}), kBlack));   // below it
    EXPECT_TRUE(near(at(image, {200 + 210, 200 + 200}), kBlack));  // the gap before "B", which starts at 22
    EXPECT_TRUE(near(at(image, {200 + 280, 200 + 200}), kWhite));
}

TEST_F(BitmapLabelTest, MissingFontFallsBackToTrueTypeText) {
    auto label = BitmapLabel::create("loadZip", "image/font/UIFont.fnt");
    // A second label with the same missing font must not log the failure again.
    BitmapLabel::create("again", "image/font/UIFont.fnt");
    EXPECT_FALSE(label->hasBitmapFont());
    EXPECT_EQ(countLogged("image/font/UIFont.fnt"), 1);
    EXPECT_GT(label->getContentSize().width, 50);
    auto root = Node::create();
    label->setPosition(1000, 800);
    root->addChild(label);
    EXPECT_GT(inkIn(render(*root), {800, 700, 400, 200}), 50);
    // The fallback text must also accept an empty string.
    label->setString("");
    EXPECT_EQ(label->getString(), "");
}

}  // namespace
