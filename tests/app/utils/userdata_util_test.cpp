/*
 * Checks the typed get and save calls of userdata_util against the engine's UserDefault store, a
 * JSON file in the writable folder. A read gives the stored value if it is there with the right
 * type, otherwise the default passed, otherwise a zero value. Calling setFilePath makes the shared
 * store load the file again, which serves both to prove that a save reached the disk and to load
 * files written by hand.
 */
#include "app/utils/userdata_util.h"

#include <fstream>

#include "support/app_fixture.h"

namespace {

class UserdataUtilTest : public testing_support::AppTest {
protected:
    std::string storeFile() const { return (writable / "UserDefault.json").string(); }
    // Reads the file itself and not the store's memory, so a save that still waits for a flush
    // does not show up here. A file that cannot be opened gives an empty text.
    std::string storeText() const {
        std::ifstream in(storeFile());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(UserdataUtilTest, AMissingKeyReadsAsTheDefaultPassedOrTheZeroValue) {
    EXPECT_EQ(userdata_util::get_int("never"), 0);
    EXPECT_EQ(userdata_util::get_int("never", -1), -1);
    EXPECT_EQ(userdata_util::get_int("never", 0), 0);
    EXPECT_FALSE(userdata_util::get_bool("never"));
    EXPECT_FALSE(userdata_util::get_bool("never", false));
    EXPECT_TRUE(userdata_util::get_bool("never", true));
    EXPECT_EQ(userdata_util::get_str("never"), "");
    EXPECT_EQ(userdata_util::get_str("never", "I"), "I");
    EXPECT_FLOAT_EQ(userdata_util::get_float("never"), 0.0f);
    EXPECT_DOUBLE_EQ(userdata_util::get_double("never", 2.5), 2.5);
}

TEST_F(UserdataUtilTest, AStoredValueWinsOverTheDefaultAndSurvivesAReload) {
    // Several of these values look like "nothing": -1, an empty text and false. They are read back
    // with different defaults, so falling back to the default would show.
    userdata_util::save_int("SHOP_SALE", -1);
    userdata_util::save_str("fbid", "");
    userdata_util::save_bool("Sounds_ON_OFF", false);
    userdata_util::save_float("FLOAT_XXXX", 1.1f);
    userdata_util::save_double("DOUBLE_XXXX", 1.023123);
    engine::UserDefault::instance().setFilePath(storeFile());  // read back from disk
    EXPECT_EQ(userdata_util::get_int("SHOP_SALE", 5), -1);
    EXPECT_EQ(userdata_util::get_str("fbid", "0"), "");
    EXPECT_FALSE(userdata_util::get_bool("Sounds_ON_OFF", true));
    EXPECT_FLOAT_EQ(userdata_util::get_float("FLOAT_XXXX"), 1.1f);
    EXPECT_DOUBLE_EQ(userdata_util::get_double("DOUBLE_XXXX"), 1.023123);
}

TEST_F(UserdataUtilTest, OnlyANoFlushFlagOfTrueKeepsASaveOffTheDisk) {
    userdata_util::save_bool("a", true);
    // With false the save is in the file at once; with true, as for "c", it stays in memory until
    // flush.
    userdata_util::save_bool("b", true, false);
    EXPECT_NE(storeText().find("\"b\""), std::string::npos);
    userdata_util::save_bool("c", true, true);
    EXPECT_EQ(storeText().find("\"c\""), std::string::npos);
    userdata_util::flush();
    EXPECT_NE(storeText().find("\"c\""), std::string::npos);
}

TEST_F(UserdataUtilTest, DamagedOrWronglyTypedValuesAreSkippedWithALogLine) {
    // Two entries are bad in different ways: ROLE_BET is declared as text but asked for as a
    // number, and lastInTime is declared as an integer but holds a word.
    std::ofstream(storeFile()) << R"({"ROLE_BET": {"type": "text", "value": "3"},
                                      "lastInTime": {"type": "integer", "value": "soon"},
                                      "IS_SHARE": {"type": "boolean", "value": false}})";
    engine::UserDefault::instance().setFilePath(storeFile());
    EXPECT_EQ(userdata_util::get_int("ROLE_BET", 1), 1);
    EXPECT_EQ(userdata_util::get_int("lastInTime", 0), 0);
    EXPECT_FALSE(userdata_util::get_bool("IS_SHARE", true));  // a sound entry beside them still reads
    EXPECT_FALSE(logLines.empty());

    std::ofstream(storeFile()) << "not a store at all";
    engine::UserDefault::instance().setFilePath(storeFile());
    EXPECT_EQ(userdata_util::get_int("ROLE_BET", 1), 1);
    userdata_util::save_int("ROLE_BET", 4);  // a fresh store takes the next save
    // Loading again proves that the save replaced the unreadable content on disk and did not only
    // reach memory.
    engine::UserDefault::instance().setFilePath(storeFile());
    EXPECT_EQ(userdata_util::get_int("ROLE_BET", 1), 4);
}

}  // namespace
