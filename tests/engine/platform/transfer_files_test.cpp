#include "engine/platform/transfer_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/platform_fixture.h"

namespace {

namespace fs = std::filesystem;

using TransferFilesTest = testing_support::PlatformTest;

// A child process starts a patch download and an unpack the way the client names their temporary
// files, and is killed half-way; the next start removes what it left and nothing else.
TEST_F(TransferFilesTest, TheNextStartRemovesWhatAKilledRunLeftAndNothingElse) {
    put("deploy/patches/1.pch", "installed patch");
    put("deploy/patches/res/a.png", "picture");
    put("deploy/patches/notes.part", "not ours");                    // no random part
    put("deploy/patches/2.pch.partial", "not ours");                 // another ending
    put("deploy/.cache.unpack-ab", "not ours");                      // too short, and a file
    fs::create_directories(folder / "deploy/themes/unpack-abcdef");  // no leading dot

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string partial = engine::partialFilePattern(path("deploy/patches/2.pch"));
        const int fd = mkstemp(partial.data());
        if (fd < 0 || write(fd, "half a patch", 12) != 12) _exit(1);
        std::string staging = engine::unpackFolderPattern(path("deploy/patches"));
        if (!mkdtemp(staging.data())) _exit(1);
        std::ofstream(fs::path(staging) / "res.png") << "half unpacked";
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    // A download of this run, in flight, keeps its file.
    const std::string inFlight = path("userPhoto/u1.png.partQ1w2E3");
    put("userPhoto/u1.png.partQ1w2E3", "arriving");
    engine::claimTransferFile(inFlight);

    const auto before = allFiles();
    EXPECT_EQ(engine::removeTransferLeftovers(folder.string()), 2);
    auto expected = before;
    for (const auto& name : before)
        if ((name.find("2.pch.part") != std::string::npos && name != "deploy/patches/2.pch.partial") ||
            name.find("deploy/.patches.unpack-") == 0)
            expected.erase(name);
    EXPECT_EQ(allFiles(), expected);
    EXPECT_EQ(before.size() - expected.size(), 3u) << "the partial file, the folder and the file inside it";

    engine::releaseTransferFile(inFlight);
    EXPECT_EQ(engine::removeTransferLeftovers(folder.string()), 1);
    EXPECT_FALSE(fs::exists(inFlight));
    EXPECT_EQ(engine::removeTransferLeftovers((folder / "absent").string()), 0);
}

}  // namespace
