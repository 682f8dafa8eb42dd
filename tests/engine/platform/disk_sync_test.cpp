#include "engine/platform/disk_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include "engine/platform/file_utils.h"
#include "engine/platform/support/platform_fixture.h"

namespace {

class DiskSyncTest : public testing_support::PlatformTest {
protected:
    static bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }
    int openFile(const std::string& name) const { return ::open(put(name, "bytes").c_str(), O_WRONLY | O_CLOEXEC); }
    engine::DiskSync sync;  // a thread of its own for each test
};

TEST_F(DiskSyncTest, EveryFileHandedOverIsSyncedAndClosedByTheWait) {
    // Two files under one name: the first was replaced before its turn and is only closed.
    const int replaced = openFile("a.json"), current = openFile("a.json"), other = openFile("b.json");
    sync.syncLater(replaced, path("a.json"));
    sync.syncLater(current, path("a.json"));
    sync.syncLater(other, path("b.json"));
    sync.waitAll();
    EXPECT_FALSE(isOpen(replaced));
    EXPECT_FALSE(isOpen(current));
    EXPECT_FALSE(isOpen(other));
    EXPECT_FALSE(logged("cannot sync"));
    sync.waitAll();  // nothing pending: returns at once
}

TEST_F(DiskSyncTest, AFailedSyncIsLoggedOnTheCallersThread) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    sync.syncLater(ends[1], path("pipe"));  // a pipe cannot be synced
    sync.waitAll();
    EXPECT_TRUE(logged("cannot sync"));
    EXPECT_FALSE(isOpen(ends[1]));
    ::close(ends[0]);
}

TEST_F(DiskSyncTest, AFileWrittenForALaterSyncIsInPlaceAtOnce) {
    ASSERT_TRUE(engine::FileUtils::instance().writeStringToFileSyncingLater("new", path("store.json")));
    EXPECT_EQ(engine::FileUtils::instance().getStringFromFile(path("store.json")), "new");
    EXPECT_FALSE(std::filesystem::exists(path("store.json.tmp")));
    engine::DiskSync::instance().waitAll();
}

}  // namespace
