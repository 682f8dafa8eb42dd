/*
 * Checks how userdata_option loads option.txt, a property list in the writable folder, and writes
 * it back. Constructing the object reads the file, editTheme changes the theme table in memory and
 * WriteSaveLoad stores it; writeFile prepares a file beforehand and onDisk parses the result
 * without going through userdata_option. Bad content is handled on two levels: a single bad value
 * is skipped with a log line, while a file that cannot be used as a whole is renamed and the
 * defaults apply.
 */
#include "app/utils/userdata_option.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/app_fixture.h"

namespace {

class UserdataOptionTest : public testing_support::AppTest {
protected:
    // Takes only what belongs inside the root dict. The stream is a temporary, so the file is
    // closed and complete before the next statement reads it.
    void writeFile(const std::string& dict) {
        std::ofstream(writable / "option.txt")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" << dict
            << "</dict></plist>\n";
    }
    nlohmann::json onDisk() const {
        return engine::FileUtils::instance().getValueMapFromFile((writable / "option.txt").string());
    }
};

TEST_F(UserdataOptionTest, WithoutAFileOnlyTheBuiltInMachineCountsAsDownloaded) {
    userdata_option option;
    EXPECT_TRUE(option.musicOn);
    EXPECT_TRUE(option.soundEffectOn);
    EXPECT_FALSE(option.user.has_value());
    EXPECT_FALSE(option.pw.has_value());
    EXPECT_EQ(option.getOneThemeStateByID(1001), 1);
    EXPECT_EQ(option.getOneThemeStateByID(1002), 0);
    EXPECT_TRUE(logged("the option path is " + writablePath() + "option.txt"));
}

TEST_F(UserdataOptionTest, ADownloadedMachineRoundTripsByNumberAndByText) {
    {
        // This object lives only in the inner scope, so what the next one reports can only come
        // from the file.
        userdata_option option;
        option.editTheme({{1002, 1}});
        // An empty edit must not clear the table: 1002 has to survive it.
        option.editTheme({});
        option.WriteSaveLoad();
    }
    userdata_option fresh;
    EXPECT_EQ(fresh.getOneThemeStateByID(1002), 1);
    EXPECT_EQ(fresh.getOneThemeStateByID("1002"), 1);
    EXPECT_EQ(fresh.getOneThemeStateByID(1003), 0);
    // The temporary file must be gone once the write has finished.
    EXPECT_FALSE(std::filesystem::exists(writable / "option.txt.tmp"));
}

TEST_F(UserdataOptionTest, TheFileIsTakenAsItIsExceptForTheBuiltInMachine) {
    writeFile(
        "<key>musicOn</key><false/><key>theme</key><dict>"
        "<key>1001</key><dict><key>download</key><integer>0</integer></dict>"
        "<key>1004</key><dict><key>download</key><integer>1</integer></dict></dict>");
    userdata_option option;
    EXPECT_FALSE(option.musicOn);
    // The file has no such key, so the default stays.
    EXPECT_TRUE(option.soundEffectOn);
    // The file says 0 for 1001, but the built-in machine is reported as downloaded all the same.
    EXPECT_EQ(option.getOneThemeStateByID(1001), 1);
    EXPECT_EQ(option.getOneThemeStateByID(1004), 1);

    writeFile("<key>soundEffectOn</key><true/>");  // no theme: only the built-in machine
    option.editTheme({{1005, 1}});
    option.ReadSaveLoad();
    EXPECT_EQ(option.getOneThemeStateByID(1005), 1);  // a file without themes keeps the table
    userdata_option other;
    // A new object has no earlier table to keep, so 1001 is its single entry.
    EXPECT_EQ(other.theme.size(), 1u);
}

TEST_F(UserdataOptionTest, AbsentTextsStayOutOfTheFile) {
    writeFile("<key>pw</key><string>secret</string>");
    userdata_option option;
    EXPECT_FALSE(option.user.has_value());
    ASSERT_TRUE(option.pw.has_value());
    // Writing without any edit must keep pw, must not invent a user key, and adds the entry of the
    // built-in machine to a file that had no theme.
    option.WriteSaveLoad();
    nlohmann::json map = onDisk();
    EXPECT_FALSE(map.contains("user"));
    EXPECT_EQ(map["pw"], "secret");
    EXPECT_EQ(map["theme"]["1001"]["download"], 1);
}

TEST_F(UserdataOptionTest, DamagedValuesAreSkippedWithALogLine) {
    // Each bad value has the wrong type: text for a flag, a number for a text, and text where the
    // dict of a machine belongs. Skipping works entry by entry, so 1003 is still read after the
    // bad 1002.
    writeFile(
        "<key>musicOn</key><string>yes</string><key>user</key><integer>7</integer>"
        "<key>theme</key><dict><key>1002</key><string>1</string>"
        "<key>1003</key><dict><key>download</key><integer>1</integer></dict></dict>");
    userdata_option option;
    EXPECT_TRUE(option.musicOn);
    EXPECT_FALSE(option.user.has_value());
    EXPECT_EQ(option.getOneThemeStateByID(1002), 0);
    EXPECT_EQ(option.getOneThemeStateByID(1003), 1);
    EXPECT_TRUE(logged("musicOn skipped"));
    EXPECT_TRUE(logged("theme 1002 skipped"));
}

TEST_F(UserdataOptionTest, ADamagedFileIsSetAsideBeforeTheNextWriteReplacesIt) {
    // Gives the last two cases a valid start, so that they fail only on the cut or on the type of
    // the root.
    const std::string plistHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"not a property list", "garbage"},
        {"an empty file", ""},
        {"cut off in the middle", plistHead + "<dict><key>theme</key><dict><key>1002</key><di"},
        {"a root that is no dict", plistHead + "<array><string>1002</string></array></plist>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one folder and one log, so the renamed copy and the messages of the
        // previous round are cleared; otherwise they could satisfy the checks of this one.
        std::filesystem::remove(writable / "option.txt.damaged");
        std::ofstream(writable / "option.txt") << c.content;
        logLines.clear();

        userdata_option option;
        EXPECT_EQ(option.getOneThemeStateByID(1001), 1);
        EXPECT_EQ(option.theme.size(), 1u);
        EXPECT_FALSE(option.user.has_value());
        EXPECT_TRUE(logged("kept as " + writablePath() + "option.txt.damaged"));
        EXPECT_FALSE(std::filesystem::exists(writable / "option.txt"));

        // The damaged file has been moved away, so the write creates a new option.txt, and the
        // renamed copy must still hold the old content afterwards.
        option.editTheme({{1002, 1}});
        option.WriteSaveLoad();
        EXPECT_EQ(onDisk()["theme"]["1002"]["download"], 1);
        std::ifstream aside(writable / "option.txt.damaged");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), c.content);
    }
}

}  // namespace
