/*
 * Checks the text that the quickLog calls send to the log, with the clock pinned wherever the date
 * is compared. The fixture supplies the clock, the captured messages and the captured errors, and
 * shownLines cuts the messages into lines so that a whole entry can be compared. The clock has to
 * be set before printing, because the date goes into the entry's second line.
 */
#include "app/utils/quickLog.h"

#include <sstream>

#include "support/app_fixture.h"

namespace {

class QuickLogTest : public testing_support::AppTest {
protected:
    // Every logged message split into its lines, as the console shows them.
    std::vector<std::string> shownLines() const {
        std::vector<std::string> lines;
        for (auto& message : logLines) {
            std::stringstream in(message);
            std::string line;
            while (std::getline(in, line)) lines.push_back(line);
            // getline yields no last empty line for text that ends in a newline, so it is added
            // here: "a\n" gives "a" and "". This is the empty fifth line that the entry tests
            // expect.
            if (!message.empty() && message.back() == '\n') lines.push_back("");
        }
        return lines;
    }
};

TEST_F(QuickLogTest, AnEntryIsFiveLinesWithTheDateAndThePosition) {
    clock.setMillis(1767433200000);  // Sat 2026-01-03 09:40:00 UTC
    quickLog::print(quickLog::SourcePosition{"lobby.cpp", 12}, "a", 1);
    EXPECT_EQ(shownLines(),
              (std::vector<std::string>{"@@--------------------", "Sat Jan  3 09:40:00 2026:lobby.cpp:12->:", "a,1",
                                        "@@--------------------", ""}));
}

TEST_F(QuickLogTest, WithoutAPositionThePositionTextIsEmpty) {
    clock.setMillis(1767433200000);
    quickLog::print("spin", true, 2.5);
    auto lines = shownLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "Sat Jan  3 09:40:00 2026:->:");
    EXPECT_EQ(lines[2], "spin,true,2.5");
}

TEST_F(QuickLogTest, HereNamesTheCallingLine) {
    // The print has to stay on the line directly below this one, or the + 1 no longer matches.
    const int line = __LINE__ + 1;
    quickLog::print(quickLog::here(), "x");
    EXPECT_TRUE(logged("quickLog_test.cpp:" + std::to_string(line) + "->:"));
}

TEST_F(QuickLogTest, DumpShowsTheSecondArgumentOnSeveralLines) {
    quickLog::dump(quickLog::SourcePosition{"role.cpp", 3}, "role", nlohmann::json{{"lv", 1}, {"themeids", {1001}}});
    auto lines = shownLines();
    EXPECT_EQ(lines.front(), "@@--------------------");
    EXPECT_NE(lines[1].find(":role.cpp:3->"), std::string::npos);
    EXPECT_TRUE(logged("\"lv\": 1"));
    // The quotes matter: a bare role would also be found in role.cpp on the position line.
    EXPECT_FALSE(logged("\"role\""));
    EXPECT_GT(lines.size(), 6u);
}

TEST_F(QuickLogTest, TheSwitchSilencesAllButErrors) {
    USERDATA_KEY_BOOL_NEED_PRINT = false;
    quickLog::print("hidden");
    quickLog::dump("label", 1);
    quickLog::format("%d", 1);
    quickLog::printf("%s", "hidden");
    EXPECT_TRUE(logLines.empty());
    quickLog::throwError("reported anyway");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "reported anyway");
}

TEST_F(QuickLogTest, FormatLogsThePrintfText) {
    quickLog::format("%s has %d coins", "player", 250);
    EXPECT_EQ(logLines, (std::vector<std::string>{"player has 250 coins"}));
}

}  // namespace
