// The experience curve at levels 30, 300 and 3,000: every call after the first is answered from the
// per-level cache, so level 3,000 should stay within twice the time of level 30.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "app/world/module/game/GameData.h"

namespace {

GameData tables() {
    nlohmann::json levels = nlohmann::json::object();
    for (int lv = 1; lv <= 29; ++lv) levels[std::to_string(lv)] = {{"exp", lv * 1000}};
    return GameData(nlohmann::json::array(), levels, nlohmann::json::array(), nlohmann::json::array());
}

void BM_getRoleExp(benchmark::State& state) {
    const GameData data = tables();
    const int level = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(data.getRoleExp(level));
}
BENCHMARK(BM_getRoleExp)->Arg(30)->Arg(300)->Arg(3000);

}  // namespace
