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

#include <utility>

#include <benchmark/benchmark.h>

// Both sides of a ratio in one run: turns of `turn` iterations, the small side first. Between turns,
// outside the timing, `switchTo(large)` makes the other side current (and runs its first, untimed
// step); each iteration times `step()` on the current side. Returns the thread CPU time of the
// small and of the large side.
template <class SwitchTo, class Step>
std::pair<ThreadCpuClock::duration, ThreadCpuClock::duration> alternateTurns(benchmark::State& state, int turn,
                                                                             SwitchTo&& switchTo, Step&& step) {
    ThreadCpuClock::duration small{}, large{};
    bool onLarge = true;
    int done = 0;
    for (auto _ : state) {
        if (done++ % turn == 0) {
            state.PauseTiming();
            onLarge = !onLarge;
            switchTo(onLarge);
            state.ResumeTiming();
        }
        const auto t0 = ThreadCpuClock::now();
        step();
        (onLarge ? large : small) += ThreadCpuClock::now() - t0;
    }
    return {small, large};
}
