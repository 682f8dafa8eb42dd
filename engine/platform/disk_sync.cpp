/*
 * Syncs renamed files on a worker thread that starts with the first hand-over. syncLater() queues
 * a descriptor, run() takes them from the front one at a time, and failures travel back as text
 * that the next syncLater() or waitAll() logs. The mutex guards the queue, the failures and both
 * flags.
 */
#include "engine/platform/disk_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/base/log.h"

namespace engine {
namespace {
// The folder's own entry for the rename has to reach the disk too.
void syncFolderOf(const std::string& path) {
    // A bare file name has no parent, so "." stands for its folder.
    std::string folder = std::filesystem::path(path).parent_path().string();
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
}  // namespace

DiskSync& DiskSync::instance() {
    static DiskSync sync;
    return sync;
}

DiskSync::~DiskSync() {
    {
        // Set under the lock so the worker cannot miss it between testing its condition and
        // falling asleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void DiskSync::syncLater(int fd, std::string path) {
    reportFailures();
    {
        std::lock_guard lock(mutex_);
        // The older file under this name was replaced by the rename: syncing it would save nothing.
        auto superseded = std::find_if(queue_.begin(), queue_.end(), [&](const Pending& p) { return p.path == path; });
        if (superseded != queue_.end()) {
            ::close(superseded->fd);
            queue_.erase(superseded);
        }
        queue_.push_back({fd, std::move(path)});
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

void DiskSync::waitAll() {
    {
        std::unique_lock lock(mutex_);
        // busy_ covers the file already taken off the queue whose sync is still running.
        done_.wait(lock, [this] { return queue_.empty() && !busy_; });
    }
    reportFailures();
}

void DiskSync::reportFailures() {
    std::vector<std::string> failures;
    {
        std::lock_guard lock(mutex_);
        // Swapped out so that logging happens without the lock.
        failures.swap(failures_);
    }
    for (const auto& line : failures) logWarning(line);
}

void DiskSync::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A stop request does not cut the work short: queued files are still synced before the
        // thread returns.
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and nothing left to sync
        Pending next = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // The disk is waited for unlocked, so syncLater() can queue more files meanwhile.
        lock.unlock();
        std::string error;
        if (::fsync(next.fd) != 0) error = "file: cannot sync " + next.path + " to the disk: " + std::strerror(errno);
        ::close(next.fd);
        syncFolderOf(next.path);
        lock.lock();
        if (!error.empty()) failures_.push_back(std::move(error));
        busy_ = false;
        if (queue_.empty()) done_.notify_all();
    }
}

}  // namespace engine
