/*
 * Checks the Java utility calls against a recording bridge: the parsing of the font list and the
 * choice of the biggest font, the permission callback, and the fallback values when a call fails.
 * Results are queued before the calls that use them.
 */
#include "app/bridge/MorvelUtils.h"

#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "support/recording_bridge.h"

namespace {

using bridge::android_bridge::MorvelUtils;

class MorvelUtilsTest : public testing_support::EngineTest {
protected:
    testing_support::InstalledBridge bridge;
};

TEST_F(MorvelUtilsTest, TheFontAnswerKeepsOnlyNameAndSizePairsAndTheBiggestWins) {
    // "###" separates fonts and "@@@" a name from its size. "Broken" has no size and is dropped,
    // leaving A with 12 and B with 30.
    bridge->results = {{true, "", std::string("A@@@12###B@@@30###Broken")}};
    const auto fonts = MorvelUtils::get_system_fonts();
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0].name, "A");
    EXPECT_EQ(fonts[1].size, "30");
    EXPECT_EQ(bridge->calls[0].signature, "()Ljava/lang/String;");
    EXPECT_EQ(MorvelUtils::biggestFont(fonts), "B");

    EXPECT_EQ(MorvelUtils::biggestFont(MorvelUtils::parseSystemFonts("X@@@20###Y@@@20")), "X");  // the first of equals
    EXPECT_EQ(MorvelUtils::biggestFont(MorvelUtils::parseSystemFonts("")), "");
    // The first entry splits into three parts and the second into one, so neither is a pair.
    EXPECT_TRUE(MorvelUtils::parseSystemFonts("a@@@1@@@2###b").empty());

    // A failed call yields no fonts, and so an empty name.
    bridge->results = {{false, "-2", std::nullopt}};
    EXPECT_EQ(MorvelUtils::get_biggest_font(), "");
    EXPECT_TRUE(logged("call com/morvel/lib/MorvelUtils get_system_fonts error:-2"));
}

TEST_F(MorvelUtilsTest, ThePermissionRequestAnswersThroughItsCallbackAndTheFreeSpaceFailsToZero) {
    std::string answer;
    EXPECT_TRUE(MorvelUtils::request_all_permission([&](const std::string& a) { answer = a; }));
    EXPECT_EQ(bridge->calls[0].method, "request_all_permission");
    EXPECT_EQ(bridge->calls[0].argList(), std::vector<std::string>{"callback"});
    EXPECT_EQ(bridge->calls[0].signature, "(I)V");
    bridge->answer("1");
    EXPECT_EQ(answer, "1");

    // The first read takes 2048, the second the failure, which becomes 0.
    bridge->results = {{true, "", 2048}, {false, "-1", std::nullopt}};
    EXPECT_EQ(MorvelUtils::get_free_space("/sdcard"), 2048);
    EXPECT_EQ(bridge->calls.back().signature, "(Ljava/lang/String;)I");
    EXPECT_EQ(MorvelUtils::get_free_space("/sdcard"), 0);
}

}  // namespace
