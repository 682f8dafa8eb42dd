// One pass of the frame scheduler over 200 registered jobs of which 20 are due, against a plain loop
// over the same 200 records with the same due test calling the same 20 functions.
// Goals: the pass within 1.2 times the plain loop (BM_PassOverPlain times both in one run), and no
// allocation in a pass that adds or removes nothing (the "allocs/pass" counter, counted by the
// operator new below, must read 0).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "app/world/manager/SchedulerManager.h"
#include "bench/thread_cpu_clock.h"
#include "engine/base/clock.h"

namespace {
std::size_t allocations = 0;  // one thread
}  // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Every operator new above takes its memory from malloc, so free is the matching release.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kJobs = 200;
constexpr int kDueEvery = 10;       // every tenth job is due: 20 of 200
constexpr double kNeverDue = 1e12;  // milliseconds
constexpr float kFrame = 1.0f / 60.0f;

std::int64_t work = 0;

// The same job body for both loops: a small piece of state changed.
JobStruct::Listener makeListener(int i) {
    return [i](float, std::int64_t now) { work += now + i; };
}

double intervalOf(int i) { return i % kDueEvery == 0 ? 0 : kNeverDue; }

void setCounters(benchmark::State& state, std::size_t allocationsDuring) {
    state.counters["allocs/pass"] =
        benchmark::Counter(static_cast<double>(allocationsDuring), benchmark::Counter::kAvgIterations);
    state.counters["due/pass"] = kJobs / kDueEvery;
}

void BM_SchedulerPass(benchmark::State& state) {
    engine::TestClock clock;
    engine::setClock(&clock);
    SchedulerManager scheduler;
    for (int i = 0; i < kJobs; ++i) scheduler.register_(makeListener(i), intervalOf(i));
    scheduler.global_update(kFrame);  // warm up

    std::size_t during = 0;
    for (auto _ : state) {
        const std::size_t before = allocations;
        scheduler.global_update(kFrame);
        during += allocations - before;
        benchmark::DoNotOptimize(work);
    }
    setCounters(state, during);
    if (during != 0) state.SkipWithError("a pass that adds or removes nothing allocated");
    engine::setClock(nullptr);
}
BENCHMARK(BM_SchedulerPass);

// The same records and due test with nothing around them.
struct PlainJobs {
    struct Record {
        double interval;
        std::int64_t last;
        JobStruct::Listener listener;
    };
    std::vector<Record> records;
    PlainJobs() {
        for (int i = 0; i < kJobs; ++i)
            records.push_back({intervalOf(i), engine::clock().nowMillis(), makeListener(i)});
    }
    void pass() {
        const std::int64_t now = engine::clock().nowMillis();
        for (auto& r : records) {
            if (r.interval != 0 && static_cast<double>(now - r.last) < r.interval) continue;
            r.listener(kFrame, now);
            r.last = now;
        }
    }
};

void BM_PlainLoop(benchmark::State& state) {
    engine::TestClock clock;
    engine::setClock(&clock);
    PlainJobs plain;
    std::size_t during = 0;
    for (auto _ : state) {
        const std::size_t before = allocations;
        plain.pass();
        during += allocations - before;
        benchmark::DoNotOptimize(work);
    }
    setCounters(state, during);
    engine::setClock(nullptr);
}
BENCHMARK(BM_PlainLoop);

// Both, interleaved in blocks in one run, as a ratio (goal: at most 1.2).
void BM_PassOverPlain(benchmark::State& state) {
    using Clock = ThreadCpuClock;
    engine::TestClock clock;
    engine::setClock(&clock);
    SchedulerManager scheduler;
    for (int i = 0; i < kJobs; ++i) scheduler.register_(makeListener(i), intervalOf(i));
    scheduler.global_update(kFrame);
    PlainJobs plain;
    constexpr int kBlock = 256;  // passes per timing, so the clock reads do not weigh
    Clock::duration ours{}, theirs{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kBlock; ++i) scheduler.global_update(kFrame);
        auto t1 = Clock::now();
        for (int i = 0; i < kBlock; ++i) plain.pass();
        auto t2 = Clock::now();
        ours += t1 - t0;
        theirs += t2 - t1;
        benchmark::DoNotOptimize(work);
    }
    double ratio = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(theirs).count();
    state.counters["ratio"] = ratio;
    state.SetLabel(ratio <= 1.2 ? "within the 1.2x goal" : "ABOVE the 1.2x goal");
    engine::setClock(nullptr);
}
BENCHMARK(BM_PassOverPlain);

}  // namespace
