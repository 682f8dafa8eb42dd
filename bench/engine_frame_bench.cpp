// One frame of the engine core on a lobby-sized tree (panels of 49 children, one running action per
// four nodes, 40 touch listeners), a tap dispatched through the scene graph and a full visit, against
// a flat-array loop doing the same arithmetic. The ratio benchmarks time both sides in one run.
// Goals:
//   BM_CoreOverFlat        the engine frame of 2,000 nodes within 3 times the flat loop
//   BM_Tap/2000, /32000    a tap costs the same whatever the number of nodes without listeners
//   BM_PerNodeScaling      frame cost per node at 32,000 nodes within 1.3 times that at 2,000
//   BM_Teardown/...        removing a scene costs the same per node at 2,000, 8,000 and 32,000
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "bench/flat_transform.h"
#include "bench/lobby_pieces.h"
#include "engine/render/null_renderer.h"
#include "bench/thread_cpu_clock.h"
#include "engine/actions/action.h"
#include "engine/core/director.h"
#include "engine/render/renderer.h"

using namespace engine;
using engine::NullRenderer;
using bench::Sway;

namespace {

using Clock = ThreadCpuClock;
constexpr int kChildrenPerPanel = 49;
constexpr int kListeners = 40;
constexpr float kFrame = 1.0f / 60;
constexpr Vec2 kTapPoint{1000, 150};

Vec2 panelPosition(int p) { return {static_cast<float>((p % 40) * 50), static_cast<float>(100 + (p / 40) * 3)}; }
Vec2 childPosition(int c) { return {static_cast<float>(c * 4), static_cast<float>(c * 3)}; }
int panelCount(int nodes) { return nodes / (kChildrenPerPanel + 1); }

// The scene: panels of 49 children, an action on every fourth node, listeners on the first 40 panels.
struct Lobby {
    std::shared_ptr<Scene> scene;
    std::vector<NodePtr> nodes;
    explicit Lobby(int nodeCount) {
        auto& director = Director::instance();
        director.reset();
        scene = Node::create<Scene>("Bench");
        director.runWithScene(scene);
        for (int p = 0; p < panelCount(nodeCount); ++p) {
            auto panel = Node::create();
            panel->setPosition(panelPosition(p));
            panel->setContentSize({200, 200});
            scene->addChild(panel, p % 3);
            nodes.push_back(panel);
            for (int c = 0; c < kChildrenPerPanel; ++c) {
                auto child = Node::create();
                child->setContentSize({20, 20});
                child->setPosition(childPosition(c));
                panel->addChild(child, c % 5);
                nodes.push_back(child);
            }
        }
        for (size_t i = 0; i * 4 < nodes.size(); ++i) nodes[i * 4]->runAction(std::make_shared<Sway>());
        for (size_t i = 0; i < kListeners; ++i) {
            auto l = TouchListener::create();
            Node* n = nodes[i * (kChildrenPerPanel + 1)].get();
            l->onTouchBegan = [n](const Touch& t) { return n->hitTest(t.location); };
            l->swallowTouches = true;
            director.eventDispatcher().addListenerWithSceneGraphPriority(l, n);
        }
    }
    // Removes the scene's tree with clean-up and drops it: what a scene switch does.
    void tearDown() {
        scene->removeAllChildren();
        nodes.clear();
    }
    ~Lobby() { Director::instance().reset(); }
};

// The same scene as flat arrays: what the frame computes, without the engine around it.
struct FlatScene {
    struct Item {
        float x, y, scaleX = 1, scaleY = 1, rotation = 0, anchorX = 0, anchorY = 0, width, height;
        int parent;  // index, -1 for the root
        AffineTransform world;
    };
    struct Sway {
        int item;
        float elapsed = 0, duration = 1;
    };
    std::vector<Item> items;
    std::vector<Sway> sways;

    explicit FlatScene(int nodeCount) {
        items.push_back({0, 0, 1, 1, 0, 0, 0, 0, 0, -1, {}});
        for (int p = 0; p < panelCount(nodeCount); ++p) {
            int panel = static_cast<int>(items.size());
            items.push_back({panelPosition(p).x, panelPosition(p).y, 1, 1, 0, 0, 0, 200, 200, 0, {}});
            for (int c = 0; c < kChildrenPerPanel; ++c)
                items.push_back({childPosition(c).x, childPosition(c).y, 1, 1, 0, 0, 0, 20, 20, panel, {}});
        }
        for (size_t i = 1; (i - 1) * 4 < items.size() - 1; ++i) sways.push_back({static_cast<int>(1 + (i - 1) * 4)});
    }

    static AffineTransform local(const Item& n) {
        return flatLocalTransform(n.x, n.y, n.scaleX, n.scaleY, n.rotation, n.anchorX, n.anchorY, n.width, n.height);
    }

    bool frame(float dt) {
        for (auto& s : sways) {
            s.elapsed += dt;
            if (s.elapsed >= s.duration) s.elapsed = 0;
            items[static_cast<size_t>(s.item)].x = std::clamp(s.elapsed / s.duration, 0.0f, 1.0f) * 10.0f;
        }
        for (auto& n : items) n.world = n.parent < 0 ? local(n) : items[static_cast<size_t>(n.parent)].world * local(n);
        const Item& target = items[1];
        Vec2 p = target.world.inverse().apply(kTapPoint);
        return p.x >= 0 && p.y >= 0 && p.x <= target.width && p.y <= target.height;
    }
};

// Seconds a call takes, the least of a few rounds of `reps` calls (the machine is shared).
template <class F>
double secondsPerCall(int reps, F&& f) {
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        auto t0 = Clock::now();
        for (int i = 0; i < reps; ++i) f();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count() / reps);
    }
    return best;
}

void BM_CoreFrame(benchmark::State& state) {
    Lobby lobby(static_cast<int>(state.range(0)));
    NullRenderer renderer;
    auto& director = Director::instance();
    director.setRenderer(&renderer);
    for (auto _ : state) {
        director.eventDispatcher().tap(kTapPoint);
        director.mainLoop(kFrame);
    }
    director.setRenderer(nullptr);
    state.counters["nodes"] = static_cast<double>(lobby.nodes.size());
}
BENCHMARK(BM_CoreFrame)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_FlatFrame(benchmark::State& state) {
    FlatScene flat(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(flat.frame(kFrame));
    state.counters["nodes"] = static_cast<double>(flat.items.size());
}
BENCHMARK(BM_FlatFrame)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Both frames interleaved in one run, as a ratio (goal: at most 3).
void BM_CoreOverFlat(benchmark::State& state) {
    Lobby lobby(2000);
    FlatScene flat(2000);
    NullRenderer renderer;
    auto& director = Director::instance();
    director.setRenderer(&renderer);
    Clock::duration ours{}, plain{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        director.eventDispatcher().tap(kTapPoint);
        director.mainLoop(kFrame);
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(flat.frame(kFrame));
        auto t2 = Clock::now();
        ours += t1 - t0;
        plain += t2 - t1;
    }
    director.setRenderer(nullptr);
    double ratio = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(plain).count();
    state.counters["ratio"] = ratio;
    state.SetLabel(ratio <= 3 ? "within the 3x goal" : "ABOVE the 3x goal");
}
BENCHMARK(BM_CoreOverFlat)->Unit(benchmark::kMicrosecond);

// A tap alone; its cost should follow the 40 listeners, not the nodes.
void BM_Tap(benchmark::State& state) {
    Lobby lobby(static_cast<int>(state.range(0)));
    auto& director = Director::instance();
    director.mainLoop(kFrame);
    for (auto _ : state) director.eventDispatcher().tap(kTapPoint);
    state.counters["nodes"] = static_cast<double>(lobby.nodes.size());
}
BENCHMARK(BM_Tap)->Arg(2000)->Arg(32000)->Unit(benchmark::kMicrosecond);

void BM_VisitPerNode(benchmark::State& state) {
    Lobby lobby(static_cast<int>(state.range(0)));
    NullRenderer renderer;
    for (auto _ : state) lobby.scene->visit(renderer, DrawState{});
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lobby.nodes.size()));
}
BENCHMARK(BM_VisitPerNode)->Arg(2000)->Arg(32000)->Unit(benchmark::kMicrosecond);

// Frame cost per node at 2,000 and 32,000 nodes (actions and nodes in proportion), measured in
// alternation, as a ratio (goal: at most 1.3).
void BM_PerNodeScaling(benchmark::State& state) {
    NullRenderer renderer;
    auto& director = Director::instance();
    auto perNode = [&](int nodes) {
        Lobby lobby(nodes);
        director.setRenderer(&renderer);
        double s = secondsPerCall(std::max(2, 64000 / nodes), [&] {
            director.eventDispatcher().tap(kTapPoint);
            director.mainLoop(kFrame);
        });
        director.setRenderer(nullptr);
        return s / static_cast<double>(lobby.nodes.size());
    };
    double small = 0, large = 0;
    for (auto _ : state) {
        small += perNode(2000);
        large += perNode(32000);
    }
    auto n = static_cast<double>(state.iterations());
    state.counters["ns/node 2k"] = small / n * 1e9;
    state.counters["ns/node 32k"] = large / n * 1e9;
    double ratio = large / small;
    state.counters["ratio"] = ratio;
    state.SetLabel(ratio <= 1.3 ? "within the 1.3x goal" : "ABOVE the 1.3x goal");
}
BENCHMARK(BM_PerNodeScaling)->Iterations(3)->Unit(benchmark::kMillisecond);

// Removing a scene's whole tree with clean-up; the time per node should not grow with the tree.
void BM_Teardown(benchmark::State& state) {
    double total = 0;
    size_t nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Lobby lobby(static_cast<int>(state.range(0)));
        nodes = lobby.nodes.size();
        state.ResumeTiming();
        auto t0 = Clock::now();
        lobby.tearDown();
        total += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.counters["ns/node"] = total / static_cast<double>(state.iterations()) / static_cast<double>(nodes) * 1e9;
}
BENCHMARK(BM_Teardown)->Arg(2000)->Arg(8000)->Arg(32000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
