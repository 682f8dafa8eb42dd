// The running client after many soft restarts. Goals: one frame of a lobby-sized tree (2,000 nodes,
// 500 actions, a tap) after 100 restarts within 5 % of the frame after the first start, so a restart
// leaves nothing behind that later frames pay for; and resident memory after 1,000 restarts, drawn
// into a real offscreen target, within 10 MiB of that after the first, whether the restarts come
// four or fifteen frames apart.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/AppConfig.h"
#include "app/GameStart.h"
#include "app/Global.h"
#include "bench/lobby_pieces.h"
#include "engine/render/null_renderer.h"
#include "engine/actions/action.h"
#include "engine/base/clock.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/render/renderer.h"
#include "engine/render/sdl_renderer.h"

using namespace engine;
using engine::NullRenderer;
using bench::Sway;

namespace {

constexpr int kPanels = 40;
constexpr int kChildrenPerPanel = 49;

// Adds panels of children to `scene`, an action on every fourth node and a listener on each panel.
void buildLobbyTree(Node& scene) {
    std::vector<NodePtr> nodes;
    for (int p = 0; p < kPanels; ++p) {
        auto panel = Node::create();
        panel->setPosition({static_cast<float>(p * 50), 100});
        panel->setContentSize({200, 200});
        scene.addChild(panel, p % 3);
        nodes.push_back(panel);
        for (int c = 0; c < kChildrenPerPanel; ++c) {
            auto child = Node::create();
            child->setContentSize({20, 20});
            child->setPosition({static_cast<float>(c * 4), static_cast<float>(c * 3)});
            panel->addChild(child, c % 5);
            nodes.push_back(child);
        }
        auto l = TouchListener::create();
        Node* n = panel.get();
        l->onTouchBegan = [n](const Touch& t) { return n->hitTest(t.location); };
        l->swallowTouches = true;
        Director::instance().eventDispatcher().addListenerWithSceneGraphPriority(l, n);
    }
    for (size_t i = 0; i * 4 < nodes.size(); ++i) nodes[i * 4]->runAction(std::make_shared<Sway>());
}

// The process's resident memory in MiB, from the kernel's own count.
double residentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// The client started as the desktop build starts it, then restarted softly `restarts` times, each time
// `framesApart` frames after the last; its frames run on a test clock. Quiet: the log is dropped.
class Client {
public:
    explicit Client(int restarts, int framesApart = 4)
        : writable_("/tmp/lumatide-restart-bench-" + std::to_string(::getpid())) {
        previousSink_ = setLogSink([](LogLevel, std::string_view) {});
        auto& director = Director::instance();
        director.reset();
        setClock(&clock_);
        auto& files = FileUtils::instance();
        files.setDefaultResourceRootPath(LUMATIDE_ASSET_DIR);
        files.setSearchPaths({"", LUMATIDE_GENERATED_ASSET_DIR});
        ConfigSources sources;
        sources.installedFile = std::string(LUMATIDE_SOURCE_DIR) + "/config/lumatide.json";
        AppConfig config = AppConfig::load(sources);
        config.applyOverride("deployment.writable_path=\"" + writable_ + "\"");
        GameStart::resetForTest();
        GameStart::launch(std::move(config));
        director.stepFrames(3);
        restart(restarts, framesApart);
    }
    void restart(int times, int framesApart) {
        for (int i = 0; i < times; ++i) {
            GameStart::restart();
            Director::instance().stepFrames(framesApart);
        }
    }
    ~Client() {
        Global::endRun();
        GameStart::resetForTest();
        Director::instance().reset();
        setClock(nullptr);
        setLogSink(previousSink_);
        std::error_code ignored;
        std::filesystem::remove_all(writable_, ignored);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

private:
    std::string writable_;
    TestClock clock_;
    LogSink previousSink_;
};

// Argument: the soft restarts before the frames are measured (0: the first start).
void BM_ClientFrameAfterRestarts(benchmark::State& state) {
    Client client(static_cast<int>(state.range(0)));
    auto& director = Director::instance();
    buildLobbyTree(*director.getRunningScene());
    NullRenderer renderer;
    director.setRenderer(&renderer);
    for (auto _ : state) {
        director.eventDispatcher().tap({1000, 150});
        director.stepFrames(1);
    }
    director.setRenderer(nullptr);
    state.counters["touch listeners"] = static_cast<double>(director.eventDispatcher().touchListenerCount());
    state.counters["search paths"] = static_cast<double>(FileUtils::instance().getSearchPaths().size());
}
BENCHMARK(BM_ClientFrameAfterRestarts)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);

// Argument: the frames between two restarts (4: a restart loop; 15: a quarter of a second). Every frame is
// drawn into a 1024 by 768 offscreen target, so the renderer's own copies of the pictures count.
void BM_ResidentMemoryOverRestarts(benchmark::State& state) {
    const int framesApart = static_cast<int>(state.range(0));
    OffscreenTarget target(1024, 768);
    auto& director = Director::instance();
    for (auto _ : state) {
        director.setRenderer(&target.renderer());
        Client client(1, framesApart);
        const double first = residentMiB();
        client.restart(999, framesApart);
        const double last = residentMiB();
        state.counters["RSS after 1 MiB"] = first;
        state.counters["RSS after 1000 MiB"] = last;
        state.counters["growth MiB"] = last - first;
        state.counters["device textures"] = static_cast<double>(target.renderer().uploadedTextureCount());
        director.setRenderer(nullptr);
    }
}
BENCHMARK(BM_ResidentMemoryOverRestarts)->Arg(4)->Arg(15)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
