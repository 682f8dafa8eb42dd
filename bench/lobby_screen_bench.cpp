// The lobby screen dragged by a finger: the lobby scene with its top bar and a row of 20 or 200
// machines (26 or 266 cells), one synthetic touch move and one frame per step, at 2048 x 1536.
//   BM_LobbyDragFrame          the whole frame: touch dispatch, scroll, actions, tree visit and the
//                              drawing on the software target
//   BM_LobbyDragFrameNoDrawing the same into a renderer that draws nothing
// Goals: a frame at 200 machines at most 8 ms; everything but the drawing under 1 ms; the frame at 200
// machines at most 1.25 times the frame at 20. The row of 0 machines is the lobby's backdrop and top bar
// alone. The "build ms" counter is the time the lobby scene took to build its screen.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/AppConfig.h"
#include "app/GameHook.h"
#include "app/Global.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/module/main_ui/MainUIData.h"
#include "app/world/module/main_ui/MainUIWnd.h"
#include "app/world/module/main_ui/UICenterManager.h"
#include "bench/client_run.h"
#include "bench/lobby_pieces.h"
#include "engine/render/null_renderer.h"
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

constexpr int kWidth = 2048, kHeight = 1536;

// The client's managers on a lobby scene whose theme table holds `machines` rows of every tile state.
class Lobby {
public:
    explicit Lobby(int machines) : run_("lobby-bench", kWidth, kHeight) {
        auto& director = Director::instance();
        global().role.lv = 3;
        global().role.exp = int64::i64(100);

        auto& themes = global().uicenterMgr->m_data()->m_ConfigDataInfo;
        const std::vector<ThemeRecord> shipped = themes;
        themes.clear();
        for (int i = 0; i < machines; ++i) {
            ThemeRecord row = shipped[static_cast<std::size_t>(i) % shipped.size()];
            row.themeID = 1001 + i;
            themes.push_back(row);
        }
        const auto start = std::chrono::steady_clock::now();
        global().sceneMgr->showWorld({});
        director.applyPendingScene();
        buildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        screen = std::dynamic_pointer_cast<MainUIWnd>(
            std::static_pointer_cast<UICenterManager>(global().uicenterMgr)->lobbyScreen());
        director.stepFrames(2);
    }
    ~Lobby() { screen.reset(); }
    Lobby(const Lobby&) = delete;
    Lobby& operator=(const Lobby&) = delete;

    // One step of a finger dragging the row to and fro across a tile: a move, then a frame.
    void step() {
        auto& touches = Director::instance().eventDispatcher();
        if (moves_ % 40 == 0) {
            if (moves_ > 0) touches.touchEnded(0, at_);
            at_ = {1200, 760};
            touches.touchBegan(0, at_);
        }
        at_.x += (moves_ / 20) % 2 == 0 ? -30.0f : 30.0f;
        touches.touchMoved(0, at_);
        ++moves_;
        run_.clock.advanceMillis(16);
        Director::instance().stepFrames(1);
    }

    std::shared_ptr<MainUIWnd> screen;
    double buildMs = 0;

private:
    bench::ClientRun run_;
    Vec2 at_;
    int moves_ = 0;
};

void report(benchmark::State& state, const Lobby& lobby) {
    state.counters["cells"] = lobby.screen ? static_cast<double>(lobby.screen->cells().size()) : 0;
    state.counters["build ms"] = lobby.buildMs;
}

void BM_LobbyDragFrame(benchmark::State& state) {
    Lobby lobby(static_cast<int>(state.range(0)));
    OffscreenTarget target(kWidth, kHeight);
    if (!lobby.screen || !target.valid()) {
        state.SkipWithError("no lobby screen or no software target");
        return;
    }
    Director::instance().setRenderer(&target.renderer());
    for (auto _ : state) lobby.step();
    Director::instance().setRenderer(nullptr);
    report(state, lobby);
}
BENCHMARK(BM_LobbyDragFrame)->Arg(0)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_LobbyDragFrameNoDrawing(benchmark::State& state) {
    Lobby lobby(static_cast<int>(state.range(0)));
    if (!lobby.screen) {
        state.SkipWithError("no lobby screen");
        return;
    }
    engine::NullRenderer renderer;
    Director::instance().setRenderer(&renderer);
    for (auto _ : state) lobby.step();
    Director::instance().setRenderer(nullptr);
    report(state, lobby);
}
BENCHMARK(BM_LobbyDragFrameNoDrawing)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
