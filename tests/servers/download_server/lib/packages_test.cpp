/*
 * Writes patches, themes and version files into a server root and reads them back to check names
 * and content. Archives are opened again with libzip, so the test sees what a client would unpack.
 * JSON files are compared as parsed values, which leaves spacing and key order free. The functions
 * report failure through their result and an error text.
 */
#include "download_server/lib/packages.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <map>

#include <nlohmann/json.hpp>

#include "servers/download_server/support/server_root.h"

namespace {

namespace fs = std::filesystem;
using namespace download_server;

// The entries of an archive with their contents, read back with libzip.
std::map<std::string, std::string> entriesOf(const fs::path& archive) {
    std::map<std::string, std::string> entries;
    int error = 0;
    // The consistency flag makes libzip refuse an archive whose headers disagree, rather than read
    // what it can.
    zip_t* zip = zip_open(archive.string().c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!zip) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st);
        // The size is that of the unpacked content, so one read fills the buffer.
        std::string content(st.size, '\0');
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        zip_fread(file, content.data(), content.size());
        zip_fclose(file);
        // The name belongs to the archive and is copied into the map before the archive is closed.
        entries[st.name] = content;
    }
    zip_close(zip);
    return entries;
}

class PackagesTest : public download_server_test::RootTest {};

TEST_F(PackagesTest, APatchIsTheFolderZippedWithItsDigestInTheInformationFile) {
    put(folder / "patch/res/data/game_theme.json", "[1]");
    put(folder / "patch/src/app/config.json", "{}");
    std::string error;

    auto files = writePatch(root, 7, folder / "patch", &error);

    ASSERT_TRUE(files) << error;
    EXPECT_EQ(files->archive, root / "slots/patches/7.pch");
    // Entry names are relative to the zipped folder: "patch/" itself does not appear in them.
    EXPECT_EQ(entriesOf(files->archive),
              (std::map<std::string, std::string>{{"res/data/game_theme.json", "[1]"}, {"src/app/config.json", "{}"}}));
    const auto info = nlohmann::json::parse(slurp(files->info));
    EXPECT_EQ(info["patch"], 7);
    // The digest is taken over the finished archive, not over the files inside it.
    EXPECT_EQ(info["md5"], md5OfFile(files->archive));
    EXPECT_EQ(info["md5"].get<std::string>().size(), 32u);
}

TEST_F(PackagesTest, ThemesVersionsAndTheSampleRoot) {
    put(folder / "theme/res/data/game_theme_line.json", "{}");
    std::string error;
    auto theme = writeTheme(root, 1003, "1.0.2", folder / "theme", &error);
    ASSERT_TRUE(theme) << error;
    EXPECT_EQ(*theme, root / "slots/themes/1003-1.0.2.thm");
    EXPECT_EQ(entriesOf(*theme).count("res/data/game_theme_line.json"), 1u);

    ASSERT_TRUE(writeThemeList(root, 3, {{1001, "1.0.0"}, {1003, "1.0.1"}}, &error));
    // Theme 1003 is already listed, so its version is replaced where it stands; 1004 is new and
    // goes to the end. The comparison of arrays checks this order.
    ASSERT_TRUE(addToThemeList(root, 3, {1003, "1.0.2"}, &error));
    ASSERT_TRUE(addToThemeList(root, 3, {1004, "2.0"}, &error));
    EXPECT_EQ(nlohmann::json::parse(slurp(root / "slots/themes/3.themes")),
              nlohmann::json::parse(R"([{"theme":{"id":1001,"version":"1.0.0"}},{"theme":{"id":1003,"version":"1.0.2"}},
                                        {"theme":{"id":1004,"version":"2.0"}}])"));

    // One call fills a whole root: the control file and its identical test copy, a version file
    // for each platform and the theme list.
    ASSERT_TRUE(writeSample(root, "1.0.0", 1, {{1001, "1.0.0"}}, &error));
    const auto ctrl = nlohmann::json::parse(slurp(root / "slots/versions/version_ctrl"));
    EXPECT_EQ(ctrl["android"]["version"], "1.0.0");
    EXPECT_EQ(ctrl["ios"]["patch"], 1);
    // The download section appears only when it is passed in, as in the last call of this test.
    EXPECT_FALSE(ctrl.contains("download"));
    EXPECT_EQ(slurp(root / "slots/versions/version_ctrl_test"), slurp(root / "slots/versions/version_ctrl"));
    EXPECT_EQ(nlohmann::json::parse(slurp(root / "slots/versions/android/1.0.0"))["patch"], 1);
    EXPECT_EQ(nlohmann::json::parse(slurp(root / "slots/versions/ios/1.0.0"))["patch"], 1);
    EXPECT_TRUE(fs::exists(root / "slots/themes/1.themes"));

    const auto withDownload = versionControl("1.1", 4, nlohmann::json{{"patches_url", "http://x/"}});
    EXPECT_EQ(withDownload["download"]["patches_url"], "http://x/");
}

TEST_F(PackagesTest, AnEmptyFolderGivesAnEmptyArchiveAndAMissingOneAnError) {
    fs::create_directories(folder / "empty");
    std::string error;
    ASSERT_TRUE(zipFolder(folder / "empty", folder / "empty.zip", &error)) << error;
    // Checked before the entries, since an unreadable or absent archive would look just as empty.
    EXPECT_TRUE(fs::exists(folder / "empty.zip"));
    EXPECT_TRUE(entriesOf(folder / "empty.zip").empty());
    EXPECT_FALSE(zipFolder(folder / "missing", folder / "missing.zip", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
