/*
 * Checks engine::FileUtils on real files in a folder made for each test. The first group covers
 * how a name is resolved: search paths are tried in order and the result is cached until something
 * purges it. The rest covers reading, replacing, creating and removing files and folders, and
 * value maps stored as property lists. Each test has its own FileUtils, so search paths and cache
 * do not carry over from one to the next.
 */
#include "engine/platform/file_utils.h"

#include <filesystem>

#include "engine/platform/support/platform_fixture.h"

using engine::FileUtils;
namespace fs = std::filesystem;

namespace {

class FileUtilsTest : public testing_support::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Relative search paths are taken from this root, so they land in the test's folder.
        files.setDefaultResourceRootPath(folder.string());
    }
    FileUtils files;
};

TEST_F(FileUtilsTest, FrontInsertionWinsAndEndInsertionComesLast) {
    put("low/a.txt", "low");
    put("high/a.txt", "high");
    put("extra/a.txt", "extra");
    put("extra/only-extra.txt", "x");
    files.setSearchPaths({path("low")});
    files.addSearchPath(path("extra"));
    // True puts the entry in front, while the call above without it appends. Starting from low,
    // the order becomes high, low, extra.
    files.addSearchPath(path("high"), true);

    EXPECT_EQ(files.getSearchPaths(),
              (std::vector<std::string>{path("high") + "/", path("low") + "/", path("extra") + "/"}));
    EXPECT_EQ(files.fullPathForFilename("a.txt"), path("high/a.txt"));
    EXPECT_EQ(files.getStringFromFile("a.txt"), "high");
    // Neither high nor low has this file, so the search goes on to the last entry.
    EXPECT_EQ(files.fullPathForFilename("only-extra.txt"), path("extra/only-extra.txt"));
}

TEST_F(FileUtilsTest, RelativeSearchPathsSitBelowTheResourceRootWhichIsSearchedByDefault) {
    put("plain.txt", "root");
    put("res/music/click.mp3", "sound");
    // The default list is a single empty entry, which stands for the resource root itself.
    EXPECT_EQ(files.getSearchPaths(), std::vector<std::string>{""});
    EXPECT_EQ(files.fullPathForFilename("plain.txt"), path("plain.txt"));

    files.addSearchPath("res", true);
    EXPECT_EQ(files.getSearchPaths().front(), "res/");
    EXPECT_EQ(files.fullPathForFilename("music/click.mp3"), path("res/music/click.mp3"));
    // A name with its folder is still found through the root entry.
    EXPECT_EQ(files.fullPathForFilename("res/music/click.mp3"), path("res/music/click.mp3"));
}

TEST_F(FileUtilsTest, ReaddedEntriesStayListedAndTheNewestInsertionDecides) {
    put("a/f.txt", "a");
    put("b/f.txt", "b");
    files.setSearchPaths({path("a"), path("b")});
    files.addSearchPath(path("b"), true);  // what a restart or a second machine entry does
    // The list is now b, a, b: the repeated entry is not merged, and the first match from the
    // front decides.
    EXPECT_EQ(files.getSearchPaths().size(), 3u);
    EXPECT_EQ(files.getStringFromFile("f.txt"), "b");
    files.addSearchPath(path("a"), true);
    EXPECT_EQ(files.getStringFromFile("f.txt"), "a");
}

TEST_F(FileUtilsTest, CachedResolutionIsKeptUntilPurged) {
    put("low/a.txt", "low");
    files.setSearchPaths({path("high"), path("low")});
    ASSERT_EQ(files.fullPathForFilename("a.txt"), path("low/a.txt"));

    // The new file would win by order, but a file written behind the back of FileUtils leaves the
    // cached result in place.
    put("high/a.txt", "high");
    EXPECT_EQ(files.fullPathForFilename("a.txt"), path("low/a.txt"));
    files.purgeCachedEntries();
    EXPECT_EQ(files.fullPathForFilename("a.txt"), path("high/a.txt"));
}

TEST_F(FileUtilsTest, SearchPathChangesAndRemovalsPurgeTheCache) {
    put("low/a.txt", "low");
    put("new/a.txt", "new");
    files.setSearchPaths({path("low")});
    ASSERT_EQ(files.fullPathForFilename("a.txt"), path("low/a.txt"));

    files.addSearchPath(path("new"), true);
    // A stale cache would still answer low/a.txt here. The two removals below need the same purge,
    // or a deleted file's path would be returned.
    EXPECT_EQ(files.fullPathForFilename("a.txt"), path("new/a.txt"));
    EXPECT_TRUE(files.removeFile(path("new/a.txt")));
    EXPECT_EQ(files.fullPathForFilename("a.txt"), path("low/a.txt"));
    EXPECT_TRUE(files.removeDirectory(path("low")));
    EXPECT_EQ(files.fullPathForFilename("a.txt"), "");
}

TEST_F(FileUtilsTest, MissingNamesFoldersAndAbsolutePaths) {
    put("dir/inner/f.txt", "x");
    files.setSearchPaths({path("dir")});
    EXPECT_EQ(files.fullPathForFilename("nothing.txt"), "");
    // An empty name is not resolved to the search folder itself.
    EXPECT_EQ(files.fullPathForFilename(""), "");
    EXPECT_FALSE(files.isFileExist("nothing.txt"));
    EXPECT_FALSE(files.isFileExist("inner"));  // a folder is no file
    EXPECT_TRUE(files.isDirectoryExist("inner"));
    EXPECT_TRUE(files.isDirectoryExist(path("dir/inner")));
    EXPECT_FALSE(files.isDirectoryExist("inner/f.txt"));
    // An absolute path is used as it is, inside the search paths or not.
    std::string outside = put("elsewhere/g.txt", "g");
    EXPECT_EQ(files.fullPathForFilename(outside), outside);
    EXPECT_TRUE(files.isFileExist(outside));
    EXPECT_FALSE(files.isFileExist(path("elsewhere/none.txt")));
}

TEST_F(FileUtilsTest, WholeFileReadsKeepEveryByte) {
    // The length is given so the zero byte does not cut the text short; the six bytes are a, 0, b,
    // CR, LF and 0xff. Any text-mode or C-string handling would change them.
    const std::string bytes("a\0b\r\n\xff", 6);
    put("bin.dat", bytes);
    EXPECT_EQ(files.getStringFromFile("bin.dat"), bytes);
    std::vector<uint8_t> data = files.getDataFromFile("bin.dat");
    EXPECT_EQ(std::string(data.begin(), data.end()), bytes);
    // A missing file reads as empty, so the result alone does not tell it from an empty file.
    EXPECT_EQ(files.getStringFromFile("missing.dat"), "");
    EXPECT_TRUE(files.getDataFromFile("missing.dat").empty());
}

TEST_F(FileUtilsTest, WriteReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    // The old content is longer than the new, so writing over it in place without truncating would
    // leave a visible tail.
    std::string target = put("out.txt", "old content that is longer");
    ASSERT_TRUE(files.writeStringToFile("new", target));
    EXPECT_EQ(slurp(target), "new");
    EXPECT_FALSE(fs::exists(target + ".tmp"));
    // Empty content is a valid write and must not be taken for a failure.
    EXPECT_TRUE(files.writeStringToFile("", target));
    EXPECT_EQ(slurp(target), "");
}

TEST_F(FileUtilsTest, FailedWriteKeepsTheOldFile) {
    std::string target = put("out.txt", "old");
    fs::create_directory(target + ".tmp");  // the temporary file cannot be made
    EXPECT_FALSE(files.writeStringToFile("new", target));
    // The new content goes to the .tmp name first, so a failure at that step never touches the
    // target.
    EXPECT_EQ(slurp(target), "old");
    EXPECT_TRUE(logged("out.txt", engine::LogLevel::Warning));

    // A write does not create missing parent folders.
    EXPECT_FALSE(files.writeStringToFile("new", path("no/such/folder/out.txt")));
    EXPECT_FALSE(fs::exists(path("no")));
}

TEST_F(FileUtilsTest, FoldersAreCreatedAndRemovedWithTheirContents) {
    std::string deep = path("w/deploy/patches/res");
    EXPECT_TRUE(files.createDirectory(deep));
    // Creating what exists and removing what is gone both count as success, so callers need not
    // check first.
    EXPECT_TRUE(files.createDirectory(deep));  // already there
    EXPECT_TRUE(fs::is_directory(deep));
    put("w/deploy/patches/res/data/x.json", "{}");

    EXPECT_TRUE(files.removeDirectory(path("w/deploy")));
    EXPECT_FALSE(fs::exists(path("w/deploy")));
    EXPECT_TRUE(fs::is_directory(path("w")));
    EXPECT_TRUE(files.removeDirectory(path("w/deploy")));  // already gone

    std::string file = put("w/file.txt", "keep");
    // Each removal refuses the other kind: removeDirectory leaves a file alone and removeFile
    // leaves a folder alone.
    EXPECT_FALSE(files.removeDirectory(file));
    EXPECT_FALSE(files.removeFile(path("w")));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(files.createDirectory(file + "/sub"));  // a file stands in the way
    EXPECT_TRUE(files.removeFile(file));
    EXPECT_TRUE(files.removeFile(file));  // already gone
}

TEST_F(FileUtilsTest, RemovingTheRootOrAnEmptyPathIsRefused) {
    // "//" and "/." also name the root, so comparing with "/" alone would not catch them.
    for (const char* dangerous : {"", "/", "//", "/."}) {
        EXPECT_FALSE(files.removeDirectory(dangerous)) << dangerous;
    }
    EXPECT_TRUE(fs::exists("/"));
}

TEST_F(FileUtilsTest, WritablePathAlwaysEndsInASlash) {
    files.setWritablePath(path("writable"));
    EXPECT_EQ(files.getWritablePath(), path("writable") + "/");
    // A slash that is already there is not doubled.
    files.setWritablePath(path("writable") + "/");
    EXPECT_EQ(files.getWritablePath(), path("writable") + "/");
    // An object with no path set must already return one; back() also relies on it not being
    // empty.
    EXPECT_EQ(FileUtils().getWritablePath().back(), '/');
}

TEST_F(FileUtilsTest, ValueMapFileRoundTrip) {
    // Mixes booleans, numbers, nested maps and the characters &, < and >, which XML has to escape.
    nlohmann::json map = {{"musicOn", true},
                          {"soundEffectOn", false},
                          {"user", "a&b<c>"},
                          {"theme", {{"1001", {{"download", 1}}}, {"1002", {{"download", 0}}}}}};
    std::string target = path("option.txt");
    ASSERT_TRUE(files.writeValueMapToFile(map, target));
    EXPECT_FALSE(fs::exists(target + ".tmp"));
    EXPECT_EQ(files.getValueMapFromFile(target), map);
    files.setSearchPaths({folder.string()});
    // The same file is now found by its bare name through the search paths.
    EXPECT_EQ(files.getValueMapFromFile("option.txt"), map);
}

TEST_F(FileUtilsTest, UnusableValueMapFilesReadAsAnEmptyMap) {
    struct Case {
        const char* name;
        const char* content;
    };
    // Each row fails at a different stage: text that does not parse, XML without a plist root, and
    // a plist that holds an array where a dict is needed.
    const Case cases[] = {
        {"not-xml.plist", "this is no xml <"},
        {"no-plist.plist", "<?xml version=\"1.0\"?><dict><key>a</key><true/></dict>"},
        {"array-root.plist", "<plist version=\"1.0\"><array><true/></array></plist>"},
    };
    for (const Case& c : cases) {
        // Cleared so that the warning found below belongs to this row.
        logLines.clear();
        EXPECT_EQ(files.getValueMapFromFile(put(c.name, c.content)), nlohmann::json::object()) << c.name;
        EXPECT_TRUE(logged(c.name, engine::LogLevel::Warning)) << c.name;
    }
    // A missing file gives the same empty object as a broken one, and is logged too.
    EXPECT_EQ(files.getValueMapFromFile(path("missing.plist")), nlohmann::json::object());
    EXPECT_TRUE(logged("missing.plist"));
}

}  // namespace
