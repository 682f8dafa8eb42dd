/*
 * Drives single start-up steps of MyApp against a settable clock, a writable folder and the shared
 * engine objects, and reads the result back from the saved user data, the file search order, the
 * run's config and the log threshold. The daily check compares the saved time of the last counted
 * start with the present one. loadcfg() writes into the current Global, so the tests that call it
 * begin a run first.
 */
#include "app/MyApp.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "app/define/userdata_define.h"
#include "app/utils/userdata_util.h"
#include "engine/base/log.h"
#include "support/app_fixture.h"

namespace {

// Seconds since the epoch of a UTC civil time.
std::int64_t epoch(int y, int m, int d, int hh, int mm, int ss = 0) {
    // January and February count as the last months of the year before, which puts the leap day at
    // the very end of a year.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Day within a year that starts on 1 March, from zero: 10 March gives (153 * 0 + 2) / 5 + 10 -
    // 1 = 9.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // 719468 is the number of days from 1 March of year 0 to 1 January 1970, so that date comes
    // out as day 0.
    const std::int64_t days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    return days * 86400 + hh * 3600 + mm * 60 + ss;
}

class MyAppTest : public testing_support::AppTest {
protected:
    AppConfig config = testConfig();
};

struct DailyCase {
    const char* name;
    std::int64_t saved;  // 0: never
    std::int64_t start;
    bool firstOfDay;
};

TEST_F(MyAppTest, TheDailyFlagIsTrueExactlyWhenTheGameDayStartingAtFiveChanged) {
    const DailyCase cases[] = {
        {"fresh installation", 0, epoch(2026, 3, 10, 12, 0), true},
        {"03:00 then 04:59 the same day", epoch(2026, 3, 10, 3, 0), epoch(2026, 3, 10, 4, 59), false},
        {"03:00 then 05:01 the same day", epoch(2026, 3, 10, 3, 0), epoch(2026, 3, 10, 5, 1), true},
        {"exactly 05:00 opens the day", epoch(2026, 3, 10, 4, 59, 59), epoch(2026, 3, 10, 5, 0), true},
        {"06:00 then 07:00 the same day", epoch(2026, 3, 10, 6, 0), epoch(2026, 3, 10, 7, 0), false},
        {"23:00 on 31 January then 04:00 on 1 February", epoch(2026, 1, 31, 23, 0), epoch(2026, 2, 1, 4, 0), false},
        {"06:00 then 05:00 the next day", epoch(2026, 3, 10, 6, 0), epoch(2026, 3, 11, 5, 0), true},
        {"04:00 then 04:30 the next day", epoch(2026, 3, 10, 4, 0), epoch(2026, 3, 11, 4, 30), true},
        {"a month later on the same day number", epoch(2026, 3, 10, 6, 0), epoch(2026, 4, 10, 6, 0), true},
        {"31 December then 1 January before five", epoch(2025, 12, 31, 22, 0), epoch(2026, 1, 1, 3, 0), false},
    };
    for (const DailyCase& c : cases) {
        // Each case gets a settings file of its own, so a time saved by one case can't reach the
        // next.
        engine::UserDefault::instance().setFilePath((writable / (std::string(c.name) + ".json")).string());
        if (c.saved != 0) userdata_util::save_int(setting_key::lastInTime, static_cast<int>(c.saved));
        clock.setMillis(c.start * 1000);
        MyApp(config).checkDailyFirstIn();
        EXPECT_EQ(userdata_util::get_bool(setting_key::DailyFirstIn), c.firstOfDay) << c.name;
        // The saved time moves on just when a new game day opens; a second start on the same day
        // keeps the old value.
        EXPECT_EQ(userdata_util::get_int(setting_key::lastInTime), c.firstOfDay ? c.start : c.saved) << c.name;
    }
}

TEST_F(MyAppTest, TheDailyFlagUsesLocalDates) {
    clock.setUtcOffset(8 * 3600);
    // 23:00 local on 9 March, then 02:00 local on 10 March: the same game day.
    userdata_util::save_int(setting_key::lastInTime, static_cast<int>(epoch(2026, 3, 9, 15, 0)));
    clock.setMillis(epoch(2026, 3, 9, 18, 0) * 1000);
    MyApp(config).checkDailyFirstIn();
    EXPECT_FALSE(userdata_util::get_bool(setting_key::DailyFirstIn));
    // 05:30 local on 10 March opens the next one, and a later start that day does not.
    clock.setMillis(epoch(2026, 3, 9, 21, 30) * 1000);
    // In UTC, 21:30 on 9 March would still be the same game day as 15:00, so this flag turns true
    // because of the offset.
    MyApp(config).checkDailyFirstIn();
    EXPECT_TRUE(userdata_util::get_bool(setting_key::DailyFirstIn));
    // 01:00 UTC is 09:00 local on 10 March.
    clock.setMillis(epoch(2026, 3, 10, 1, 0) * 1000);
    MyApp(config).checkDailyFirstIn();
    EXPECT_FALSE(userdata_util::get_bool(setting_key::DailyFirstIn));
    EXPECT_EQ(userdata_util::get_int(setting_key::lastInTime), epoch(2026, 3, 9, 21, 30));
}

TEST_F(MyAppTest, PatchFolderFilesHideThePackagesFiles) {
    auto root = writable / "package";
    auto write = [](const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    };
    write(root / "res/data/table.json", "package");
    write(root / "res/data/only_in_package.json", "package");
    // The same relative name exists in both trees, so the text read back tells which folder won.
    write(writable / "deploy/patches/res/data/table.json", "patch");
    auto& files = engine::FileUtils::instance();
    files.setDefaultResourceRootPath(root.string());
    // This entry must survive: addSearchPaths() puts its six in front and leaves it last.
    files.setSearchPaths({""});

    MyApp(config).addSearchPaths();

    const std::string patches = writablePath() + MyApp::packageName;
    EXPECT_EQ(files.getSearchPaths(), (std::vector<std::string>{patches + "res/", patches + "src/",
                                                                patches + "src/app/", "res/", "src/", "src/app/", ""}));
    EXPECT_EQ(files.getStringFromFile("data/table.json"), "patch");
    EXPECT_EQ(files.getStringFromFile("data/only_in_package.json"), "package");
}

TEST_F(MyAppTest, LoadcfgEvaluatesThePlatformsTableIntoTheRun) {
    AppConfig android = testConfig("android");
    engine::Device::instance().setPlatformName("android");
    Global::beginRun();
    MyApp(android).loadcfg();
    EXPECT_EQ(global().config.getInt("DEBUG"), 2);
    EXPECT_TRUE(global().config.getBool("NEED_UPDATE"));
    EXPECT_EQ(director().screen().designSize, engine::Size(2048, 1536));
    EXPECT_TRUE(director().isDisplayStats());  // hidden again before the entry scene
}

TEST_F(MyAppTest, TheLogThresholdIsTheConfiguredLevelInfoUnlessItNamesOne) {
    // The threshold is shared by the whole process, so it is put back at the end.
    const engine::LogLevel before = engine::logThreshold();
    Global::beginRun();
    MyApp(config).loadcfg();
    EXPECT_EQ(engine::logThreshold(), engine::LogLevel::Info);
    // The order matters: after "debug" the threshold is Debug, so "loud" giving Info shows that an
    // unknown name resets it, not that it was left alone.
    for (const auto& [value, expected] :
         {std::pair{"debug", engine::LogLevel::Debug}, std::pair{"loud", engine::LogLevel::Info}}) {
        AppConfig chosen = config;
        chosen.applyOverride(std::string("deployment.log_level=") + value);
        MyApp(chosen).loadcfg();
        EXPECT_EQ(engine::logThreshold(), expected) << value;
    }
    EXPECT_TRUE(logged("the configured log_level \"loud\" is not a level"));
    engine::setLogThreshold(before);
}

}  // namespace
