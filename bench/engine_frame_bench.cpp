// One frame of the engine core on a lobby-sized tree: 2,000 nodes, 500 running actions,
// a touch dispatched through the scene graph, and a full visit. Goal: the frame under 1 ms.
#include <benchmark/benchmark.h>

#include "engine/actions/action.h"
#include "engine/core/director.h"
#include "engine/render/renderer.h"

using namespace engine;

namespace {

// A minimal endless interval action, so the benchmark measures the manager, not a curve.
class Sway final : public ActionInterval {
public:
    Sway() : ActionInterval(1.0f) {}
    void update(float t) override { getTarget()->setPositionX(t * 10.0f); }
    bool isDone() const override { return false; }
    void step(float dt) override {
        ActionInterval::step(dt);
        if (elapsed_ >= duration_) elapsed_ = 0;
    }
    std::shared_ptr<Action> clone() const override { return std::make_shared<Sway>(); }
};

// Draws nothing, so the benchmark measures the tree walk alone.
class NullRenderer final : public Renderer {
public:
    void beginFrame() override {}
    void endFrame() override {}
    void drawTexture(const Texture&, const TextureRegion&, const Rect&, const AffineTransform&, Color4B) override {}
    void drawTriangles(const Texture*, const Vertex*, size_t, const AffineTransform&) override {}
    void fillRect(const Rect&, const AffineTransform&, Color4B) override {}
    void pushClip(const Rect&, const AffineTransform&, bool) override {}
    void popClip() override {}
};

struct Lobby {
    std::vector<NodePtr> nodes;
    Lobby() {
        auto& director = Director::instance();
        director.reset();
        auto scene = Node::create<Scene>("Bench");
        director.runWithScene(scene);
        // 40 panels of 49 children each, plus the panels themselves and the scene: about 2,000 nodes.
        for (int p = 0; p < 40; ++p) {
            auto panel = Node::create();
            panel->setPosition(static_cast<float>(p * 50), 100);
            panel->setContentSize({200, 200});
            scene->addChild(panel, p % 3);
            nodes.push_back(panel);
            for (int c = 0; c < 49; ++c) {
                auto child = Node::create();
                child->setContentSize({20, 20});
                child->setPosition(static_cast<float>(c * 4), static_cast<float>(c * 3));
                panel->addChild(child, c % 5);
                nodes.push_back(child);
            }
        }
        for (size_t i = 0; i < 500; ++i) nodes[i * 3]->runAction(std::make_shared<Sway>());
        for (size_t i = 0; i < 40; ++i) {
            auto l = TouchListener::create();
            Node* n = nodes[i * 50].get();
            l->onTouchBegan = [n](const Touch& t) { return n->hitTest(t.location); };
            l->swallowTouches = true;
            director.eventDispatcher().addListenerWithSceneGraphPriority(l, n);
        }
    }
    ~Lobby() { Director::instance().reset(); }
};

void BM_CoreFrame(benchmark::State& state) {
    Lobby lobby;
    NullRenderer renderer;
    auto& director = Director::instance();
    director.setRenderer(&renderer);
    for (auto _ : state) {
        director.eventDispatcher().tap({1000, 150});
        director.mainLoop(1.0f / 60);
    }
    director.setRenderer(nullptr);
    state.counters["nodes"] = static_cast<double>(lobby.nodes.size());
}
BENCHMARK(BM_CoreFrame)->Unit(benchmark::kMicrosecond);

void BM_VisitPerNode(benchmark::State& state) {
    Lobby lobby;
    NullRenderer renderer;
    auto scene = Director::instance().getRunningScene();
    for (auto _ : state) scene->visit(renderer, DrawState{});
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lobby.nodes.size()));
}
BENCHMARK(BM_VisitPerNode)->Unit(benchmark::kMicrosecond);

}  // namespace
