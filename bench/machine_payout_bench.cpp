// Frames of the 100-line machine (1004) with all five reels turning at full speed: a plain spinning
// frame, the frame that takes in a reply in which every payline wins with five cells (100 frame groups
// with their clipped lines), and payout frames of the manual cycle's all-lines step, an entry step and
// the automatic cycle. Argument 0 measures the update (machine window, actions, tree visit) against a
// renderer that draws nothing, goal under 2 ms; argument 1 draws the same frames on the software target.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/AppConfig.h"
#include "app/GameStart.h"
#include "app/Global.h"
#include "app/define/game_define.h"
#include "app/define/wnd_define.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/module/game/GameManager.h"
#include "app/world/module/game/GameWnd.h"
#include "app/world/module/game/WheelCell.h"
#include "bench/lobby_pieces.h"
#include "engine/base/clock.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite_frame.h"

using nlohmann::json;

namespace {

constexpr int kMachine = 1004;

// The client started as the desktop build starts it, inside machine 1004, its reels turning.
class Machine {
public:
    Machine() : writable_("/tmp/lumatide-payout-bench-" + std::to_string(::getpid())) {
        previousSink_ = engine::setLogSink([](engine::LogLevel, std::string_view) {});
        auto& director = engine::Director::instance();
        director.reset();
        engine::setClock(&clock_);
        auto& files = engine::FileUtils::instance();
        files.setDefaultResourceRootPath(LUMATIDE_ASSET_DIR);
        files.setSearchPaths({"", LUMATIDE_GENERATED_ASSET_DIR});
        ConfigSources sources;
        sources.installedFile = std::string(LUMATIDE_SOURCE_DIR) + "/config/lumatide.json";
        AppConfig config = AppConfig::load(sources);
        config.applyOverride("deployment.writable_path=\"" + writable_ + "\"");
        GameStart::resetForTest();
        GameStart::launch(std::move(config));
        director.stepFrames(3);

        const std::string id = std::to_string(kMachine);
        files.setSearchPaths({std::string(LUMATIDE_GENERATED_ASSET_DIR) + "/themes/" + id + "/res/",
                              std::string(LUMATIDE_ASSET_DIR) + "/themes/" + id + "/res/", "",
                              std::string(LUMATIDE_GENERATED_ASSET_DIR) + "/"});
        engine::SpriteFrameCache::instance().addSpriteFramesWithFile("ui/csdResources/game_theme/game_theme.plist");
        engine::SpriteFrameCache::instance().addSpriteFramesWithFile(GameWnd::kCommonSheet);
        SceneParams params;
        params.wnd_name = std::string(WND_NAME::MAINUI_WND);
        params.tag = kMachine;
        global().sceneMgr->enterGameScene(params);
        director.applyPendingScene();
        auto* mgr = dynamic_cast<GameManager*>(global().gameMgr.get());
        window_ = mgr ? std::dynamic_pointer_cast<GameWnd>(mgr->gameWnd()) : nullptr;
        if (!window_) return;
        for (const auto& wheel : window_->wheels) wheel->startSpin();
        window_->setGameState(GameState::SPINNING);
        director.stepFrames(60);  // a second: every reel at full speed
    }
    ~Machine() {
        window_.reset();
        Global::endRun();
        GameStart::resetForTest();
        engine::Director::instance().reset();
        engine::setClock(nullptr);
        engine::setLogSink(previousSink_);
        std::error_code ignored;
        std::filesystem::remove_all(writable_, ignored);
    }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    GameWnd* window() const { return window_.get(); }
    // A reply in which every payline wins with its five cells.
    json everyLineWins() const {
        json symbols = json::array(), lines = json::array();
        for (int i = 1; i <= 15; ++i) symbols.push_back({{"index", i}, {"symbolid", 4001 + i % 5}});
        for (const PaylineRecord& line : window_->config_line)
            lines.push_back({{"lineid", line.line_id}, {"flag", 0}, {"indexs", line.line_pos}});
        return {{"symbols", symbols}, {"lineinfos", lines}};
    }

private:
    std::string writable_;
    engine::TestClock clock_;
    engine::LogSink previousSink_;
    std::shared_ptr<GameWnd> window_;
};

// Runs `frame` per iteration with the renderer of the argument: nothing drawn (0) or software (1).
template <class Frame>
void measure(benchmark::State& state, Machine& machine, Frame frame) {
    auto& director = engine::Director::instance();
    bench::NullRenderer nothing;
    engine::OffscreenTarget target(1024, 768);
    director.screen().frameSize = {1024, 768};
    if (state.range(0) == 1 && !target.valid()) {
        state.SkipWithError("no software target");
        return;
    }
    director.setRenderer(state.range(0) == 1 ? static_cast<engine::Renderer*>(&target.renderer()) : &nothing);
    for (auto _ : state) frame(*machine.window());
    director.setRenderer(nullptr);
    state.counters["nodes under game_bg"] = static_cast<double>(machine.window()->game_bg->getChildrenCount());
}

void step() { engine::Director::instance().stepFrames(1); }

void BM_SpinningFrame(benchmark::State& state) {
    Machine machine;
    if (!machine.window()) return state.SkipWithError("no machine window");
    measure(state, machine, [](GameWnd&) { step(); });
}

void BM_FrameTakingInAnAllLinesReply(benchmark::State& state) {
    Machine machine;
    if (!machine.window()) return state.SkipWithError("no machine window");
    const json reply = machine.everyLineWins();
    measure(state, machine, [&reply](GameWnd& w) {
        w.onSuccess(reply);
        w.getResultFromRemote = false;  // the reels keep turning
        step();
    });
    state.counters["frame groups"] = static_cast<double>(machine.window()->rect_all.size());
}

// Argument 1 of the pair: 0 the manual all-lines step, 2 a manual entry step, -1 the automatic cycle.
void BM_PayoutFrame(benchmark::State& state) {
    Machine machine;
    GameWnd* w = machine.window();
    if (!w) return state.SkipWithError("no machine window");
    w->onSuccess(machine.everyLineWins());
    w->setGameState(GameState::PAYOUT);
    const int kind = static_cast<int>(state.range(1));
    if (kind < 0) w->numAutoSpin = 1000;
    measure(state, machine, [kind](GameWnd& m) {
        m.autoSpinTimer = 0;
        if (kind >= 0) m.current = kind;
        m.winLineTimer = kind < 0 ? 0.81 : 1.01;  // this frame runs a step of the cycle
        step();
    });
}

}  // namespace

BENCHMARK(BM_SpinningFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameTakingInAnAllLinesReply)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PayoutFrame)->ArgsProduct({{0, 1}, {0, 2, -1}})->Unit(benchmark::kMicrosecond);
