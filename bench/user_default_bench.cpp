// The sale countdown saves "SHOP_SALE" once a second, each save flushed to disk; one save and
// flush has to stay far below a frame (16 ms) so the countdown never stalls the frame loop. The
// frame pays for the write and the rename; the wait for the disk runs on DiskSync's thread
// (BM_SaveFlushAndWaitForTheDisk shows what the frame would pay if it waited too).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/platform/disk_sync.h"
#include "engine/platform/user_default.h"

namespace {

std::filesystem::path benchFolder() {
    auto folder =
        std::filesystem::temp_directory_path() / ("lumatide-user-default-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

// A store about the size the client keeps (a few dozen keys), then one save with its flush, and with
// `waitForTheDisk` the wait for its sync as well.
void saveCountdown(benchmark::State& state, bool waitForTheDisk) {
    auto folder = benchFolder();
    engine::UserDefault store((folder / "UserDefault.json").string());
    for (int i = 0; i < state.range(0); ++i) store.setStringForKey("key" + std::to_string(i), "value", false);
    store.flush();
    int seconds = 1800;
    for (auto _ : state) {
        store.setIntegerForKey("SHOP_SALE", --seconds);
        if (waitForTheDisk) engine::DiskSync::instance().waitAll();
    }
    engine::DiskSync::instance().waitAll();
    std::filesystem::remove_all(folder);
}

void BM_SaveAndFlush(benchmark::State& state) { saveCountdown(state, false); }
BENCHMARK(BM_SaveAndFlush)->Arg(40)->Arg(400)->Unit(benchmark::kMicrosecond);

void BM_SaveFlushAndWaitForTheDisk(benchmark::State& state) { saveCountdown(state, true); }
BENCHMARK(BM_SaveFlushAndWaitForTheDisk)->Arg(40)->Unit(benchmark::kMicrosecond);

void BM_Read(benchmark::State& state) {
    auto folder = benchFolder();
    engine::UserDefault store((folder / "UserDefault.json").string());
    store.setBoolForKey("Sounds_ON_OFF", true);
    for (auto _ : state) benchmark::DoNotOptimize(store.getBoolForKey("Sounds_ON_OFF", true));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Read);

}  // namespace
