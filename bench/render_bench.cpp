// A lobby-like frame (300 sprites from one sheet, 40 labels, 2 clipping nodes) drawn through the
// scene graph and the software backend, against the same copies made with plain SDL calls on an
// identical target. Goal: the scene graph frame within 1.5 times the plain copies.
// The copies are mostly the blitter's time, so BM_EngineSideOverFlat measures the engine's side alone:
// the visit and its draw commands into a renderer that records and discards them, against a flat loop
// over the same nodes producing the same commands. Goal: at most 2 times the flat loop.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/flat_transform.h"
#include "bench/thread_cpu_clock.h"
#include "engine/core/director.h"
#include "engine/core/scene.h"
#include "engine/render/clipping_node.h"
#include "engine/render/label.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"

namespace {
using namespace engine;

constexpr int kFrameWidth = 1024, kFrameHeight = 768;
constexpr int kSprites = 300, kLabels = 40, kFramesInSheet = 16, kCell = 120;

// A 512 by 512 sheet of 16 soft discs with alpha, 120 units each.
TexturePtr makeSheet() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 512, 512, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < 512; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < 512; ++x) {
            int cx = x % 128 - 60, cy = y % 128 - 60;
            bool inside = cx * cx + cy * cy < 58 * 58 && x % 128 < kCell && y % 128 < kCell;
            row[x] = inside ? (0xFF000000u | (uint32_t(x / 2) << 16) | (uint32_t(y / 2) << 8) | 0x60u) : 0u;
        }
    }
    return Texture::fromSurface(s, "bench-sheet");
}

// The lobby: a machine grid in two scrolling panels, a top bar and a bottom bar of labels.
std::shared_ptr<Scene> makeLobby() {
    auto sheet = makeSheet();
    auto& frames = SpriteFrameCache::instance();
    for (int i = 0; i < kFramesInSheet; ++i) {
        Rect r{float(i % 4 * 128), float(i / 4 * 128), kCell, kCell};
        frames.addSpriteFrame(SpriteFrame::create(sheet, r, false, {}, {kCell, kCell}),
                              "disc" + std::to_string(i) + ".png");
    }
    auto scene = Node::create<Scene>();
    Size visible = Director::instance().getVisibleSize();
    ClippingNodePtr panels[2];
    for (int p = 0; p < 2; ++p) {
        panels[p] = ClippingNode::create({0, 0, visible.width / 2 - 40, 900});
        panels[p]->setPosition(20 + p * visible.width / 2, 300);
        scene->addChild(panels[p]);
    }
    for (int i = 0; i < kSprites; ++i) {
        auto s = Sprite::createWithSpriteFrameName("disc" + std::to_string(i % kFramesInSheet) + ".png");
        float x = float((i * 137) % 1900 + 60), y = float((i * 71) % 1400 + 60);
        if (i % 3 == 0)
            scene->addChild(s);
        else
            panels[i % 2]->addChild(s);  // two thirds sit in the panels, partly cut off
        s->setPosition(i % 3 == 0 ? x : x / 2, i % 3 == 0 ? y : y * 0.6f);
        if (i % 5 == 0) s->setOpacity(180);
    }
    for (int i = 0; i < kLabels; ++i) {
        auto l = Label::createWithSystemFont("Machine " + std::to_string(i * 1234), "Arial", 36);
        l->setPosition(float(120 + (i % 8) * 240), i < 20 ? 1450.0f - float(i / 8) * 50 : 100.0f + float(i % 3) * 50);
        scene->addChild(l);
    }
    return scene;
}

// Records what a frame asks of the backend as plain copies: texture, source and target pixels.
class CopyRecorder : public Renderer {
public:
    struct Copy {
        SDL_Surface* surface;
        SDL_Rect src, dst;
        Color4B tint;
        int clip;  // index into clips, -1 for none
    };
    std::vector<Copy> copies;
    std::vector<SDL_Rect> clips;

    void beginFrame() override {}
    void endFrame() override {}
    void drawTexture(const Texture& t, const TextureRegion& region, const Rect& dest, const AffineTransform& m,
                     Color4B tint) override {
        Rect b = toPixels(m).applyToRect(dest);
        SDL_Rect src{int(region.rect.origin.x), int(region.rect.origin.y), int(region.rect.size.width),
                     int(region.rect.size.height)};
        copies.push_back({t.surface(), src, pixels(b), tint, stack_.empty() ? -1 : stack_.back()});
    }
    void drawTriangles(const Texture*, const Vertex*, size_t, const AffineTransform&) override {}
    void fillRect(const Rect&, const AffineTransform&, Color4B) override {}
    void pushClip(const Rect& rect, const AffineTransform& m, bool) override {
        clips.push_back(pixels(toPixels(m).applyToRect(rect)));
        stack_.push_back(int(clips.size()) - 1);
    }
    void popClip() override { stack_.pop_back(); }

private:
    static AffineTransform toPixels(const AffineTransform& m) {
        float s = float(kFrameHeight) / 1536;
        return AffineTransform{s, 0, 0, -s, 0, float(kFrameHeight)} * m;
    }
    static SDL_Rect pixels(const Rect& r) {
        auto px = [](float v) { return int(std::floor(v + 0.5f)); };
        return {px(r.minX()), px(r.minY()), px(r.maxX()) - px(r.minX()), px(r.maxY()) - px(r.minY())};
    }
    std::vector<int> stack_;
};

struct Fixture {
    OffscreenTarget target{kFrameWidth, kFrameHeight};
    std::shared_ptr<Scene> scene;
    // The plain baseline: its own identical target and the same pictures uploaded once.
    SDL_Surface* plainSurface = nullptr;
    SDL_Renderer* plain = nullptr;
    CopyRecorder recorded;
    std::vector<SDL_Texture*> plainTextures;

    Fixture() {
        Director::instance().screen().frameSize = {float(kFrameWidth), float(kFrameHeight)};
        scene = makeLobby();
        drawSceneFrame();  // labels render their text once
        scene->visit(recorded, DrawState{});
        plainSurface = SDL_CreateRGBSurfaceWithFormat(0, kFrameWidth, kFrameHeight, 32, SDL_PIXELFORMAT_RGB888);
        plain = SDL_CreateSoftwareRenderer(plainSurface);
        std::vector<std::pair<SDL_Surface*, SDL_Texture*>> uploaded;
        for (auto& c : recorded.copies) {
            SDL_Texture* t = nullptr;
            for (auto& [s, tex] : uploaded)
                if (s == c.surface) t = tex;
            if (!t) {
                t = SDL_CreateTextureFromSurface(plain, c.surface);
                SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
                uploaded.emplace_back(c.surface, t);
            }
            plainTextures.push_back(t);
        }
    }

    void drawSceneFrame() {
        auto& r = target.renderer();
        r.beginFrame();
        scene->visit(r, DrawState{});
        r.endFrame();
    }

    void drawPlainFrame() {
        SDL_RenderSetClipRect(plain, nullptr);
        SDL_SetRenderDrawColor(plain, 0, 0, 0, 255);
        SDL_RenderClear(plain);
        int clip = -1;
        for (size_t i = 0; i < recorded.copies.size(); ++i) {
            const auto& c = recorded.copies[i];
            if (c.clip != clip) {
                clip = c.clip;
                SDL_RenderSetClipRect(plain, clip < 0 ? nullptr : &recorded.clips[clip]);
            }
            SDL_SetTextureColorMod(plainTextures[i], c.tint.r, c.tint.g, c.tint.b);
            SDL_SetTextureAlphaMod(plainTextures[i], c.tint.a);
            SDL_RenderCopy(plain, plainTextures[i], &c.src, &c.dst);
        }
        SDL_RenderFlush(plain);
    }
};

// A draw command as the backend would receive it.
struct Command {
    enum Kind { Copy, PushClip, PopClip } kind;
    const Texture* texture;
    TextureRegion region;
    Rect rect;
    AffineTransform transform;
    Color4B tint;
};

// Records the frame's commands and drops them at the next frame.
class CommandRecorder final : public Renderer {
public:
    std::vector<Command> commands;
    void beginFrame() override { commands.clear(); }
    void endFrame() override {}
    void drawTexture(const Texture& t, const TextureRegion& region, const Rect& dest, const AffineTransform& m,
                     Color4B tint) override {
        commands.push_back({Command::Copy, &t, region, dest, m, tint});
    }
    void drawTriangles(const Texture*, const Vertex*, size_t, const AffineTransform&) override {}
    void fillRect(const Rect&, const AffineTransform&, Color4B) override {}
    void pushClip(const Rect& rect, const AffineTransform& m, bool) override {
        commands.push_back({Command::PushClip, nullptr, {}, rect, m, {}});
    }
    void popClip() override { commands.push_back({Command::PopClip, nullptr, {}, {}, {}, {}}); }
};

// The lobby's nodes as flat records in drawing order, each producing at most one command.
struct FlatDraw {
    struct Item {
        int parent;  // index of the parent's record, -1 for the scene
        float x, y, scaleX, scaleY, rotation, anchorX, anchorY, width, height;
        float opacity;
        Command::Kind kind;  // Copy, PushClip (a clipping node), or PopClip (where its children end)
        bool draws;
        const Texture* texture;
        TextureRegion region;
        Rect rect;
        AffineTransform world;
    };
    std::vector<Item> items;
    std::vector<Command> commands;

    void add(Node& node, int parent) {
        auto& item = items.emplace_back();
        item = {parent,
                node.getPositionX(),
                node.getPositionY(),
                node.getScaleX(),
                node.getScaleY(),
                node.getRotation(),
                node.getAnchorPoint().x,
                node.getAnchorPoint().y,
                node.getContentSize().width,
                node.getContentSize().height,
                node.getOpacity() / 255.0f,
                Command::Copy,
                false,
                nullptr,
                {},
                {},
                {}};
        int self = static_cast<int>(items.size()) - 1;
        if (auto* sprite = dynamic_cast<Sprite*>(&node); sprite && sprite->getSpriteFrame()) {
            const auto& frame = *sprite->getSpriteFrame();
            item.draws = true;
            item.texture = frame.getTexture().get();
            item.region = frame.region();
            item.rect = frame.trimmedRect();
        } else if (auto* label = dynamic_cast<Label*>(&node); label && label->texture()) {
            Size s = label->texture()->size();
            item.draws = true;
            item.texture = label->texture().get();
            item.region = {{0, 0, s.width, s.height}, false};
            item.rect = {0, 0, s.width, s.height};
        } else if (auto* clip = dynamic_cast<ClippingNode*>(&node)) {
            item.kind = Command::PushClip;
            item.draws = true;
            item.rect = clip->getClippingRegion();
        }
        for (auto& child : node.sortedChildren()) add(*child, self);
        if (item.kind == Command::PushClip) {
            auto& end = items.emplace_back(items[static_cast<size_t>(self)]);
            end.kind = Command::PopClip;
            end.parent = parent;
        }
    }

    static AffineTransform local(const Item& n) {
        return flatLocalTransform(n.x, n.y, n.scaleX, n.scaleY, n.rotation, n.anchorX, n.anchorY, n.width, n.height);
    }

    void frame() {
        commands.clear();
        for (auto& n : items) {
            if (n.kind == Command::PopClip) {
                commands.push_back({Command::PopClip, nullptr, {}, {}, {}, {}});
                continue;
            }
            const Item* parent = n.parent < 0 ? nullptr : &items[static_cast<size_t>(n.parent)];
            n.world = parent ? parent->world * local(n) : local(n);
            if (!n.draws) continue;
            if (n.kind == Command::PushClip) {
                commands.push_back({Command::PushClip, nullptr, {}, n.rect, n.world, {}});
                continue;
            }
            float opacity = n.opacity * (parent ? parent->opacity : 1.0f);
            auto alpha = static_cast<uint8_t>(std::clamp(opacity, 0.0f, 1.0f) * 255.0f + 0.5f);
            commands.push_back({Command::Copy, n.texture, n.region, n.rect, n.world, {255, 255, 255, alpha}});
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_SceneGraphFrame(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) f.drawSceneFrame();
    state.counters["copies"] = double(f.recorded.copies.size());
}
BENCHMARK(BM_SceneGraphFrame)->Unit(benchmark::kMillisecond);

void BM_PlainSdlCopies(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) f.drawPlainFrame();
    state.counters["copies"] = double(f.recorded.copies.size());
}
BENCHMARK(BM_PlainSdlCopies)->Unit(benchmark::kMillisecond);

// Both, interleaved in one run, as a ratio (goal: at most 1.5).
void BM_SceneGraphOverPlain(benchmark::State& state) {
    auto& f = fixture();
    using clock = ThreadCpuClock;
    clock::duration ours{}, plain{};
    for (auto _ : state) {
        auto t0 = clock::now();
        f.drawSceneFrame();
        auto t1 = clock::now();
        f.drawPlainFrame();
        auto t2 = clock::now();
        ours += t1 - t0;
        plain += t2 - t1;
    }
    double ratio = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(plain).count();
    state.counters["ratio"] = ratio;
    state.SetLabel(ratio <= 1.5 ? "within the 1.5 goal" : "ABOVE the 1.5 goal");
}
BENCHMARK(BM_SceneGraphOverPlain)->Unit(benchmark::kMillisecond);

// The engine's side alone: visit and draw commands into a recorder, against the flat loop making the
// same commands, interleaved in one run, as a ratio (goal: at most 2).
void BM_EngineSideOverFlat(benchmark::State& state) {
    auto& f = fixture();
    CommandRecorder recorder;
    FlatDraw flat;
    flat.add(*f.scene, -1);
    auto engineFrame = [&] {
        recorder.beginFrame();
        f.scene->visit(recorder, DrawState{});
        recorder.endFrame();
    };
    engineFrame();
    flat.frame();
    if (recorder.commands.size() != flat.commands.size()) {
        state.SkipWithError("the flat loop does not make the engine's commands");
        return;
    }
    using clock = ThreadCpuClock;
    clock::duration ours{}, plain{};
    for (auto _ : state) {
        auto t0 = clock::now();
        engineFrame();
        auto t1 = clock::now();
        flat.frame();
        auto t2 = clock::now();
        ours += t1 - t0;
        plain += t2 - t1;
        benchmark::DoNotOptimize(recorder.commands.data());
        benchmark::DoNotOptimize(flat.commands.data());
    }
    double ratio = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(plain).count();
    state.counters["commands"] = double(flat.commands.size());
    state.counters["ratio"] = ratio;
    state.SetLabel(ratio <= 2 ? "within the 2x goal" : "ABOVE the 2x goal");
}
BENCHMARK(BM_EngineSideOverFlat)->Unit(benchmark::kMicrosecond);

}  // namespace
