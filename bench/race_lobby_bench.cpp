// The tournament lobby open on the lobby scene at 2048 x 1536 with 10 and 1,000 races (a tournament
// table of 1,000 races behind both, every tenth race entered):
//   BM_RaceLobbyReload     a tournament-list reply into the open lobby (the list rebuilt)
//   BM_RaceLobbyTick       one step of the once-a-second countdown
//   BM_RaceLobbyDragFrame  one frame of a finger dragging the list, drawn on the software target
//   BM_RaceLobbyTickRatio  both ticks in one run, per race, as a ratio
//   BM_RaceLobbyDragRatio  both drag frames in one run, as a ratio
// Goals: a tick's cost per race at 1,000 races within 1.5 times that at 10, and a tick under 2 ms; the
// drag frame at 1,000 races within 1.5 times that at 10; the reload under 150 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/AppConfig.h"
#include "app/GameHook.h"
#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/module/tournament/RaceLobbyWnd.h"
#include "app/world/module/tournament/RaceManager.h"
#include "bench/client_run.h"
#include "bench/thread_cpu_clock.h"
#include "engine/base/clock.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/user_default.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"
#include "engine/ui/scroll_view.h"

namespace {

using namespace engine;
using nlohmann::json;

constexpr int kWidth = 2048, kHeight = 1536;
constexpr int kSmall = 10, kLarge = 1000;

// A table of `rows` races, their machines taken in turn from the shipped table's rows.
json tournamentTable(int rows) {
    static const json machines = json::array({json::array({1001, 1002, 1003, 1004}), json::array({1002}),
                                              json::array(), json::array({1003, 1005}), json::array({1001, 1004, 1005})});
    json table = json::array();
    for (int id = 1; id <= rows; ++id)
        table.push_back({{"id", id}, {"duration", 1000 * (1 + id % 5)}, {"themes", machines[id % 5]}});
    return table;
}

// The list reply of races 1..`races`: every tenth entered, the times spread over all three clock colours.
json listReply(int races) {
    json list = json::array();
    for (int id = 1; id <= races; ++id)
        list.push_back({{"id", id},
                        {"rank", id % 10 == 0 ? id / 10 : 0},
                        {"gold", "0x00000000000f4240"},
                        {"time", 60 + (id * 37) % (1000 * (1 + id % 5))},
                        {"count", 50}});
    return {{"tournamentinfos", list}};
}

// The client's managers on the lobby scene, the tournament lobby open on `races` races.
class RaceLobby {
    bench::ClientRun run_;  // first made, last undone

public:
    explicit RaceLobby(int races)
        : run_("race-lobby-bench", kWidth, kHeight, [](const std::string& writable) {
              // The bench's tournament table is found before the shipped one.
              std::filesystem::create_directories(writable + "tables/data");
              std::ofstream(writable + "tables/" + RaceData::kFile) << tournamentTable(kLarge).dump();
              return std::vector<std::string>{writable + "tables/"};
          }) {
        auto& director = Director::instance();
        global().sceneMgr->showWorld({});
        director.applyPendingScene();
        director.stepFrames(2);

        manager = std::dynamic_pointer_cast<RaceManager>(global().raceMgr);
        callMgr(global().popwndMgr, "popwndMgr:open", [](PopWindowManager& w) { w.open(WND_NAME::RACELOBBYWND); });
        director.stepFrames(2);
        if (manager) wnd = manager->m_racelobbywnd();
        load(races);
    }
    ~RaceLobby() {
        wnd.reset();
        manager.reset();
    }
    RaceLobby(const RaceLobby&) = delete;
    RaceLobby& operator=(const RaceLobby&) = delete;

    bool ready() const { return wnd && wnd->raceList() && wnd->info().size() == static_cast<std::size_t>(races_); }

    // The list reply of `races` races into the open lobby, then a frame.
    void load(int races) {
        races_ = races;
        endDrag();
        reload(races);
        Director::instance().stepFrames(1);
    }
    void reload(int races) {
        const json& reply = races == kSmall ? small_ : large_;
        if (manager) manager->recv_query_tournament_info_success_s2c(reply);
    }
    // One step of the countdown, as the manager's job runs it.
    void tick() {
        run_.clock.advanceMillis(1000);
        manager->onUpdate(1, run_.clock.nowMillis());
    }
    // One step of a finger dragging the list up and down over a row: a move, then a frame.
    void dragFrame() {
        auto& touches = Director::instance().eventDispatcher();
        if (moves_ % 40 == 0) {
            endDrag();
            const Rect box = wnd->raceList()->getWorldBoundingBox();
            at_ = {box.midX(), box.midY()};
            touches.touchBegan(0, at_);
            dragging_ = true;
        }
        at_.y += (moves_ / 20) % 2 == 0 ? 30.0f : -30.0f;
        touches.touchMoved(0, at_);
        ++moves_;
        run_.clock.advanceMillis(16);
        Director::instance().stepFrames(1);
    }
    int races() const { return races_; }
    int rows() const { return wnd ? static_cast<int>(wnd->raceList()->getInnerContainer().getChildren().size()) : 0; }

    std::shared_ptr<RaceManager> manager;
    std::shared_ptr<RaceLobbyWnd> wnd;

private:
    void endDrag() {
        if (dragging_) Director::instance().eventDispatcher().touchEnded(0, at_);
        dragging_ = false;
        moves_ = 0;
    }

    const json small_ = listReply(kSmall), large_ = listReply(kLarge);
    int races_ = 0;
    Vec2 at_;
    int moves_ = 0;
    bool dragging_ = false;
};

double ms(ThreadCpuClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_RaceLobbyReload(benchmark::State& state) {
    RaceLobby lobby(static_cast<int>(state.range(0)));
    if (!lobby.ready()) return state.SkipWithError("the tournament lobby did not open with its races");
    ThreadCpuClock::duration total{};
    for (auto _ : state) {
        const auto t0 = ThreadCpuClock::now();
        lobby.reload(lobby.races());
        total += ThreadCpuClock::now() - t0;
    }
    const double mean = ms(total) / static_cast<double>(state.iterations());
    state.counters["rows"] = lobby.rows();
    state.counters["cpu_ms"] = mean;
    state.SetLabel(mean < 150 ? "within the 150 ms goal" : "ABOVE the 150 ms goal");
}
BENCHMARK(BM_RaceLobbyReload)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

void BM_RaceLobbyTick(benchmark::State& state) {
    RaceLobby lobby(static_cast<int>(state.range(0)));
    if (!lobby.ready()) return state.SkipWithError("the tournament lobby did not open with its races");
    for (auto _ : state) lobby.tick();
    state.counters["per_race"] = benchmark::Counter(static_cast<double>(state.iterations()) * lobby.races(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RaceLobbyTick)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond);

void BM_RaceLobbyDragFrame(benchmark::State& state) {
    RaceLobby lobby(static_cast<int>(state.range(0)));
    OffscreenTarget target(kWidth, kHeight);
    if (!lobby.ready() || !target.valid()) return state.SkipWithError("no tournament lobby or no software target");
    Director::instance().setRenderer(&target.renderer());
    for (auto _ : state) lobby.dragFrame();
    Director::instance().setRenderer(nullptr);
    state.counters["rows"] = lobby.rows();
}
BENCHMARK(BM_RaceLobbyDragFrame)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

// Both sides of a ratio in one run and one window: turns of `turn` steps, the list reloaded with the
// other count between turns outside the timing. Returns the thread CPU time of the small and the large side.
std::pair<double, double> alternate(benchmark::State& state, RaceLobby& lobby, int turn,
                                    const std::function<void()>& step) {
    const auto [small, large] = alternateTurns(
        state, turn,
        [&](bool toLarge) {
            lobby.load(toLarge ? kLarge : kSmall);
            step();  // the first step after a reload, outside the timing
        },
        step);
    return {ms(small), ms(large)};
}

constexpr int kTickTurn = 64, kDragTurn = 8;

// Goals: per race at most 1.5 times the 10-race figure; a 1,000-race tick under 2 ms.
void BM_RaceLobbyTickRatio(benchmark::State& state) {
    RaceLobby lobby(kLarge);
    if (!lobby.ready()) return state.SkipWithError("the tournament lobby did not open with its races");
    const auto [small, large] = alternate(state, lobby, kTickTurn, [&] { lobby.tick(); });
    const double steps = static_cast<double>(state.iterations()) / 2;
    const double ratio = (large / kLarge) / (small / kSmall);
    const double tickMs = large / steps;
    state.counters["per_race_ratio"] = ratio;
    state.counters["tick_ms_1000"] = tickMs;
    state.counters["tick_ms_10"] = small / steps;
    state.SetLabel(std::string(ratio <= 1.5 ? "within" : "ABOVE") + " the 1.5x goal, " +
                   (tickMs < 2 ? "within" : "ABOVE") + " the 2 ms goal");
}
BENCHMARK(BM_RaceLobbyTickRatio)->Iterations(kTickTurn * 40)->Unit(benchmark::kMicrosecond);

// Goal: the 1,000-race frame at most 1.5 times the 10-race frame.
void BM_RaceLobbyDragRatio(benchmark::State& state) {
    RaceLobby lobby(kLarge);
    OffscreenTarget target(kWidth, kHeight);
    if (!lobby.ready() || !target.valid()) return state.SkipWithError("no tournament lobby or no software target");
    Director::instance().setRenderer(&target.renderer());
    const auto [small, large] = alternate(state, lobby, kDragTurn, [&] { lobby.dragFrame(); });
    Director::instance().setRenderer(nullptr);
    const double ratio = large / small;
    const double steps = static_cast<double>(state.iterations()) / 2;
    state.counters["ratio"] = ratio;
    state.counters["frame_ms_1000"] = large / steps;
    state.counters["frame_ms_10"] = small / steps;
    state.SetLabel(ratio <= 1.5 ? "within the 1.5x goal" : "ABOVE the 1.5x goal");
}
BENCHMARK(BM_RaceLobbyDragRatio)->Iterations(kDragTurn * 8)->Unit(benchmark::kMicrosecond);

}  // namespace
