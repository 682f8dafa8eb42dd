// Frames of the 100-line machine (1004) with all five reels turning at full speed: a plain spinning
// frame, the frame that takes in a reply in which every payline wins with five cells (100 frame groups
// with their clipped lines), and payout frames of the manual cycle's all-lines step, an entry step and
// the automatic cycle. Argument 0 measures the update (machine window, actions, tree visit) against a
// renderer that draws nothing, goal under 2 ms; argument 1 draws the same frames on the software target.
// BM_DrawnOverPlain puts the drawing of such frames against plain SDL calls, goal within 1.5x.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>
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
#include "engine/render/null_renderer.h"
#include "bench/thread_cpu_clock.h"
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

constexpr int kFrameWidth = 1024, kFrameHeight = 768;

// Records what one frame asks of the backend, in target pixels: picture copies and the untextured
// triangles of the line strokes and frames; replays them with plain SDL calls on a target of its own.
class PlainReplay final : public engine::Renderer {
public:
    PlainReplay() {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, kFrameWidth, kFrameHeight, 32, SDL_PIXELFORMAT_RGB888);
        sdl_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    }
    ~PlainReplay() override {
        for (auto& [s, t] : textures_) SDL_DestroyTexture(t);
        if (sdl_) SDL_DestroyRenderer(sdl_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    PlainReplay(const PlainReplay&) = delete;
    PlainReplay& operator=(const PlainReplay&) = delete;
    bool valid() const { return sdl_ != nullptr; }

    void beginFrame() override {}
    void endFrame() override {}
    void drawTexture(const engine::Texture& t, const engine::TextureRegion& region, const engine::Rect& dest,
                     const engine::AffineTransform& m, engine::Color4B tint) override {
        const engine::Rect b = toPixels(m).applyToRect(dest);
        auto px = [](float v) { return static_cast<int>(std::floor(v + 0.5f)); };
        const SDL_Rect src{px(region.rect.origin.x), px(region.rect.origin.y), px(region.rect.size.width),
                           px(region.rect.size.height)};
        const SDL_Rect dst{px(b.minX()), px(b.minY()), px(b.maxX()) - px(b.minX()), px(b.maxY()) - px(b.minY())};
        copies_.push_back({textureOf(t.surface()), src, dst, tint});
    }
    void drawTriangles(const engine::Texture* texture, const engine::Vertex* v, std::size_t count,
                       const engine::AffineTransform& transform) override {
        if (texture) return;  // the machine's textured triangles are skeletons, drawn as pictures here
        const engine::AffineTransform m = toPixels(transform);
        for (std::size_t i = 0; i < count - count % 3; ++i) {
            const engine::Vec2 p = m.apply(v[i].position);
            triangles_.push_back({{p.x, p.y}, {v[i].color.r, v[i].color.g, v[i].color.b, v[i].color.a}, {0, 0}});
        }
    }
    void fillRect(const engine::Rect&, const engine::AffineTransform&, engine::Color4B) override {}
    void pushClip(const engine::Rect&, const engine::AffineTransform&, bool) override {}
    void popClip() override {}

    void replay() {
        SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
        SDL_RenderClear(sdl_);
        for (const Copy& c : copies_) {
            if (!c.texture) continue;
            SDL_SetTextureColorMod(c.texture, c.tint.r, c.tint.g, c.tint.b);
            SDL_SetTextureAlphaMod(c.texture, c.tint.a);
            SDL_RenderCopy(sdl_, c.texture, &c.src, &c.dst);
        }
        SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
        if (!triangles_.empty())
            SDL_RenderGeometry(sdl_, nullptr, triangles_.data(), static_cast<int>(triangles_.size()), nullptr, 0);
        SDL_RenderFlush(sdl_);
    }
    std::size_t commands() const { return copies_.size() + triangles_.size() / 3; }

private:
    struct Copy {
        SDL_Texture* texture;
        SDL_Rect src, dst;
        engine::Color4B tint;
    };
    static engine::AffineTransform toPixels(const engine::AffineTransform& m) {
        const float s = static_cast<float>(kFrameHeight) / 1536;
        return engine::AffineTransform{s, 0, 0, -s, 0, static_cast<float>(kFrameHeight)} * m;
    }
    SDL_Texture* textureOf(SDL_Surface* surface) {
        if (!surface) return nullptr;
        for (auto& [s, t] : textures_)
            if (s == surface) return t;
        SDL_Texture* t = SDL_CreateTextureFromSurface(sdl_, surface);
        if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        textures_.emplace_back(surface, t);
        return t;
    }
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::vector<Copy> copies_;
    std::vector<SDL_Vertex> triangles_;
    std::vector<std::pair<SDL_Surface*, SDL_Texture*>> textures_;
};

// Runs `frame` per iteration with the renderer of the argument: nothing drawn (0) or software (1).
template <class Frame>
void measure(benchmark::State& state, Machine& machine, Frame frame) {
    auto& director = engine::Director::instance();
    engine::NullRenderer nothing;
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

// The drawing of one frame on the software target against the same pictures and strokes drawn with
// plain SDL calls, interleaved in one run, as a ratio (goal: at most 1.5). Argument: 0 spinning, 1 the
// all-lines step, 2 an entry step (its frames and clipped line).
void BM_DrawnOverPlain(benchmark::State& state) {
    Machine machine;
    GameWnd* w = machine.window();
    if (!w) return state.SkipWithError("no machine window");
    if (state.range(0) > 0) {
        w->onSuccess(machine.everyLineWins());
        w->getResultFromRemote = false;
        w->hideAllLines();
        w->current = state.range(0) == 1 ? 0 : 2;
        w->showWinLinesLooped();
    }
    auto& director = engine::Director::instance();
    director.screen().frameSize = {static_cast<float>(kFrameWidth), static_cast<float>(kFrameHeight)};
    engine::OffscreenTarget target(kFrameWidth, kFrameHeight);
    PlainReplay plain;
    if (!target.valid() || !plain.valid()) return state.SkipWithError("no software target");
    director.getRunningScene()->visit(plain, engine::DrawState{});
    director.setRenderer(&target.renderer());
    using clock = ThreadCpuClock;
    clock::duration ours{}, theirs{};
    for (auto _ : state) {
        const auto t0 = clock::now();
        director.drawFrame();
        const auto t1 = clock::now();
        plain.replay();
        const auto t2 = clock::now();
        ours += t1 - t0;
        theirs += t2 - t1;
    }
    director.setRenderer(nullptr);
    const double ratio = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(theirs).count();
    state.counters["ratio"] = ratio;
    state.counters["plain commands"] = static_cast<double>(plain.commands());
    state.SetLabel(ratio <= 1.5 ? "within the 1.5 goal" : "ABOVE the 1.5 goal");
}

}  // namespace

BENCHMARK(BM_DrawnOverPlain)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpinningFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameTakingInAnAllLinesReply)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PayoutFrame)->ArgsProduct({{0, 1}, {0, 2, -1}})->Unit(benchmark::kMicrosecond);
