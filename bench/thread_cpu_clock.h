#pragma once
// The calling thread's CPU time as a std::chrono clock. The ratio benchmarks time both sides with
// it, so that the other programs of a busy machine do not weigh on one side more than the other.
#include <chrono>
#include <ctime>

struct ThreadCpuClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadCpuClock>;
    static constexpr bool is_steady = true;
    static time_point now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(static_cast<rep>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec));
    }
};
