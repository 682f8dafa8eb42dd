// The friends panel of the bottom bar after 1 and 100 pages of ten ranked friends (10 and 1,000
// rows): one refill after a rank reply, and one drag frame of the list (a move of the finger and an
// engine frame drawn into a renderer that draws nothing), and the two drag frames in one run as a ratio.
// Goals: the drag frame at 1,000 rows within 1.25 times that at 10; a refill under 2 ms on average
// (worst_ms shows the slowest, which a busy machine inflates).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "app/Global.h"
#include "app/world/manager/SchedulerManager.h"
#include "app/world/module/main_ui/MainBottomWnd.h"
#include "bench/lobby_pieces.h"
#include "engine/render/null_renderer.h"
#include "bench/thread_cpu_clock.h"
#include "engine/base/clock.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/ui/scroll_view.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

nlohmann::json page(int first) {
    nlohmann::json entries = nlohmann::json::array();
    for (int i = 0; i < MainBottomWnd::PAGE_LENGTH; ++i)
        entries.push_back(
            {{"userid", ""}, {"name", "Friend " + std::to_string(first + i)}, {"blance", "0x00000000000f4240"}});
    return entries;
}

// A run with a scene holding one bar per page count, its panel open on `pages` pages.
struct Bench {
    Bench() {
        engine::setClock(&clock);
        engine::setLogSink([](engine::LogLevel, std::string_view) {});
        auto& director = engine::Director::instance();
        director.reset();
        director.screen().frameSize = {2048, 1536};
        auto& files = engine::FileUtils::instance();
        files.setDefaultResourceRootPath(LUMATIDE_ASSET_DIR);
        files.setSearchPaths({"", LUMATIDE_GENERATED_ASSET_DIR});
        Global::beginRun();
        global().schedulerMgr = std::make_shared<SchedulerManager>();
        scene = engine::Node::create<engine::Scene>("Bench");
        director.runWithScene(scene);
        director.applyPendingScene();
    }
    ~Bench() {
        bars.clear();
        scene.reset();
        engine::Director::instance().reset();
        Global::endRun();
        engine::setClock(nullptr);
        engine::setLogSink(nullptr);
    }
    std::shared_ptr<MainBottomWnd> addBar(int pages) {
        auto bar = engine::Node::create<MainBottomWnd>();
        scene->addChild(bar);
        bar->isShowFriends();
        frames(0.6f);
        for (int p = 0; p < pages; ++p) {
            if (p > 0) bar->onListEnd();  // a full page: the next one is asked for
            bar->modifyRankSuccess(page(p * MainBottomWnd::PAGE_LENGTH + 1));
        }
        frames(0.2f);
        bars.push_back(bar);
        return bar;
    }
    void frames(float seconds) {
        for (float t = 0; t < seconds; t += kFrame) {
            clock.advanceMillis(16);
            engine::Director::instance().mainLoop(kFrame);
        }
    }
    static engine::Vec2 listPoint(MainBottomWnd& bar) {
        const engine::Rect box = bar.list()->getWorldBoundingBox();
        return {box.midX(), box.midY()};
    }
    engine::EventDispatcher& touches() { return engine::Director::instance().eventDispatcher(); }

    engine::TestClock clock;
    std::shared_ptr<engine::Scene> scene;
    std::vector<std::shared_ptr<MainBottomWnd>> bars;
};

// One drag frame: the finger moves 40 points one way or back, then a frame runs and is drawn.
struct Drag {
    Drag(Bench& bench, MainBottomWnd& bar, float firstStep = 40)
        : bench(bench), at(Bench::listPoint(bar)), step(firstStep) {
        bench.touches().touchBegan(0, at);
    }
    ~Drag() { bench.touches().touchCancelled(0, at); }
    void frame() {
        at.x += step;
        step = -step;
        bench.touches().touchMoved(0, at);
        bench.clock.advanceMillis(16);
        engine::Director::instance().mainLoop(kFrame);
    }
    Bench& bench;
    engine::Vec2 at;
    float step;
};

void BM_PanelDragFrame(benchmark::State& state) {
    Bench bench;
    auto bar = bench.addBar(static_cast<int>(state.range(0)));
    engine::NullRenderer renderer;
    engine::Director::instance().setRenderer(&renderer);
    Drag drag(bench, *bar);
    for (auto _ : state) drag.frame();
    engine::Director::instance().setRenderer(nullptr);
    state.counters["rows"] = bar->list_Count;
}
BENCHMARK(BM_PanelDragFrame)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_PanelRefill(benchmark::State& state) {
    Bench bench;
    auto bar = bench.addBar(static_cast<int>(state.range(0)));
    const nlohmann::json reply = page(1);
    double worst = 0, total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        bar->modifyRankSuccess(reply);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        worst = std::max(worst, ms);
        total += ms;
        state.PauseTiming();
        bar->rank_data.erase(bar->rank_data.end() - MainBottomWnd::PAGE_LENGTH, bar->rank_data.end());
        state.ResumeTiming();
    }
    state.counters["rows"] = bar->list_Count;
    state.counters["worst_ms"] = worst;
    const double mean = total / static_cast<double>(state.iterations());
    state.counters["mean_ms"] = mean;
    state.SetLabel(mean < 2.0 ? "within the 2 ms goal" : "ABOVE the 2 ms goal");
}
BENCHMARK(BM_PanelRefill)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

// Both drag frames in one run, in turns of 64 frames, each bar shown alone in its turn
// (goal: at most 1.25).
void BM_PanelDragRatio(benchmark::State& state) {
    Bench bench;
    auto small = bench.addBar(1);
    auto large = bench.addBar(100);
    engine::NullRenderer renderer;
    engine::Director::instance().setRenderer(&renderer);
    std::unique_ptr<Drag> drag;
    const auto [smallTime, largeTime] = alternateTurns(
        state, 64,
        [&](bool toLarge) {
            drag.reset();
            small->setVisible(!toLarge);
            large->setVisible(toLarge);
            drag = std::make_unique<Drag>(bench, toLarge ? *large : *small);
            drag->frame();  // the touch order is made again after the switch, outside the timing
        },
        [&] { drag->frame(); });
    drag.reset();
    engine::Director::instance().setRenderer(nullptr);
    const double ratio =
        std::chrono::duration<double>(largeTime).count() / std::chrono::duration<double>(smallTime).count();
    state.counters["ratio"] = ratio;
    state.SetLabel(ratio <= 1.25 ? "within the 1.25x goal" : "ABOVE the 1.25x goal");
}
BENCHMARK(BM_PanelDragRatio)->Iterations(64 * 400)->Unit(benchmark::kMicrosecond);

}  // namespace
