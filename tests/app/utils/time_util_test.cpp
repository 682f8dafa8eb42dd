/*
 * Checks the countdown, duration and date texts of time_util against a test clock with a known
 * start and UTC offset. SetUp installs that clock in the engine, and TearDown takes out both the
 * clock and the text lookup, because they are shared settings that would otherwise carry over into
 * the next test. With no lookup installed the key itself is returned, which is why many expected
 * texts are keys such as COMMON_DAY_STR.
 */
#include "app/utils/time_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/clock.h"

namespace {

// Lies 28,800 seconds after the next constant: the 18:06:40 that the fixture has as local time,
// here taken as UTC.
constexpr std::int64_t kUtc20160824_180640 = 1472062000;
constexpr std::int64_t kUtc20160824_100640 = 1472033200;

// A test clock at 2016-08-24 10:06:40 UTC, local time eight hours ahead (18:06:40).
class TimeUtilTest : public ::testing::Test {
protected:
    void SetUp() override { engine::setClock(&clock); }
    // The clock is a member and goes away with the fixture, so the engine has to drop its pointer
    // first.
    void TearDown() override {
        engine::setClock(nullptr);
        time_util::setTextLookup({});
    }
    // The start is in milliseconds, hence the factor 1000, while the offset is in seconds.
    engine::TestClock clock{kUtc20160824_100640 * 1000, 8 * 3600};
};

struct TextCase {
    std::int64_t seconds;
    const char* text;
};

}  // namespace

TEST_F(TimeUtilTest, ClocksTruncateTheWallClock) {
    clock.setMillis(1767225600999);
    EXPECT_EQ(time_util::getTime(), 1767225600999);
    EXPECT_EQ(time_util::getUnixTime(), 1767225600);
    // One millisecond takes 1767225600999 to 1767225601000, the first reading that belongs to the
    // next second.
    clock.advanceMillis(1);
    EXPECT_EQ(time_util::getUnixTime(), 1767225601);
}

TEST_F(TimeUtilTest, Countdown) {
    // Negative counts show as zero. Exactly one day still reads 24:00:00; the day text takes over
    // from 86,401 seconds.
    const std::vector<TextCase> cases = {
        {-5, "00:00:00"},    {0, "00:00:00"},     {1, "00:00:01"},           {59, "00:00:59"},
        {61, "00:01:01"},    {3599, "00:59:59"},  {3600, "01:00:00"},        {36000, "10:00:00"},
        {86399, "23:59:59"}, {86400, "24:00:00"}, {86401, "COMMON_DAY_STR"}, {10 * 86400, "COMMON_DAY_STR"},
    };
    for (const auto& c : cases) EXPECT_EQ(time_util::getTimeString(c.seconds), c.text) << c.seconds;
}

TEST_F(TimeUtilTest, CountdownMeasuredEarlierIsBroughtToNow) {
    // The second argument is the moment the count was taken, and the time passed since then is
    // subtracted: 70 taken 10 seconds ago leaves 60. A moment one second ahead adds one instead,
    // which lifts 86,400 over the one-day limit.
    std::int64_t now = time_util::getUnixTime();
    EXPECT_EQ(time_util::getTimeString(70, now - 10), "00:01:00");
    EXPECT_EQ(time_util::getTimeString(70, now), "00:01:10");
    EXPECT_EQ(time_util::getTimeString(70, now - 70), "00:00:00");
    EXPECT_EQ(time_util::getTimeString(86400, now + 1), "COMMON_DAY_STR");
}

TEST_F(TimeUtilTest, DayTextComesThroughTheInstalledLookup) {
    std::vector<std::string> asked;
    time_util::setTextLookup([&](std::string_view key) {
        asked.emplace_back(key);
        return "<" + std::string(key) + ">";
    });
    EXPECT_EQ(time_util::getTimeString(90000), "<COMMON_DAY_STR>");
    EXPECT_EQ(time_util::getTimeString(90), "00:01:30");
    // Just one key: the 90-second countdown has no day text and asks the lookup for nothing.
    EXPECT_EQ(asked, std::vector<std::string>{"COMMON_DAY_STR"});

    time_util::setTextLookup({});
    EXPECT_EQ(time_util::getTimeString(90000), "COMMON_DAY_STR");
}

TEST_F(TimeUtilTest, ShortCountdown) {
    // The hours appear only from 3,600 seconds on; below that the text is minutes and seconds, so
    // 75 gives 01:15.
    const std::vector<TextCase> cases = {
        {-5, "00:00"},
        {0, "00:00"},
        {59, "00:59"},
        {75, "01:15"},
        {3599, "59:59"},
        {3600, "01:00:00"},
        {86401, "COMMON_DAY_STR"},
    };
    for (const auto& c : cases) EXPECT_EQ(time_util::getShortTimeString(c.seconds), c.text) << c.seconds;
}

TEST_F(TimeUtilTest, SplitsDurationIntoSecondsMinutesHours) {
    struct Case {
        std::int64_t second, s, m, h;
    };
    // Hours are not folded into days: 90,000 seconds gives 25 hours. 3,725 is 3,600 + 2 * 60 + 5.
    const std::vector<Case> cases = {
        {0, 0, 0, 0}, {59, 59, 0, 0}, {3725, 5, 2, 1}, {90000, 0, 0, 25}, {86399, 59, 59, 23}};
    for (const auto& c : cases) {
        auto [s, m, h] = time_util::getTimeParams(c.second);
        EXPECT_EQ(s, c.s) << c.second;
        EXPECT_EQ(m, c.m) << c.second;
        EXPECT_EQ(h, c.h) << c.second;
    }
}

TEST_F(TimeUtilTest, LongDurationText) {
    // 90,061 is 86,400 + 3,600 + 60 + 1, one of each unit. The day key itself ends in 1, so
    // "day11" is the end of that key followed by the one hour.
    EXPECT_EQ(time_util::getDateString(90061),
              "1specialactivity_day11specialactivity_hour1specialactivity_minute1specialactivity_second");
    EXPECT_EQ(time_util::getDateString(2 * 86400 + 10 * 3600 + 5),
              "2specialactivity_day110specialactivity_hour0specialactivity_minute5specialactivity_second");
    // Only the day text gets a visible letter, the others a blank, which leaves the numbers easy
    // to read and shows that units of zero are written too.
    time_util::setTextLookup([](std::string_view key) { return key == "specialactivity_day1" ? "d " : " "; });
    EXPECT_EQ(time_util::getDateString(59), "0d 0 0 59 ");
}

TEST_F(TimeUtilTest, TimeAgoByTheServerClock) {
    // One day after the constant, so the row with 86,400 seconds lands exactly on 18:06:40 UTC,
    // the first age that is shown as a date.
    const std::int64_t serverNow = kUtc20160824_180640 + 86400;
    const std::vector<TextCase> agoCases = {
        {-30, "TIME_A_MOMNET_AGO_STR"},  // a moment in the future
        {0, "TIME_A_MOMNET_AGO_STR"},
        {59, "TIME_A_MOMNET_AGO_STR"},
        {60, "TIME_SOME_MINUTE_AGO_STR"},
        {3599, "TIME_SOME_MINUTE_AGO_STR"},
        {3600, "TIME_SOME_HOUR_AGO_STR"},
        {86399, "TIME_SOME_HOUR_AGO_STR"},
        {86400, "8-24 18:6"},  // UTC fields, not the local ones, no leading zeros
    };
    for (const auto& c : agoCases)
        EXPECT_EQ(time_util::getTimeGoStr(serverNow - c.seconds, serverNow), c.text) << c.seconds;
}

TEST_F(TimeUtilTest, LocalDateTexts) {
    EXPECT_EQ(time_util::getTimeDateAndTimeString(kUtc20160824_100640), "08-24 18:06");
    EXPECT_EQ(time_util::getSystemTime(), "18:06:40");
    EXPECT_EQ(time_util::getSecondString(kUtc20160824_100640), "2016/8/24 18:6:40");

    // West of UTC the local day can still be the previous year.
    clock.setUtcOffset(-5 * 3600);
    // 03:04:05 UTC less five hours is 22:04:05 on the day before. getSecondString pads nothing,
    // hence 22:4:5, while getTimeDateAndTimeString pads to two digits.
    const std::int64_t utc20260101_030405 = 1767236645;
    EXPECT_EQ(time_util::getSecondString(utc20260101_030405), "2025/12/31 22:4:5");
    EXPECT_EQ(time_util::getTimeDateAndTimeString(utc20260101_030405), "12-31 22:04");
}

TEST_F(TimeUtilTest, TokenValidForMoreThanADay) {
    clock.setMillis(1767225600500);  // the half second is dropped before the day is added
    // The expiry is in milliseconds and must lie beyond now plus one day: exactly a day ahead is
    // not enough, one millisecond more is.
    const std::int64_t dayAhead = (1767225600 + 86400) * 1000LL;
    EXPECT_FALSE(time_util::isExpiresLarge(dayAhead));
    EXPECT_TRUE(time_util::isExpiresLarge(dayAhead + 1));
    EXPECT_FALSE(time_util::isExpiresLarge(0));
}
