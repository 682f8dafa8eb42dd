/*
 * Types into an InputText through its inner edit box and checks the text, the placeholder and the
 * logged events. Typing needs the box attached to the IME, and a record that lacks a size or
 * picture yields an object without a box.
 */
#include "app/base_ui/InputText.h"

#include "engine/ui/text.h"
#include "support/kit_fixture.h"

namespace {

using base_ui::InputText;

class InputTextTest : public testing_support::KitTest {
protected:
    void SetUp() override {
        // The base set-up comes first, then the search paths are replaced; the generated assets
        // are looked up before the others.
        KitTest::SetUp();
        engine::FileUtils::instance().setSearchPaths({LUMATIDE_TEST_GENERATED_ASSET_DIR, LUMATIDE_TEST_ASSET_DIR});
    }
};

TEST_F(InputTextTest, TypedTextStaysOnOneLineWithinTheMaximumLength) {
    base_ui::InputTextParams p;
    p.size = engine::Size{420, 72};
    p.image = "ui/base_ui/input_bg.png";
    p.maxLength = 8;
    p.fontSize = 30;
    p.placeHolder = "Your name";
    auto input = InputText::create(p);
    scene->addChild(input);
    auto* box = input->box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(input->getAnchorPoint(), engine::Vec2(0, 0));
    EXPECT_EQ(box->getReturnType(), engine::ui::ReturnKeyType::Done);
    EXPECT_EQ(box->displayedText(), "Your name");

    box->attachWithIME();
    box->insertText("hello");
    box->insertText("\n");  // the return key ends the editing
    // Editing has ended, so this letter is dropped.
    box->insertText("x");
    EXPECT_EQ(input->getText(), "hello");
    EXPECT_TRUE(logged("InputText: return"));
    box->attachWithIME();
    // 5 + 6 characters exceed the maximum of 8, so three are cut: "hello wo".
    box->insertText(" world");
    box->detachWithIME();
    EXPECT_EQ(input->getText(), "hello wo");
    EXPECT_TRUE(logged("InputText: changed"));
    input->setText("");
    EXPECT_EQ(box->displayedText(), "Your name");
    input->setText("Ada");
    EXPECT_EQ(input->getText(), "Ada");
}

TEST_F(InputTextTest, ARecordWithoutSizeOrPictureMakesNoBox) {
    base_ui::InputTextParams p;
    p.image = "ui/base_ui/input_bg.png";
    auto input = InputText::create(p);
    EXPECT_EQ(input->box(), nullptr);
    // Without a box there is nowhere to keep the text, so it reads back empty.
    input->setText("ignored");
    EXPECT_EQ(input->getText(), "");
    EXPECT_TRUE(logged("InputText: the parameters need size and image"));
}

}  // namespace
