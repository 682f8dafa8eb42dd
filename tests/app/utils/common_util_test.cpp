/*
 * Requests three sounds through the app's helper and reads the engine's recorder to see which of
 * them got through and with what loop flag.
 */
#include "app/utils/common_util.h"

#include "engine/audio/audio_engine.h"
#include "support/app_fixture.h"

namespace {

class CommonUtilTest : public testing_support::AppTest {};

TEST_F(CommonUtilTest, TheSoundGatePlaysUnlessThePlayFlagIsFalse) {
    common_util::appPlaySound("res/music/click.mp3", false);
    common_util::appPlaySound("res/music/reel_falldown.mp3", true, true);
    common_util::appPlaySound("res/music/level_up.ogg", false, false);
    auto* recorder = engine::AudioEngine::instance().recorder();
    ASSERT_NE(recorder, nullptr);
    // The third request is the one that leaves no entry, and the first shows that omitting the
    // play flag means play. Asserting the size stops the test before the indexing below could run
    // past the end.
    ASSERT_EQ(recorder->calls().size(), 2u);
    EXPECT_EQ(recorder->calls()[0].path, "res/music/click.mp3");
    EXPECT_FALSE(recorder->calls()[0].loop);
    EXPECT_EQ(recorder->calls()[1].path, "res/music/reel_falldown.mp3");
    EXPECT_TRUE(recorder->calls()[1].loop);
}

}  // namespace
