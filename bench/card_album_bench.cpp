// The card album and its set page over generated card tables of 12 and 120 sets of ten cards, every
// card owned, on the lobby scene at 2048 x 1536:
//   BM_AlbumDragFrame   one album frame while a finger drags its scroll view: a touch move and an
//                       engine frame drawn on the software target (goal: under 4 ms at 120 sets);
//                       redrawn_px is the mean of the pixels the renderer drew again per frame
//   BM_AlbumDragRatio   both albums' drag frames in one run (goal: 120 sets within 1.5 times 12 sets)
//   BM_SetPageStep      one set-page step, the right arrow's move to the next set
//   BM_SetPageStepRatio both set pages' steps in one run (goal: 120 sets within 1.2 times 12 sets)
// The ratio benchmarks time both sides in turns, in thread CPU time, the other window hidden.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Global.h"
#include "app/define/layer_define.h"
#include "app/define/userdata_define.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/manager/UIManager.h"
#include "app/world/module/CollectCard/CollectCardData.h"
#include "app/world/module/CollectCard/CollectCardGroupWnd.h"
#include "app/world/module/CollectCard/CollectCardWnd.h"
#include "bench/client_run.h"
#include "bench/thread_cpu_clock.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/render/sdl_renderer.h"
#include "engine/ui/scroll_view.h"

namespace {

using namespace engine;
using nlohmann::json;

constexpr int kWidth = 2048, kHeight = 1536;
constexpr int kCardsPerSet = 10;

json table(const char* file) {
    const json rows = json::parse(FileUtils::instance().getStringFromFile(file), nullptr, false);
    return rows.is_array() ? rows : json::array();
}

// `sets` open sets of ten cards, made from the shipped sets in turn under new ids, every card owned once.
std::unique_ptr<CollectCardData> cardTables(int sets) {
    const json shippedSets = table(CollectCardData::kGroupTable), shippedCards = table(CollectCardData::kCardTable);
    json groups = json::array(), cards = json::array();
    std::vector<CardInfo> owned;
    for (int i = 0; i < sets && !shippedSets.empty(); ++i) {
        const json& model = shippedSets[static_cast<std::size_t>(i) % shippedSets.size()];
        const int groupID = CollectCardGroupWnd::kFirstSet + i;
        json set = model;
        set["groupID"] = groupID;
        set["isOpen"] = 1;
        set["limit"] = kCardsPerSet;
        groups.push_back(set);
        std::vector<json> modelCards;
        for (const json& card : shippedCards)
            if (card.value("groupID", 0) == model.value("groupID", 0)) modelCards.push_back(card);
        for (int k = 1; k <= kCardsPerSet; ++k) {
            json card = modelCards.empty() ? json::object() : modelCards[static_cast<std::size_t>(k - 1) % modelCards.size()];
            card["cardID"] = groupID * 100 + k;
            card["groupID"] = groupID;
            if (!card.contains("quality")) card["quality"] = 1;
            cards.push_back(card);
            owned.push_back({groupID * 100 + k, 1, groupID});
        }
    }
    auto data = std::make_unique<CollectCardData>(std::move(groups), std::move(cards),
                                                  table(CollectCardData::kQualityTable));
    data->updateAllCardsInfo(std::move(owned));
    return data;
}

// The client's managers on a running lobby scene, with the card tables of each set count asked for.
class CardRun {
public:
    CardRun() : run_("card-bench", kWidth, kHeight) {
        auto& director = Director::instance();
        // A player who has collected the first bonus: its popup would lie over the album and take the drag.
        userdata_util::save_bool(setting_key::FIRST_BONUS, false);
        global().sceneMgr->showWorld({});
        director.applyPendingScene();
        director.stepFrames(2);
    }
    ~CardRun() { windows_.clear(); }
    CardRun(const CardRun&) = delete;
    CardRun& operator=(const CardRun&) = delete;

    // A window over its own tables of `sets` sets, put on the popup layer of the lobby scene.
    template <class W, class... Args>
    std::shared_ptr<W> open(int sets, Args&&... args) {
        tables_.push_back(cardTables(sets));
        auto wnd = Node::create<W>(*tables_.back(), std::forward<Args>(args)...);
        if (auto layer = UIManager::getCurSceneLayer(MSG_LAYER)) layer->addChild(wnd);
        windows_.push_back(wnd);
        frame();
        return wnd;
    }
    // Only `shown` of the windows opened is visible.
    void showOnly(const NodePtr& shown) {
        for (const auto& w : windows_) w->setVisible(w == shown);
    }
    void frame() {
        run_.clock.advanceMillis(16);
        Director::instance().stepFrames(1);
    }
    EventDispatcher& touches() { return Director::instance().eventDispatcher(); }

private:
    bench::ClientRun run_;  // first made, last undone
    std::vector<std::unique_ptr<CollectCardData>> tables_;
    std::vector<NodePtr> windows_;
};

// The shared drag over the album's scroll view.
struct AlbumDrag : bench::ScrollDrag<CardRun> {
    AlbumDrag(CardRun& run, CollectCardWnd& album) : ScrollDrag(run, *album.scrollView()) {}
};

// One arrow step to the next set; from the last set it goes on at the first.
void nextSet(CollectCardGroupWnd& page) {
    if (page.groupID >= CollectCardGroupWnd::kFirstSet - 1 + page.maxGroupNum)
        page.groupID = CollectCardGroupWnd::kFirstSet - 1;
    page.step(+1);
}

void label(benchmark::State& state, double value, double goal, const std::string& unit) {
    state.SetLabel(std::string(value <= goal ? "within" : "ABOVE") + " the " + std::to_string(goal).substr(0, 3) +
                   unit + " goal");
}

double seconds(ThreadCpuClock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_AlbumDragFrame(benchmark::State& state) {
    CardRun run;
    OffscreenTarget target(kWidth, kHeight);
    auto album = run.open<CollectCardWnd>(static_cast<int>(state.range(0)));
    if (!album->scrollView() || !target.valid()) {
        state.SkipWithError("no album scroll view or no software target");
        return;
    }
    Director::instance().setRenderer(&target.renderer());
    double total = 0, redrawn = 0;
    {
        AlbumDrag drag(run, *album);
        const float before = album->scrollView()->getInnerContainerPosition().y;
        drag.frame();
        if (album->scrollView()->getInnerContainerPosition().y == before) {
            state.SkipWithError("the drag does not move the album");
            return;
        }
        for (auto _ : state) {
            const auto t0 = ThreadCpuClock::now();
            drag.frame();
            total += seconds(ThreadCpuClock::now() - t0);
            for (const Rect& part : target.renderer().damageThisFrame())
                redrawn += static_cast<double>(part.size.width * part.size.height);
        }
    }
    Director::instance().setRenderer(nullptr);
    const double meanMs = total * 1000 / static_cast<double>(state.iterations());
    state.counters["covers"] = static_cast<double>(album->covers().size());
    state.counters["cpu_ms"] = meanMs;
    state.counters["redrawn_px"] = redrawn / static_cast<double>(state.iterations());
    label(state, meanMs, 4.0, " ms");
}
BENCHMARK(BM_AlbumDragFrame)->Arg(12)->Arg(120)->Unit(benchmark::kMillisecond);

// Both albums dragged in one run, in turns of 16 frames, each shown alone in its turn.
void BM_AlbumDragRatio(benchmark::State& state) {
    CardRun run;
    OffscreenTarget target(kWidth, kHeight);
    auto small = run.open<CollectCardWnd>(12);
    auto large = run.open<CollectCardWnd>(120);
    if (!small->scrollView() || !large->scrollView() || !target.valid()) {
        state.SkipWithError("no album scroll view or no software target");
        return;
    }
    Director::instance().setRenderer(&target.renderer());
    std::unique_ptr<AlbumDrag> drag;
    const auto [smallTime, largeTime] = alternateTurns(
        state, 16,
        [&](bool toLarge) {
            drag.reset();
            run.showOnly(toLarge ? NodePtr(large) : NodePtr(small));
            drag = std::make_unique<AlbumDrag>(run, toLarge ? *large : *small);
            drag->frame();  // the first frame after the switch, outside the timing
        },
        [&] { drag->frame(); });
    drag.reset();
    Director::instance().setRenderer(nullptr);
    const double ratio = seconds(largeTime) / seconds(smallTime);
    state.counters["ratio"] = ratio;
    label(state, ratio, 1.5, "x");
}
BENCHMARK(BM_AlbumDragRatio)->Iterations(16 * 8)->Unit(benchmark::kMillisecond);

void BM_SetPageStep(benchmark::State& state) {
    CardRun run;
    auto page = run.open<CollectCardGroupWnd>(static_cast<int>(state.range(0)), CollectCardGroupWnd::kFirstSet);
    if (page->tiles.size() != kCardsPerSet) {
        state.SkipWithError("the set page built no tiles");
        return;
    }
    for (auto _ : state) nextSet(*page);
    state.counters["sets"] = page->maxGroupNum;
}
BENCHMARK(BM_SetPageStep)->Arg(12)->Arg(120)->Unit(benchmark::kMicrosecond);

// Both set pages stepped in one run, in turns of 240 steps (every set of either page at least twice).
void BM_SetPageStepRatio(benchmark::State& state) {
    CardRun run;
    auto small = run.open<CollectCardGroupWnd>(12, CollectCardGroupWnd::kFirstSet);
    auto large = run.open<CollectCardGroupWnd>(120, CollectCardGroupWnd::kFirstSet);
    if (small->tiles.size() != kCardsPerSet || large->tiles.size() != kCardsPerSet) {
        state.SkipWithError("a set page built no tiles");
        return;
    }
    ThreadCpuClock::duration smallTime{}, largeTime{};
    constexpr int kTurn = 240;
    int steps = 0;
    CollectCardGroupWnd* timed = nullptr;
    for (auto _ : state) {
        if (steps++ % kTurn == 0) timed = timed == small.get() ? large.get() : small.get();
        const auto t0 = ThreadCpuClock::now();
        nextSet(*timed);
        (timed == small.get() ? smallTime : largeTime) += ThreadCpuClock::now() - t0;
    }
    const double ratio = seconds(largeTime) / seconds(smallTime);
    state.counters["ratio"] = ratio;
    label(state, ratio, 1.2, "x");
}
BENCHMARK(BM_SetPageStepRatio)->Iterations(240 * 40)->Unit(benchmark::kMicrosecond);

}  // namespace
