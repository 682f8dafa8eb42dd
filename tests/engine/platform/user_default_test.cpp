/*
 * Exercises the typed key-value store and the JSON file behind it. Most tests write through one
 * store and read through a second one opened on the same path, so what the second sees must have
 * come from disk and not from memory. The remaining tests plant a file by hand or block the save,
 * then check the values, the files left beside the store and the captured log lines.
 */
#include "engine/platform/user_default.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/platform/file_utils.h"
#include "engine/platform/support/platform_fixture.h"

using engine::UserDefault;
namespace fs = std::filesystem;

namespace {

class UserDefaultTest : public testing_support::PlatformTest {
protected:
    // The base must run first, since path() needs its folder. The "store" subfolder does not exist
    // yet, so the first save has to create it.
    void SetUp() override {
        PlatformTest::SetUp();
        storePath = path("store/UserDefault.json");
        store.setFilePath(storePath);
    }
    // A second store over the same file, as the next run of the client sees it.
    UserDefault reopened() const { return UserDefault(storePath); }

    std::string storePath;
    // Default-constructed, so SetUp has to redirect it to the test's own file before anything is
    // written.
    UserDefault store;
};

TEST_F(UserDefaultTest, MissingKeysGiveTheCallersDefault) {
    EXPECT_EQ(store.getIntegerForKey("never"), 0);
    EXPECT_EQ(store.getIntegerForKey("never", -1), -1);
    EXPECT_EQ(store.getStringForKey("never"), "");
    EXPECT_EQ(store.getStringForKey("never", "I"), "I");
    EXPECT_FALSE(store.getBoolForKey("never"));
    EXPECT_TRUE(store.getBoolForKey("never", true));
    EXPECT_EQ(store.getFloatForKey("never", 2.5f), 2.5f);
    EXPECT_EQ(store.getDoubleForKey("never", -0.25), -0.25);
    EXPECT_FALSE(fs::exists(storePath));  // reading creates nothing
}

TEST_F(UserDefaultTest, EveryTypeIsKeptAcrossRuns) {
    store.setIntegerForKey("SHOP_SALE", 1795);
    // The largest 32-bit signed integer.
    store.setIntegerForKey("lastInTime", 2147483647);
    store.setStringForKey("fbusername", "Ann \"the\" <Player> 確定");
    store.setBoolForKey("Sounds_ON_OFF", false);
    store.setFloatForKey("FLOAT_XXXX", 1.1f);
    store.setDoubleForKey("DOUBLE_XXXX", 1.023123);

    UserDefault next = reopened();
    EXPECT_EQ(next.getIntegerForKey("SHOP_SALE"), 1795);
    EXPECT_EQ(next.getIntegerForKey("lastInTime"), 2147483647);
    EXPECT_EQ(next.getStringForKey("fbusername"), "Ann \"the\" <Player> 確定");
    // The default passed here is true, so a false result can only come from the file and not from
    // a missing key.
    EXPECT_FALSE(next.getBoolForKey("Sounds_ON_OFF", true));
    // A float comes back at single precision, exactly the float that was saved.
    EXPECT_EQ(next.getFloatForKey("FLOAT_XXXX"), 1.1f);
    // 1.1f widened to double is about 1.10000002, which differs from the double 1.1.
    EXPECT_NE(static_cast<double>(next.getFloatForKey("FLOAT_XXXX")), 1.1);
    EXPECT_EQ(next.getDoubleForKey("DOUBLE_XXXX"), 1.023123);
}

TEST_F(UserDefaultTest, ReadingAnotherTypeGivesTheDefaultAndALogLine) {
    store.setStringForKey("STR_LAST_SERVER_PORT", "8006");
    store.setFloatForKey("f", 1.5f);
    // The default has the same digits as the stored text, so the result alone cannot tell a
    // conversion from a fallback. The warning checked next shows it was the fallback.
    EXPECT_EQ(store.getIntegerForKey("STR_LAST_SERVER_PORT", 8006), 8006);
    EXPECT_TRUE(logged("STR_LAST_SERVER_PORT", engine::LogLevel::Warning));
    // A saved float is not widened when asked for as a double; it counts as another type and gives
    // the default.
    EXPECT_EQ(store.getDoubleForKey("f", 9.0), 9.0);
    EXPECT_EQ(store.getStringForKey("f", "d"), "d");
    // A later write of another type replaces the value.
    store.setIntegerForKey("STR_LAST_SERVER_PORT", 9000);
    EXPECT_EQ(reopened().getIntegerForKey("STR_LAST_SERVER_PORT"), 9000);
}

TEST_F(UserDefaultTest, AWriteIsOnDiskAtOnceUnlessTheCallerHoldsTheFlush) {
    store.setIntegerForKey("ROLE_BET", 3);
    EXPECT_EQ(reopened().getIntegerForKey("ROLE_BET"), 3);

    // The last argument holds back the flush: memory has 4 while the file still says 3, until
    // flush() writes both pending changes together.
    store.setIntegerForKey("ROLE_BET", 4, false);
    store.setBoolForKey("IS_SHARE", false, false);
    EXPECT_EQ(store.getIntegerForKey("ROLE_BET"), 4);
    EXPECT_EQ(reopened().getIntegerForKey("ROLE_BET"), 3);
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(reopened().getIntegerForKey("ROLE_BET"), 4);
    // With true as the default, false shows that the second held change reached the file too.
    EXPECT_FALSE(reopened().getBoolForKey("IS_SHARE", true));
}

TEST_F(UserDefaultTest, FlushGoesThroughATemporaryFileAndLeavesValidJson) {
    // Ten writes, 1800 down to 1791, each flushed at once; only the last value may remain.
    for (int second = 1800; second > 1790; --second) store.setIntegerForKey("SHOP_SALE", second);
    EXPECT_FALSE(fs::exists(storePath + ".tmp"));
    nlohmann::json onDisk = nlohmann::json::parse(slurp(storePath));
    // Fixes the file layout: each key maps to an object with its type name and its value. Changing
    // it would make files already saved unreadable.
    EXPECT_EQ(onDisk, nlohmann::json::parse(R"({"SHOP_SALE": {"type": "integer", "value": 1791}})"));
}

TEST_F(UserDefaultTest, FailedFlushKeepsTheOldFileAndTheChangesPending) {
    store.setIntegerForKey("SHOP_SALE", 100);
    // A folder at that path cannot be opened as a file, so the save fails before the real file is
    // touched.
    fs::create_directory(storePath + ".tmp");  // the temporary file cannot be made
    store.setIntegerForKey("SHOP_SALE", 99);
    EXPECT_TRUE(logged("could not be saved", engine::LogLevel::Warning));
    EXPECT_EQ(store.getIntegerForKey("SHOP_SALE"), 99);
    EXPECT_EQ(reopened().getIntegerForKey("SHOP_SALE"), 100);

    fs::remove(storePath + ".tmp");
    // Nothing was set since the failed save, so 99 reaches the disk only if the store still counts
    // it as unsaved.
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(reopened().getIntegerForKey("SHOP_SALE"), 99);
}

TEST_F(UserDefaultTest, DamagedFileIsKeptAsideAndAFreshStoreReplacesIt) {
    struct Case {
        const char* what;
        const char* content;
    };
    // Cut-off JSON, no content, valid JSON whose root is an array, and bytes that are not JSON.
    // All must be treated alike.
    const Case cases[] = {{"truncated", R"({"SHOP_SALE": {"type": "integ)"},
                          {"empty", ""},
                          {"not an object", "[1, 2, 3]"},
                          {"binary", "\x89PNG\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logLines.clear();
        // Clears the copy set aside by the previous case, so the comparison below sees only this
        // case's content.
        fs::remove(storePath + ".damaged");
        put("store/UserDefault.json", c.content);
        UserDefault damaged(storePath);

        EXPECT_EQ(damaged.getIntegerForKey("SHOP_SALE", -1), -1);
        EXPECT_TRUE(logged("damaged", engine::LogLevel::Error));
        EXPECT_EQ(slurp(storePath + ".damaged"), c.content);
        // The damaged content has moved aside byte for byte, and its place is taken by an empty
        // object, so the next run finds a valid file.
        EXPECT_EQ(nlohmann::json::parse(slurp(storePath)), nlohmann::json::object());

        damaged.setIntegerForKey("SHOP_SALE", 5);
        EXPECT_EQ(reopened().getIntegerForKey("SHOP_SALE"), 5);
    }
}

TEST_F(UserDefaultTest, MalformedEntriesAreSkippedAndTheOthersKept) {
    // SetUp has already given the store this path, so the entries are seen only if the file is
    // loaded at first use and not in setFilePath.
    put("store/UserDefault.json", R"({
        "good": {"type": "integer", "value": 7},
        "huge": {"type": "integer", "value": 4294967296},
        "mixed": {"type": "boolean", "value": "yes"},
        "odd": {"type": "colour", "value": 1},
        "bare": 12,
        "name": {"type": "text", "value": "kept"}
    })");
    EXPECT_EQ(store.getIntegerForKey("good"), 7);
    EXPECT_EQ(store.getStringForKey("name"), "kept");
    // 4294967296 is 2^32, one past the unsigned 32-bit range. It is rejected, giving -1, where
    // plain truncation would give 0.
    EXPECT_EQ(store.getIntegerForKey("huge", -1), -1);
    EXPECT_TRUE(store.getBoolForKey("mixed", true));
    for (const char* key : {"huge", "mixed", "odd", "bare"}) EXPECT_TRUE(logged(key, engine::LogLevel::Warning)) << key;
    // Bad single entries do not make the whole file damaged, so no copy is set aside.
    EXPECT_FALSE(fs::exists(storePath + ".damaged"));
}

TEST_F(UserDefaultTest, SwitchingFilesDropsWhatIsInMemory) {
    // This change is held in memory only. Neither switch of files may save it, so it is gone on
    // return and the first file is never created.
    store.setIntegerForKey("a", 1, false);
    store.setFilePath(path("other.json"));
    EXPECT_EQ(store.getIntegerForKey("a"), 0);
    store.setFilePath(storePath);
    EXPECT_EQ(store.getIntegerForKey("a"), 0);
    EXPECT_FALSE(fs::exists(storePath));
}

TEST_F(UserDefaultTest, DefaultFileLivesInTheWritableFolder) {
    engine::FileUtils& files = engine::FileUtils::instance();
    // FileUtils is shared by the whole process. The old path is put back at the end, because this
    // test's folder is deleted in TearDown and later tests would otherwise inherit it.
    const std::string previous = files.getWritablePath();
    files.setWritablePath(path("fresh-writable"));  // not created yet: the first save makes it

    UserDefault defaults;
    EXPECT_EQ(defaults.getFilePath(), path("fresh-writable/UserDefault.json"));
    defaults.setBoolForKey("DailyFirstIn", true);
    EXPECT_TRUE(fs::exists(path("fresh-writable/UserDefault.json")));
    // A new default store finds the same file through the shared writable path.
    EXPECT_TRUE(UserDefault().getBoolForKey("DailyFirstIn"));
    files.setWritablePath(previous);
}

}  // namespace
