/*
 * Builds archives with ZipWriter inside the test folder, unpacks them into work/target and judges
 * the outcome by the returned result and by the files found afterwards. The common rule is all or
 * nothing: when an archive is refused or damaged, even its good entries must not arrive. Loops
 * over cases delete "work" before each round, so one case cannot lean on the files of another.
 * Entry names are also tested directly, without an archive.
 */
#include "engine/platform/zip_utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/platform_fixture.h"
#include "support/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using engine::TolvanZipUtils;
using engine::UnzipLimits;
using testing_support::ZipWriter;

class ZipUtilsTest : public testing_support::PlatformTest {
protected:
    // Lies outside "work", so deleting that folder between cases does not touch the archive.
    std::string archive(const std::string& name = "a.zip") const { return path(name); }
    // Two levels deep, so that a name climbing out still lands inside the test folder, where
    // allFiles() sees it: "res/../../../evil.txt" would end up directly in that folder.
    std::string target() const { return path("work/target"); }
};

TEST_F(ZipUtilsTest, UnpacksEveryEntryAtItsPathReplacingOnlyTheFilesItHolds) {
    put("work/target/res/old.png", "old picture");
    put("work/target/res/kept.txt", "not in the archive");
    ZipWriter(archive())
        .file("res/old.png", "new picture")
        .folder("res/empty/")
        .file("src/app/MiniGame1001", "data", S_IFREG | 0755)
        .file("top.txt", std::string(100000, 'x'))
        .close();

    auto result = TolvanZipUtils::create()->uncompressDir(archive(), target());

    ASSERT_TRUE(result.ok) << result.error;
    // Only the three files count; the folder entry does not.
    EXPECT_EQ(result.filesWritten, 3u);
    EXPECT_EQ(slurp(path("work/target/res/old.png")), "new picture");
    EXPECT_EQ(slurp(path("work/target/res/kept.txt")), "not in the archive");
    EXPECT_EQ(slurp(path("work/target/top.txt")), std::string(100000, 'x'));
    EXPECT_TRUE(fs::is_directory(path("work/target/res/empty")));
    // Data only: nothing unpacked can be run.
    auto perms = fs::status(path("work/target/src/app/MiniGame1001")).permissions();
    // This entry was stored with mode 0755, so the mode from the archive must not be copied as it
    // is.
    EXPECT_EQ(perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec), fs::perms::none);
    // No temporary folder or file is left beside the target.
    for (const auto& name : allFiles()) EXPECT_EQ(name.find("unpack"), std::string::npos) << name;
    for (const auto& name : allFiles()) EXPECT_EQ(name.find(".part"), std::string::npos) << name;
}

TEST_F(ZipUtilsTest, AFolderPathWithATrailingSlashAndAMissingFolderWork) {
    ZipWriter(archive()).file("a/b.txt", "b").close();
    // Neither "work/target" nor "deeper" exists yet, so the unpacker has to create the whole
    // chain.
    auto result = TolvanZipUtils().uncompressDir(archive(), target() + "/deeper/");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(slurp(path("work/target/deeper/a/b.txt")), "b");
}

TEST_F(ZipUtilsTest, EntryNamesThatLeaveTheFolder) {
    struct Case {
        std::string name;
        bool safe;
    };
    // Names are judged part by part: ".." is refused only as a whole part, so "a..b/c" passes. One
    // slash at the end marks a folder and is fine, while an empty part inside, as in "a//b", is
    // not. Backslashes and drive prefixes are refused even where they would be ordinary
    // characters. "a/.." is refused although it would not climb above the target.
    const Case cases[] = {
        {"res/a.png", true},
        {"a", true},
        {"res/", true},
        {"a..b/c", true},
        {"/etc/passwd", false},
        {"../evil", false},
        {"a/../../evil", false},
        {"a/..", false},
        {"dir\\win.txt", false},
        {"..\\evil", false},
        {"C:evil", false},
        {"c:/evil", false},
        {"a//b", false},
        {"./a", false},
        {"a/./b", false},
        {"", false},
        {"/", false},
        {"..", false},
        {".", false},
        {"a/b/", true},
    };
    for (const auto& c : cases) EXPECT_EQ(TolvanZipUtils::isSafeEntryName(c.name), c.safe) << "\"" << c.name << "\"";
}

// Each hostile archive also holds a harmless file first: the whole archive fails, so not even that
// one arrives, and nothing appears outside the target.
TEST_F(ZipUtilsTest, AHostileArchiveIsRefusedWholeAndWritesNothing) {
    struct Case {
        const char* what;
        std::function<void(ZipWriter&)> add;
    };
    // Some cases only make sense as a pair of entries: "res/up" links to "..", so the
    // harmless-looking "res/up/evil.txt" would be written outside "res"; and "res" cannot be both
    // a file and a folder. In the last case the size in the headers says 1,000 while 8,388,608
    // bytes come out, so the limits must hold for the bytes really inflated.
    const std::vector<Case> cases = {
        {"absolute path", [](ZipWriter& z) { z.file("/tmp/lumatide-evil", "x"); }},
        {"parent part", [](ZipWriter& z) { z.file("../evil.txt", "x"); }},
        {"deep parent part", [](ZipWriter& z) { z.file("res/../../../evil.txt", "x"); }},
        {"backslash", [](ZipWriter& z) { z.file("..\\evil.txt", "x"); }},
        {"drive prefix", [](ZipWriter& z) { z.file("C:/evil.txt", "x"); }},
        {"link", [](ZipWriter& z) { z.link("res/link", "/etc"); }},
        {"link then a file through it", [](ZipWriter& z) { z.link("res/up", "..").file("res/up/evil.txt", "x"); }},
        {"device", [](ZipWriter& z) { z.file("res/dev", "", S_IFCHR | 0644); }},
        {"fifo", [](ZipWriter& z) { z.file("res/pipe", "", S_IFIFO | 0644); }},
        {"file and folder of one name", [](ZipWriter& z) { z.file("res", "x").file("res/b.txt", "y"); }},
        {"compression bomb: one entry of 200 MiB of zeros", [](ZipWriter& z) { z.zeros("res/bomb.bin", 200u << 20); }},
        {"compression bomb: the headers claim 1,000 bytes, it inflates to 8 MiB",
         [](ZipWriter& z) { z.lyingZeros("res/liar.bin", 8u << 20, 1000); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(path("work"));
        put("work/target/res/kept.txt", "kept");
        {
            ZipWriter z(archive());
            z.file("good.txt", "harmless");
            c.add(z);
            // The archive is written here, not by the destructor, which discards an archive still
            // open.
            z.close();
        }
        // Taken after the archive was written, so any difference later comes from the unpacking.
        const auto before = allFiles();

        auto result = TolvanZipUtils().uncompressDir(archive(), target());

        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.empty());
        // Compares names only; the content of the file that was already there is checked
        // separately below.
        EXPECT_EQ(allFiles(), before);
        // An absolute path leads outside the test folder, where allFiles() cannot see it.
        EXPECT_FALSE(fs::exists("/tmp/lumatide-evil"));
        EXPECT_EQ(slurp(path("work/target/res/kept.txt")), "kept");
    }
    // The log is not cleared between cases, so this asks for at least one refusal message over the
    // whole loop.
    EXPECT_TRUE(logged("refused", engine::LogLevel::Error));
}

TEST_F(ZipUtilsTest, EachCapRefusesTheArchiveItIsExceeded) {
    ZipWriter(archive("bomb.zip")).zeros("bomb.bin", 200u << 20).close();
    // 200 MiB in under 300 KiB is a ratio of more than 682 to 1.
    EXPECT_LT(fs::file_size(archive("bomb.zip")), 300u * 1024);  // it really is a bomb
    EXPECT_FALSE(TolvanZipUtils().uncompressDir(archive("bomb.zip"), target()).ok);

    struct Case {
        const char* what;
        std::function<void(ZipWriter&)> add;
        std::function<void(UnzipLimits&)> limit;
        bool ok;
    };
    // Zeros compress so well that the ratio limit would refuse these archives first. Raising it to
    // 2^30 leaves the cap under test as the only reason to fail.
    const auto noRatio = [](UnzipLimits& l) { l.maxRatio = 1u << 30; };
    const std::vector<Case> cases = {
        {"all entries together over the total",
         [](ZipWriter& z) { z.zeros("a.bin", 600u << 10).zeros("b.bin", 600u << 10); },
         [&](UnzipLimits& l) {
             noRatio(l);
             // Each entry has 614,400 bytes and fits alone; together they make 1,228,800, over the
             // total of 1,048,576.
             l.maxTotalBytes = 1u << 20;
         },
         false},
        {"one entry over the entry cap", [](ZipWriter& z) { z.zeros("a.bin", 2u << 20); },
         [&](UnzipLimits& l) {
             noRatio(l);
             // 2,097,152 bytes against a cap of 1,048,576.
             l.maxEntryBytes = 1u << 20;
         },
         false},
        {"one entry just at the entry cap", [](ZipWriter& z) { z.zeros("a.bin", 1u << 20); },
         [&](UnzipLimits& l) {
             noRatio(l);
             // Exactly 1,048,576 bytes: the cap is inclusive. The extra byte in small.txt does not
             // matter, because this cap applies to each entry by itself.
             l.maxEntryBytes = 1u << 20;
         },
         true},
        {"zeros above the ratio-free size", [](ZipWriter& z) { z.zeros("a.bin", 2u << 20); }, [](UnzipLimits&) {},
         false},
        {"zeros within the ratio-free size", [](ZipWriter& z) { z.zeros("a.bin", 1u << 20); }, [](UnzipLimits&) {},
         true},
        {"text that compresses like real data",
         [](ZipWriter& z) {
             std::string text;
             // The multiplication scatters the ids (0, 7919, 15838, and 2944 at i = 13), so the
             // text shrinks far less than zeros do. Reaching 3 MiB takes about 244,000 rounds,
             // which keeps i * 7919 near 1.9 billion, within a 32-bit int; a much longer text
             // would overflow it.
             for (int i = 0; text.size() < (3u << 20); ++i)
                 text += "{\"id\":" + std::to_string(i * 7919 % 100003) + "},";
             z.file("data.json", text);
         },
         [](UnzipLimits&) {}, true},
        {"five entries over a cap of four",
         [](ZipWriter& z) {
             // Four files here and small.txt from the loop below make five.
             for (int i = 0; i < 4; ++i) z.file("f" + std::to_string(i), "x");
         },
         [](UnzipLimits& l) { l.maxEntries = 4; }, false},
        {"five entries at a cap of five",
         [](ZipWriter& z) {
             for (int i = 0; i < 4; ++i) z.file("f" + std::to_string(i), "x");
         },
         [](UnzipLimits& l) { l.maxEntries = 5; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(path("work"));
        {
            ZipWriter z(archive());
            z.file("small.txt", "x");
            c.add(z);
            z.close();
        }
        // Starts from the default limits each time, so a case changes only what it names.
        UnzipLimits limits;
        c.limit(limits);
        auto result = TolvanZipUtils(limits).uncompressDir(archive(), target());
        EXPECT_EQ(result.ok, c.ok) << result.error;
        // small.txt is within the limits itself, so it is missing only because the whole archive
        // was refused.
        EXPECT_EQ(fs::exists(path("work/target/small.txt")), c.ok);
        for (const auto& name : allFiles()) EXPECT_EQ(name.find("unpack"), std::string::npos) << name;
    }
}

TEST_F(ZipUtilsTest, DamagedOrTruncatedArchivesWriteNothing) {
    // Stored without compression, so the marker appears unchanged in the archive and can be found
    // by a plain search.
    const std::string marker = "MARKER-" + std::string(2000, 'm') + "-END";
    ZipWriter(archive()).file("first.txt", "fine").stored("second.txt", marker).close();
    std::string bytes = slurp(archive());
    const size_t at = bytes.find(marker);
    ASSERT_NE(at, std::string::npos);

    // One byte of the stored data changed: the checksum fails after the bytes have been read.
    std::string damaged = bytes;
    // Offset 1000 falls within the run of 'm', which covers offsets 7 to 2006. The length stays
    // the same, so the headers still fit and only the checksum can reveal the change.
    damaged[at + 1000] = 'M';
    put("damaged.zip", damaged);
    auto result = TolvanZipUtils().uncompressDir(path("damaged.zip"), target());
    EXPECT_FALSE(result.ok);
    // The error has to name the entry that failed.
    EXPECT_NE(result.error.find("second.txt"), std::string::npos) << result.error;
    // The first entry is intact and comes earlier, yet it must not arrive either.
    EXPECT_FALSE(fs::exists(path("work/target/first.txt")));
    EXPECT_FALSE(fs::exists(path("work/target/second.txt")));

    // Cut off in the middle: no archive at all.
    put("cut.zip", bytes.substr(0, bytes.size() / 2));
    // A zip file keeps its central directory at the end, so the first half alone has none.
    EXPECT_FALSE(TolvanZipUtils().uncompressDir(path("cut.zip"), target()).ok);
    // Not an archive, or no file.
    put("text.zip", "just text");
    EXPECT_FALSE(TolvanZipUtils().uncompressDir(path("text.zip"), target()).ok);
    EXPECT_FALSE(TolvanZipUtils().uncompressDir(path("missing.zip"), target()).ok);
    EXPECT_FALSE(fs::exists(path("work/target/first.txt")));
}

TEST_F(ZipUtilsTest, ALinkAlreadyInTheTargetIsNotFollowed) {
    fs::create_directories(path("work/target"));
    fs::create_directories(path("outside"));
    // "res" in the target now leads to "outside", so writing "res/evil.txt" by its plain path
    // would create the file there. The archive itself holds no link; the one already on disk has
    // to be noticed.
    fs::create_directory_symlink(path("outside"), path("work/target/res"));
    ZipWriter(archive()).file("res/evil.txt", "x").close();

    EXPECT_FALSE(TolvanZipUtils().uncompressDir(archive(), target()).ok);
    EXPECT_TRUE(fs::is_empty(path("outside")));
}

}  // namespace
