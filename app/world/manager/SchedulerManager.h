#pragma once
// The client's main loop: the one per-frame hook the engine calls, and every timed job of every
// subsystem run from it. A job is a listener with an interval in milliseconds; it runs on the first
// pass in which its interval has elapsed since its last run (at most once per pass, no catch-up).
//
// Jobs registered or removed during a pass take effect when the pass ends: a job registered during a
// pass first runs on a later frame, and a job removed during a pass may still run in the rest of it.
// A job that throws ends the pass there; the error goes to the client's error handler and the pass is
// finished normally. A clean-up from inside a job ends the pass at once: no job of the discarded
// table runs after it.
#include <cstdint>
#include <functional>
#include <vector>

// Job kinds; they matter only while the scheduler is paused.
namespace JOBTYPE {
inline constexpr int NOPAUSE_FOREVER = 1;  // keeps running while paused
inline constexpr int FOREVER = 2;          // stays registered, waits while paused
inline constexpr int TMP = 3;              // removed when the scheduler is paused
}  // namespace JOBTYPE

struct JobStruct {
    // (frame time in seconds, the pass's time in milliseconds)
    using Listener = std::function<void(float dt, std::int64_t nowMs)>;

    int scheduler_handler = 0;
    int job_type = JOBTYPE::TMP;
    double timeinterval = 0;       // milliseconds between runs; 0 = every frame; fractions allowed
    std::int64_t lastruntime = 0;  // registration time, then the time of the pass it last ran in
    Listener listener;
};

class SchedulerManager {
public:
    static constexpr int MAX_HANDLER_INDEX = 10000000;

    SchedulerManager() = default;
    ~SchedulerManager();
    SchedulerManager(const SchedulerManager&) = delete;
    SchedulerManager& operator=(const SchedulerManager&) = delete;

    // Registers a job and gives its handle (1 to MAX_HANDLER_INDEX, never 0). `time` is the interval
    // in milliseconds. Kind: NOPAUSE_FOREVER with both flags, FOREVER with only `isForever`, else TMP.
    int register_(JobStruct::Listener listener, double time = 0, bool isForever = false, bool notpause = false);
    // Removes a job; 0 and handles that name no job remove nothing.
    void unregister(int handle);

    // Installs the per-frame hook unless it is installed.
    void start();
    void stop();
    // Stops and forgets everything: no hook, no jobs, handles from 1 again, not paused, and the
    // engine's time scale back to 1.
    void doClean();
    // Removes every TMP job and pauses: only NOPAUSE_FOREVER jobs run until resume().
    void pauseAndPurge();
    void resume();

    // Wall clock in whole milliseconds, read once per pass.
    static std::int64_t getTime();
    // One pass over the jobs; the engine's per-frame hook calls it with the frame time in seconds.
    void global_update(float dt);

    // ---- state ----
    bool isStarted() const { return m_schedulerHandle; }
    bool isPaused() const { return m_isPuase; }
    bool isLooping() const { return m_isLooping; }
    size_t jobCount() const { return m_observers.size(); }
    bool hasJob(int handle) const;
    int lastHandle() const { return m_handler_index; }
    // Counts the clean-ups: a handle taken before the last one names no job of this table.
    std::uint64_t cleanCount() const { return m_cleanCount; }
    // Tests: continues handing out handles after `handle`.
    void setLastHandleForTest(int handle) { m_handler_index = handle; }

private:
    int nextHandle() const;
    bool handleInUse(int handle) const;
    void insertJob(JobStruct job);
    void removeJob(int handle);
    void finishPass();

    std::vector<JobStruct> m_observers;  // the registered jobs, in handle order
    int m_handler_index = 0;
    bool m_isPuase = false;
    bool m_isLooping = false;
    std::vector<JobStruct> m_loopAdd;  // registered during the running pass
    std::vector<int> m_loopDelete;     // removed during the running pass
    bool m_schedulerHandle = false;    // the per-frame hook is installed
    // Bumped by every clean-up, so a pass notices one made by its own jobs.
    std::uint64_t m_cleanCount = 0;
    // Tables replaced during a pass: kept alive until that pass has returned from the running job.
    std::vector<std::vector<JobStruct>> m_discarded;
};
