/*
 * Checks a holder for a single window: open returns the kept window or lets the maker build one
 * into the given layer, and close destroys and forgets it. The made counter tells a window that
 * was built from one that was reused.
 */
#include "app/world/base/KeptWnd.h"

#include <memory>

#include "app/define/layer_define.h"
#include "app/world/support/windows_fixture.h"

namespace {

using testing_support::TestWnd;

class KeptWndTest : public testing_support::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        runLobby();  // every layer but the loading layer
    }
    // A maker that counts the windows it builds.
    auto maker() {
        return [this] {
            ++made;
            return engine::Node::create<TestWnd>();
        };
    }

    KeptWnd<TestWnd> kept;
    int made = 0;
};

TEST_F(KeptWndTest, OpenBuildsTheWindowOnceIntoTheLayerAndCloseDestroysAndForgetsIt) {
    auto first = kept.open(WND_LAYER, "test window", maker());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getParent(), layer(WND_LAYER).get());
    EXPECT_EQ(kept.open(WND_LAYER, "test window", maker()), first);  // the kept one: nothing is built
    EXPECT_EQ(made, 1);

    kept.close();
    EXPECT_FALSE(kept.exists());
    EXPECT_EQ(first->getParent(), nullptr);
    kept.close();  // nothing kept: nothing happens

    auto second = kept.open(WND_LAYER, "test window", maker());
    // first is still held here, so the new window cannot have been given the same address.
    EXPECT_NE(second, first);
    EXPECT_EQ(made, 2);
}

TEST_F(KeptWndTest, WithoutTheLayerNothingIsBuiltAndTheLineNamesTheWindow) {
    EXPECT_EQ(kept.open(LOADING_LAYER, "test window", maker()), nullptr);
    // A missing layer must be noticed before the maker runs, or a window without a parent would be
    // built.
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(kept.exists());
    EXPECT_TRUE(logged("test window: the current scene has no layer " + std::to_string(LOADING_LAYER)));
}

TEST_F(KeptWndTest, AWindowGoneWithItsLayerIsBuiltAgain) {
    auto first = kept.open(WND_LAYER, "test window", maker());
    first->removeFromParent();
    // Drops the test's own reference as well, so that kept must notice the loss by itself, without
    // close having been called.
    first.reset();
    EXPECT_FALSE(kept.exists());
    EXPECT_TRUE(kept.open(WND_LAYER, "test window", maker()));
    EXPECT_EQ(made, 2);
}

}  // namespace
