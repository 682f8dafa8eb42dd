// The paged list's per-frame cost against its data count: a vertical list 600 pixels tall with
// 100-pixel cells over 100, 1,000 and 10,000 rows, timed for one drag step and one glide frame.
// Goals: the cost at 10,000 rows within 1.2 times the cost at 100 rows, and the "cells" counters
// (cells made before and after scrolling from the first row to the last) equal to the ring size, 7.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/Global.h"
#include "app/base_ui/ScrollView.h"
#include "app/world/manager/SchedulerManager.h"
#include "engine/base/clock.h"
#include "engine/base/log.h"
#include "engine/core/director.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr engine::Vec2 kInside{150, 300};

struct Row : base_ui::KitDatum {};

class Cell : public base_ui::ScrollViewCell {
public:
    void SetData(const base_ui::DatumPtr& datum) override { data = datum; }
    base_ui::DatumPtr GetData() const override { return data; }
    base_ui::DatumPtr data;
};

// A run with a scheduler, a scene and the list in it.
struct Bench {
    explicit Bench(int rows) {
        engine::setClock(&clock);
        engine::setLogSink([](engine::LogLevel, std::string_view) {});
        auto& director = engine::Director::instance();
        director.reset();
        Global::beginRun();
        global().schedulerMgr = std::make_shared<SchedulerManager>();
        scene = engine::Node::create<engine::Scene>("Bench");
        director.runWithScene(scene);
        director.applyPendingScene();
        base_ui::ScrollViewParams p;
        p.width = 300.0f;
        p.height = 600.0f;
        p.starty = 500;
        p.createcellfunc = [] { return engine::Node::create<Cell>(); };
        list = base_ui::ScrollView::create(p);
        scene->addChild(list);
        data = std::make_shared<base_ui::DataList>();
        for (int i = 0; i < rows; ++i) data->push_back(std::make_shared<Row>());
        const long before = base_ui::ScrollView::createdCellCount();
        list->SetDatas(data);
        cellsBefore = base_ui::ScrollView::createdCellCount() - before;
        // From the first row to the last by drag steps, then back to the middle.
        touches().touchBegan(0, kInside);
        engine::Vec2 at = kInside;
        while (list->contentPosition().y < rows * 100 - 600) {
            at.y += 90;
            touches().touchMoved(0, at);
        }
        touches().touchCancelled(0, at);
        cellsAfter = base_ui::ScrollView::createdCellCount() - before;
    }
    ~Bench() {
        list.reset();
        scene.reset();
        engine::Director::instance().reset();
        Global::endRun();
        engine::setClock(nullptr);
        engine::setLogSink(nullptr);
    }
    engine::EventDispatcher& touches() { return engine::Director::instance().eventDispatcher(); }
    void toMiddle() { list->DirectToPos(static_cast<float>(data->size()) * 50 - 1200); }
    // A capped flick from the middle: a glide of 2,400 pixels over 3 s.
    void flick() {
        toMiddle();
        touches().touchBegan(0, kInside);
        touches().touchMoved(0, kInside + engine::Vec2{0, 300});
        clock.advanceMillis(20);
        touches().touchEnded(0, kInside + engine::Vec2{0, 300});
        global().schedulerMgr->global_update(kFrame);  // the job's first pass
    }
    void counters(benchmark::State& state) const {
        state.counters["cells"] = static_cast<double>(cellsBefore);
        state.counters["cells_after_scroll"] = static_cast<double>(cellsAfter);
        state.counters["ring"] = static_cast<double>(list->cells().size());
    }

    engine::TestClock clock;
    std::shared_ptr<engine::Scene> scene;
    std::shared_ptr<base_ui::ScrollView> list;
    base_ui::DataListPtr data;
    long cellsBefore = 0, cellsAfter = 0;
};

void BM_ListDragStep(benchmark::State& state) {
    Bench bench(static_cast<int>(state.range(0)));
    bench.toMiddle();
    bench.touches().touchBegan(0, kInside);
    engine::Vec2 at = kInside;
    float step = 40;
    for (auto _ : state) {
        at.y += step;
        step = -step;  // up and down across line boundaries: every other step rebinds a line
        bench.touches().touchMoved(0, at);
    }
    bench.touches().touchCancelled(0, at);
    bench.counters(state);
}

void BM_ListGlideFrame(benchmark::State& state) {
    Bench bench(static_cast<int>(state.range(0)));
    bench.flick();
    for (auto _ : state) {
        if (!bench.list->isinertiamove) {
            state.PauseTiming();
            bench.flick();
            state.ResumeTiming();
        }
        global().schedulerMgr->global_update(kFrame);
    }
    bench.counters(state);
}

}  // namespace

BENCHMARK(BM_ListDragStep)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ListGlideFrame)->Arg(100)->Arg(1000)->Arg(10000);
