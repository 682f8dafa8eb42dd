#pragma once
// Waits for the disk away from the frame loop: files handed over here are already in place (a
// crash of the process keeps them) and are synced to the disk, with their folder, on a thread of
// their own. Only the sync runs there; nothing calls back into the caller, and a failed sync is
// logged on the caller's thread at its next call.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class DiskSync {
public:
    static DiskSync& instance();

    DiskSync() = default;
    // Waits for every file handed over, then stops the thread.
    ~DiskSync();
    DiskSync(const DiskSync&) = delete;
    DiskSync& operator=(const DiskSync&) = delete;

    // Takes `fd`, an open file now named `path`: it is synced, with its folder, and closed on the
    // thread. A later hand-over of the same path supersedes one not yet synced (it is only closed).
    void syncLater(int fd, std::string path);
    // Returns once every file handed over so far is on the disk.
    void waitAll();

private:
    struct Pending {
        int fd;
        std::string path;
    };
    void run();
    void reportFailures();

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<Pending> queue_;
    std::vector<std::string> failures_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace engine
