// The friend picker in gift mode on the lobby scene at 2048 x 1536, with 50 and 5,000 gift targets:
//   BM_PickerBuild      the grid built after reply 90 (goal: under 250 ms at 5,000)
//   BM_PickerSearch     a search that keeps half of the 5,000 (goal: under 50 ms)
//   BM_PickerDragFrame  one frame while a finger drags the grid: a touch move, the scroll update, the
//                       visit and the drawing on the software target (goal: under 4 ms at 5,000; with
//                       0 targets it is the cost of the scene and the picker's frame alone)
//   BM_PickerCellTap    a tap toggling a cell, also as the first tap after a search (no goal)
//   BM_PickerDragRatio  both pickers' drag frames in one run (goal: 5,000 within 1.5 times 50)
// Times are thread CPU time; the ratio benchmark times both sides in turns, the other picker hidden.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Global.h"
#include "app/define/layer_define.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/manager/UIManager.h"
#include "app/world/module/friend/FriendInviteWnd.h"
#include "bench/client_run.h"
#include "bench/thread_cpu_clock.h"
#include "engine/core/director.h"
#include "engine/render/sdl_renderer.h"
#include "engine/ui/scroll_view.h"

namespace {

using namespace engine;
using nlohmann::json;

constexpr int kWidth = 2048, kHeight = 1536;

// `count` gift targets; every second one is named "Anna ...", the others "Bob ...".
json targets(int count) {
    json list = json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back({{"userid", "u" + std::to_string(i)},
                        {"name", (i % 2 ? "Anna " : "Bob ") + std::to_string(i)}});
    return list;
}

double seconds(ThreadCpuClock::duration d) { return std::chrono::duration<double>(d).count(); }

void label(benchmark::State& state, double value, double goal, const std::string& unit) {
    state.SetLabel(std::string(value <= goal ? "within" : "ABOVE") + " the " + std::to_string(goal).substr(0, 4) +
                   unit + " goal");
}

// The client's managers on a running lobby scene; pickers in gift mode on its popup layer.
class PickerRun {
public:
    PickerRun() : run_("picker-bench", kWidth, kHeight) {
        global().sceneMgr->showWorld({});
        Director::instance().applyPendingScene();
        Director::instance().stepFrames(2);
    }
    ~PickerRun() { pickers_.clear(); }
    PickerRun(const PickerRun&) = delete;
    PickerRun& operator=(const PickerRun&) = delete;

    // A picker waiting for its targets.
    std::shared_ptr<FriendInviteWnd> openEmpty() {
        auto wnd = Node::create<FriendInviteWnd>(true);
        if (auto layer = UIManager::getCurSceneLayer(MSG_LAYER)) layer->addChild(wnd);
        pickers_.push_back(wnd);
        return wnd;
    }
    std::shared_ptr<FriendInviteWnd> open(int count) {
        auto wnd = openEmpty();
        wnd->query_friends_back(targets(count));
        frame();
        return wnd;
    }
    void close(const std::shared_ptr<FriendInviteWnd>& wnd) {
        wnd->removeFromParent();
        std::erase(pickers_, wnd);
    }
    void showOnly(const NodePtr& shown) {
        for (const auto& w : pickers_) w->setVisible(w == shown);
    }
    void frame() {
        run_.clock.advanceMillis(16);
        Director::instance().stepFrames(1);
    }
    EventDispatcher& touches() { return Director::instance().eventDispatcher(); }

private:
    bench::ClientRun run_;  // first made, last undone
    std::vector<std::shared_ptr<FriendInviteWnd>> pickers_;
};

// The shared drag over the picker's scroll view.
struct GridDrag : bench::ScrollDrag<PickerRun> {
    GridDrag(PickerRun& run, FriendInviteWnd& picker) : ScrollDrag(run, *picker.grid()) {}
};

// Each build goes into a picker just opened, as reply 90 does; opening and closing it are not timed.
void BM_PickerBuild(benchmark::State& state) {
    PickerRun run;
    const json reply = targets(static_cast<int>(state.range(0)));
    double total = 0, cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto picker = run.openEmpty();
        state.ResumeTiming();
        const auto t0 = ThreadCpuClock::now();
        picker->query_friends_back(reply);
        total += seconds(ThreadCpuClock::now() - t0);
        state.PauseTiming();
        cells = static_cast<double>(picker->checkBoxes().size());
        run.close(picker);
        state.ResumeTiming();
    }
    const double meanMs = total * 1000 / static_cast<double>(state.iterations());
    state.counters["cells"] = cells;
    state.counters["cpu_ms"] = meanMs;
    label(state, meanMs, 250, " ms");
}
BENCHMARK(BM_PickerBuild)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_PickerSearch(benchmark::State& state) {
    PickerRun run;
    auto picker = run.open(5000);
    double total = 0;
    for (auto _ : state) {
        const auto t0 = ThreadCpuClock::now();
        picker->search("Anna");
        total += seconds(ThreadCpuClock::now() - t0);
        state.PauseTiming();
        picker->clearSearch();
        state.ResumeTiming();
    }
    picker->search("Anna");  // for the count
    const double meanMs = total * 1000 / static_cast<double>(state.iterations());
    state.counters["kept"] = static_cast<double>(picker->checkBoxes().size());
    state.counters["cpu_ms"] = meanMs;
    label(state, meanMs, 50, " ms");
}
BENCHMARK(BM_PickerSearch)->Unit(benchmark::kMillisecond);

void BM_PickerDragFrame(benchmark::State& state) {
    PickerRun run;
    OffscreenTarget target(kWidth, kHeight);
    auto picker = run.open(static_cast<int>(state.range(0)));
    if (!picker->grid() || !target.valid()) {
        state.SkipWithError("no grid or no software target");
        return;
    }
    Director::instance().setRenderer(&target.renderer());
    double total = 0;
    {
        GridDrag drag(run, *picker);
        for (auto _ : state) {
            const auto t0 = ThreadCpuClock::now();
            drag.frame();
            total += seconds(ThreadCpuClock::now() - t0);
        }
    }
    Director::instance().setRenderer(nullptr);
    const double meanMs = total * 1000 / static_cast<double>(state.iterations());
    state.counters["cells"] = static_cast<double>(picker->checkBoxes().size());
    state.counters["cpu_ms"] = meanMs;
    label(state, meanMs, 4.0, " ms");
}
BENCHMARK(BM_PickerDragFrame)->Arg(0)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

// A tap that toggles the first cell's check box; with a search before each, the first tap after it.
void BM_PickerCellTap(benchmark::State& state) {
    PickerRun run;
    auto picker = run.open(static_cast<int>(state.range(0)));
    auto cell = picker->cellOf(1);
    if (!cell) {
        state.SkipWithError("no cell");
        return;
    }
    const Rect box = cell->getWorldBoundingBox();
    const bool afterSearch = state.range(1) != 0;
    double total = 0;
    for (auto _ : state) {
        if (afterSearch) {  // a search changes what is shown: the first tap after it orders the touches anew
            state.PauseTiming();
            picker->search("Anna");
            state.ResumeTiming();
        }
        const auto t0 = ThreadCpuClock::now();
        run.touches().tap({box.midX(), box.midY()});
        total += seconds(ThreadCpuClock::now() - t0);
    }
    state.counters["cpu_ms"] = total * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PickerCellTap)->Args({50, 0})->Args({5000, 0})->Args({5000, 1})->Unit(benchmark::kMillisecond);

// Both pickers dragged in one run, in turns of 16 frames, each shown alone in its turn.
void BM_PickerDragRatio(benchmark::State& state) {
    PickerRun run;
    OffscreenTarget target(kWidth, kHeight);
    auto small = run.open(50);
    auto large = run.open(5000);
    if (!small->grid() || !large->grid() || !target.valid()) {
        state.SkipWithError("no grid or no software target");
        return;
    }
    Director::instance().setRenderer(&target.renderer());
    std::unique_ptr<GridDrag> drag;
    const auto [smallTime, largeTime] = alternateTurns(
        state, 16,
        [&](bool toLarge) {
            drag.reset();
            run.showOnly(toLarge ? NodePtr(large) : NodePtr(small));
            drag = std::make_unique<GridDrag>(run, toLarge ? *large : *small);
            drag->frame();  // the first frame after the switch, outside the timing
        },
        [&] { drag->frame(); });
    drag.reset();
    Director::instance().setRenderer(nullptr);
    const double ratio = seconds(largeTime) / seconds(smallTime);
    state.counters["ratio"] = ratio;
    label(state, ratio, 1.5, "x");
}
BENCHMARK(BM_PickerDragRatio)->Iterations(16 * 8)->Unit(benchmark::kMillisecond);

}  // namespace
