/*
 * Checks how the application's settings are merged, looked up and protected from bad input. Most
 * tests write small JSON files, name them in a ConfigSources, load an AppConfig and read the
 * merged ConfigTable for one platform. The layers go from the installed file through the user file
 * to the command-line overrides, a later one winning key by key. Refused values show up in the log
 * lines that the engine fixture collects, so tests that load more than once clear those lines
 * between loads.
 */
#include "app/AppConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

namespace {

class AppConfigTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The folder carries the running test's name, so tests do not share files. It is emptied
        // first because files left by an earlier run would otherwise still be there, and
        // absent.json has to be absent.
        folder = std::filesystem::path(LUMATIDE_TEST_BINARY_DIR) / "test-config" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    std::string write(const std::string& name, const std::string& text) {
        auto path = folder / name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test loads it.
        std::ofstream(path) << text;
        return path.string();
    }
    std::filesystem::path folder;
};

// The host passes through three layers: "installed.host", then "user.host", then "flag.host". The
// version address stops at the user's value because no override names it, and DEBUG keeps the
// installed 1 because neither upper layer mentions it.
TEST_F(AppConfigTest, UserFileThenCommandLineOverlayTheInstalledFile) {
    ConfigSources sources;
    sources.installedFile = write("installed.json", R"({
        "config": {"DEBUG": 1, "DEBUG_FPS": true},
        "config_common": {"CONFIG_VERSION_URL": "http://installed/slots/versions/"},
        "deployment": {"platform": "linux", "game_host": "installed.host"}})");
    sources.userFile = write("user.json", R"({
        "config_common": {"CONFIG_VERSION_URL": "http://user/slots/versions/"},
        "deployment": {"game_host": "user.host"}})");
    sources.overrides = {"deployment.game_host=flag.host", "config.DEBUG_FPS=false"};

    AppConfig config = AppConfig::load(sources);
    ConfigTable table = config.tableFor(config.platform());
    EXPECT_EQ(table.getString("game_host"), "flag.host");
    EXPECT_EQ(table.getString("CONFIG_VERSION_URL"), "http://user/slots/versions/");
    EXPECT_EQ(table.getInt("DEBUG"), 1);
    // The fallback is true so that a lost key would fail here; false can come only from the
    // override, which also has to be read as a boolean and not as the text "false".
    EXPECT_FALSE(table.getBool("DEBUG_FPS", true));
}

TEST_F(AppConfigTest, ABrokenOrMissingUserFileIsSkippedWithALogLine) {
    ConfigSources sources;
    sources.installedFile = write("installed.json", R"({"deployment": {"game_host": "installed.host"}})");
    sources.userFile = write("user.json", "{ not json");
    AppConfig config = AppConfig::load(sources);
    EXPECT_EQ(config.tableFor("linux").getString("game_host"), "installed.host");
    EXPECT_TRUE(logged("not a JSON object"));

    sources.userFile = (folder / "absent.json").string();
    // Cleared so that the next check sees only the second load's lines. An unreadable user file is
    // worth a log line, a nonexistent one is not.
    logLines.clear();
    AppConfig::load(sources);
    EXPECT_FALSE(logged("absent.json"));  // having no file of one's own is normal
}

// A bad value above the installed file is named in one log line (file, key, what was expected) and the
// value below it stays.
TEST_F(AppConfigTest, ABadUserValueIsNamedOnceAndTheValueBelowStays) {
    const std::string installed = write("installed.json", R"({
        "config": {"DEBUG": 1, "CONSTSCALEBGWIDTH": 0.96},
        "config_common": {"NEED_UPDATE": true},
        "config_android": {"DEBUG": 2},
        "deployment": {"platform": "linux", "auth_port": 18443, "game_host": "installed.host"}})");
    // One bad or borderline input and the log text it should produce. A case uses the user file,
    // the overrides, or both, on top of the same installed file.
    struct Case {
        const char* name;
        const char* userText;  // nullptr: no user file
        std::vector<std::string> overrides;
        const char* logPart;  // the one line, or nullptr for none
    };
    // The first seven cases must each give one line. The last two are legal and must give none:
    // the whole number 1 is accepted where the installed value is the fraction 0.96, and
    // NEED_UPDATE may stand in config_android because the installed file knows it from
    // config_common.
    const Case cases[] = {
        {"wrong type",
         R"({"deployment": {"auth_port": "abc"}})",
         {},
         "expected an integer, got \"abc\"; keeping 18443"},
        {"wrong type on the command line", nullptr, {"deployment.auth_port=abc"}, "in the command line skipped"},
        {"unknown key", R"({"deployment": {"auth_prot": 1}})", {}, "installed file has no such key"},
        {"unknown section", R"({"deploy": {"auth_port": 1}})", {}, "deploy.auth_port"},
        {"unknown platform", R"({"deployment": {"platform": "andriod"}})", {}, "expected one of linux"},
        {"empty file", " \n", {}, "is empty"},
        {"file that is not JSON", "{\"deployment\": ", {}, "not a JSON object"},
        {"a whole number for a fraction", R"({"config": {"CONSTSCALEBGWIDTH": 1}})", {}, nullptr},
        {"a common key in a platform section", R"({"config_android": {"NEED_UPDATE": false}})", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logLines.clear();
        ConfigSources sources;
        sources.installedFile = installed;
        // With a null text, sources.userFile stays unset, so the user.json written by the case
        // before is still on disk but is not loaded.
        if (c.userText) sources.userFile = write("user.json", c.userText);
        sources.overrides = c.overrides;
        AppConfig config = AppConfig::load(sources);
        ConfigTable linux = config.tableFor(config.platform());
        // The three values below hold in every case, whatever was refused. For the misspelled
        // platform this also shows that "andriod" was dropped and the installed "linux" stayed.
        EXPECT_EQ(config.platform(), "linux");
        EXPECT_EQ(linux.getInt("auth_port"), 18443);
        EXPECT_EQ(linux.getString("game_host"), "installed.host");
        EXPECT_FALSE(linux.has("auth_prot"));
        // Counts the matching lines instead of just looking for one, so a value reported twice
        // fails as well as one not reported.
        int named = 0;
        for (const auto& line : logLines) {
            if (!c.logPart || line.find(c.logPart) == std::string::npos) continue;
            ++named;
            // The file name is expected only when a user file was written; the command-line case
            // is identified by its own log text.
            if (c.userText) {
                EXPECT_NE(line.find("user.json"), std::string::npos) << line;  // names the file
            }
        }
        EXPECT_EQ(named, c.logPart ? 1 : 0);
    }
}

// The installed value's type decides how an override is read. 20002 would parse as a number, but
// desktop_face_id is text in the installed file and stays text; 18500 becomes an integer because
// game_port is one.
TEST_F(AppConfigTest, TheCommandLineKeepsTextValuesText) {
    ConfigSources sources;
    sources.installedFile = write("installed.json", R"({"deployment": {"desktop_face_id": "10001", "game_port": 1}})");
    sources.overrides = {"deployment.desktop_face_id=20002", "deployment.game_port=18500"};
    ConfigTable table = AppConfig::load(sources).tableFor("linux");
    EXPECT_EQ(table.getString("desktop_face_id"), "20002");
    EXPECT_EQ(table.getInt("game_port"), 18500);
}

// Both spellings are recognised: the flag followed by its value as a separate argument, and the
// flag joined to it by "=". The vector is edited in place, so seven arguments shrink to four in
// their old order, and the values come back in the order given.
TEST_F(AppConfigTest, CommandLineValuesAreTakenOutAndOtherFlagsStay) {
    std::vector<std::string> args = {
        "--headless-frames",           "10",           "--config-set", "deployment.platform=android",
        "--config-set=config.DEBUG=2", "--screenshot", "out.png"};
    auto values = AppConfig::takeCommandLineValues(args);
    EXPECT_EQ(values, (std::vector<std::string>{"deployment.platform=android", "config.DEBUG=2"}));
    EXPECT_EQ(args, (std::vector<std::string>{"--headless-frames", "10", "--screenshot", "out.png"}));
}

TEST_F(AppConfigTest, OverridesReadJsonValuesAndFallBackToText) {
    AppConfig config;
    EXPECT_TRUE(config.applyOverride("config.DEBUG=2"));
    EXPECT_TRUE(config.applyOverride("config.NEED_UPDATE=false"));
    EXPECT_TRUE(config.applyOverride("deployment.game_host=10.0.0.7"));
    EXPECT_TRUE(config.applyOverride("deployment.salt=a=b"));
    EXPECT_FALSE(config.applyOverride("no_section=1"));
    EXPECT_FALSE(config.applyOverride("deployment.missing_value"));
    ConfigTable table = config.tableFor("linux");
    EXPECT_EQ(table.getInt("DEBUG"), 2);
    EXPECT_FALSE(table.getBool("NEED_UPDATE", true));
    EXPECT_EQ(table.getString("game_host"), "10.0.0.7");
    EXPECT_EQ(table.getString("salt"), "a=b");
}

// A platform's table is the general section, the common section and that platform's own section
// laid together. DEBUG is 1 in the general section, and config_android raises it to 2 for Android
// alone; linux and mac have no section here and keep 1.
TEST_F(AppConfigTest, PlatformTablesFollowThePlatform) {
    AppConfig config(nlohmann::json::parse(R"({
        "config": {"DEBUG": 1, "CONFIG_SCREEN_WIDTH": 2048},
        "config_common": {"NEED_UPDATE": true, "CONFIG_NOTICE_URL": ""},
        "config_android": {"DEBUG": 2},
        "config_ios": {"IOS_ONLY": 1},
        "config_windows": {"WINDOWS_ONLY": 1}})"));
    // The expected DEBUG value for one platform, and whether the iOS and Windows marker keys
    // should be visible in its table.
    struct Case {
        const char* platform;
        int debug;
        bool ios, windows;
    };
    for (const Case& c :
         {Case{"linux", 1, false, false}, Case{"mac", 1, false, false}, Case{"android", 2, false, false},
          Case{"ios", 1, true, false}, Case{"windows", 1, false, true}}) {
        ConfigTable table = config.tableFor(c.platform);
        EXPECT_EQ(table.getInt("DEBUG"), c.debug) << c.platform;
        EXPECT_TRUE(table.getBool("NEED_UPDATE")) << c.platform;  // every platform has the common keys
        EXPECT_EQ(table.has("IOS_ONLY"), c.ios) << c.platform;
        EXPECT_EQ(table.has("WINDOWS_ONLY"), c.windows) << c.platform;
    }
}

// Without any configuration the platform is linux and the writable folder ends in "/lumatide/",
// which is the ten characters compared here. A configured path gets a closing slash, "/tmp/w"
// becoming "/tmp/w/", so that file names can be appended directly.
TEST_F(AppConfigTest, PlatformAndWritableFolderHaveDesktopDefaults) {
    AppConfig bare;
    EXPECT_EQ(bare.platform(), "linux");
    EXPECT_EQ(bare.writablePath().substr(bare.writablePath().size() - 10), "/lumatide/");
    AppConfig configured(nlohmann::json::parse(R"({"deployment": {"platform": "ios", "writable_path": "/tmp/w"}})"));
    EXPECT_EQ(configured.platform(), "ios");
    EXPECT_EQ(configured.writablePath(), "/tmp/w/");
}

// The text "two" is not converted: getInt gives the caller's fallback, 1, and logs the key. A key
// that is not in the table gives the fallback too.
TEST_F(AppConfigTest, AWronglyTypedValueGivesTheFallbackWithALogLine) {
    ConfigTable table(nlohmann::json::parse(R"({"DEBUG": "two", "NEED_UPDATE": 1})"));
    EXPECT_EQ(table.getInt("DEBUG", 1), 1);
    EXPECT_TRUE(table.getBool("NEED_UPDATE", true));
    EXPECT_EQ(table.getString("ABSENT", "x"), "x");
    EXPECT_TRUE(logged("DEBUG is not an integer"));
}

// Loads the configuration file from the source tree instead of a written sample, so editing that
// file can fail this test. For the addresses just the "/slots/" part is checked, which leaves the
// hosts free to change.
TEST_F(AppConfigTest, TheShippedFileHoldsTheTablesKeys) {
    ConfigSources sources;
    sources.installedFile = std::string(LUMATIDE_TEST_SOURCE_DIR) + "/config/lumatide.json";
    AppConfig config = AppConfig::load(sources);
    ConfigTable table = config.tableFor("linux");
    EXPECT_EQ(config.platform(), "linux");
    EXPECT_EQ(table.getInt("CONFIG_SCREEN_WIDTH"), 2048);
    EXPECT_EQ(table.getInt("CONFIG_SCREEN_HEIGHT"), 1536);
    EXPECT_TRUE(table.getBool("NEED_UPDATE"));
    for (const char* key : {"CONFIG_VERSION_URL", "CONFIG_PATCHES_URL", "CONFIG_THEME_VERSION_URL", "CONFIG_PHOTO_URL"})
        EXPECT_NE(table.getString(key).find("/slots/"), std::string::npos) << key;
    EXPECT_EQ(config.tableFor("android").getInt("DEBUG"), 2);
}

}  // namespace
