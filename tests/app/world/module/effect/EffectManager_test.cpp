/*
 * Builds an EffectManager on a running scheduler and steps it by hand, frame by frame, to see when
 * effects end and where they go afterwards. An effect goes from READY over RUNNING to RUBBISH; a
 * cached one then waits in the pool under its id, and an uncached one is let go. The manager keeps
 * a job in the scheduler of the current run, so the scheduler has to exist before the manager and
 * outlive it. The last test needs no manager and looks up the display records by id and by field
 * conditions.
 */
#include "app/world/module/effect/EffectManager.h"

#include <gtest/gtest.h>

#include <set>

#include "app/Global.h"
#include "app/world/manager/SchedulerManager.h"
#include "app/world/module/effect/effect_display_proto.h"
#include "support/app_fixture.h"

namespace {

class EffectManagerTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The manager finds its scheduler through the global run, so the run is begun and the
        // scheduler started before the manager is built.
        Global::beginRun().schedulerMgr = std::make_shared<SchedulerManager>();
        scheduler().start();
        manager = std::make_unique<EffectManager>();
    }
    void TearDown() override {
        // Destroying the manager removes its job from the scheduler, so it goes while the run that
        // owns the scheduler is still there.
        manager.reset();
        AppTest::TearDown();
    }
    SchedulerManager& scheduler() { return *global().schedulerMgr; }
    // Moves the clock and the scheduler by the same 16 ms, so code that reads either sees the same
    // time pass.
    void frame() {
        clock.advanceMillis(16);
        scheduler().global_update(0.016f);
    }

    std::unique_ptr<EffectManager> manager;
    engine::NodePtr layerA = engine::Node::create();
    engine::NodePtr layerB = engine::Node::create();
};

TEST_F(EffectManagerTest, ACachedEffectEndsAtTheFirstFrameAndIsHandedOutAgainWithItsNewParent) {
    // A handle other than 0 shows that the constructor has already put the manager's job into the
    // scheduler.
    EXPECT_NE(manager->jobHandle(), 0);
    frame();  // nothing live: nothing happens
    auto effect = manager->createUIEffect(9, layerA, engine::Vec2{10, 20}, true);
    EXPECT_EQ(effect->getState(), EFFECT_DEFINE_STATE::READY);
    EXPECT_TRUE(logged("!!!!!!!!!!!!! EffectPool create 9"));
    frame();
    EXPECT_EQ(effect->getState(), EFFECT_DEFINE_STATE::READY) << "not played: it waits";
    effect->play();
    EXPECT_EQ(effect->getParent(), layerA.get());
    EXPECT_EQ(effect->getState(), EFFECT_DEFINE_STATE::RUNNING);
    EXPECT_FALSE(effect->getIsRunning()) << "it shows no content";

    frame();
    EXPECT_EQ(effect->getState(), EFFECT_DEFINE_STATE::RUBBISH);
    EXPECT_EQ(effect->getParent(), nullptr);
    EXPECT_TRUE(manager->effects().empty());
    // The pool is keyed by the id as text: the effect made with the number 9 waits under "9".
    EXPECT_EQ(manager->pool().waitingCount("9"), 1u);

    // Without this the "EffectPool create" line of the first request would still be found, and the
    // check for reuse below would fail.
    logLines.clear();
    auto again = manager->createUIEffect(9, layerB, std::nullopt, true);
    EXPECT_EQ(again, effect);
    EXPECT_FALSE(logged("EffectPool create")) << "taken from the pool";
    EXPECT_EQ(again->getState(), EFFECT_DEFINE_STATE::READY);
    again->play();
    // The pooled effect was last played on layerA, so this shows that the parent of the new
    // request replaces the old one.
    EXPECT_EQ(again->getParent(), layerB.get());
}

TEST_F(EffectManagerTest, AnUncachedEffectLeavesItsParentAndThePool) {
    // Leaving out the cache flag means uncached here, while createEffectByModel() caches when
    // nothing is said.
    auto effect = manager->createUIEffect(5, layerA, std::nullopt, std::nullopt);
    effect->play();
    // The weak pointer lets the test give up its own reference and still see whether the manager,
    // the layer or the pool keeps the effect alive.
    std::weak_ptr<BaseEffect> watch = effect;
    effect.reset();
    frame();
    EXPECT_TRUE(layerA->getChildren().empty());
    EXPECT_EQ(manager->pool().waitingCount("5"), 0u);
    EXPECT_TRUE(watch.expired()) << "nobody holds it any more";
}

TEST_F(EffectManagerTest, ALoopingEffectWithContentRunsUntilItsContentGoes) {
    auto effect = manager->createUIEffect(10, layerA, std::nullopt, false);
    auto content = engine::Node::create();
    effect->addChild(content);
    // Content, loop flag and record are set by hand: the content keeps the effect from ending at
    // its first frame, and record 10 makes it a battle effect.
    effect->p_effect = content;
    effect->p_isLoop = true;
    effect->m_configItem = effect_display_proto::get(10);
    effect->play();
    for (int i = 0; i < 100; ++i) frame();
    EXPECT_TRUE(effect->getIsRunning());
    EXPECT_TRUE(effect->getIsBattleEffect()) << "pos_type 1: on a creature";
    EXPECT_TRUE(manager->getBattleEffectIsFinish()) << "a looping battle effect does not hold the battle";
    effect->p_isLoop = false;
    // The 100 frames above took 1.6 s, far less than 100 s, so with looping off the effect is
    // still running and now holds the battle.
    effect->m_duration = 100;  // seconds
    EXPECT_FALSE(manager->getBattleEffectIsFinish());

    effect->removeChild(content);
    // The test's own pointer goes too, so that nothing here keeps the content alive; the effect
    // then ends for lack of content, long before its 100 seconds are over.
    content.reset();
    frame();
    EXPECT_EQ(effect->getState(), EFFECT_DEFINE_STATE::RUBBISH);
    EXPECT_TRUE(manager->getBattleEffectIsFinish());
}

TEST_F(EffectManagerTest, AnEffectWithoutADisplayRecordIsNoBattleEffect) {
    // Record 3 exists and has pos_type 2, yet the id alone does not count: getIsBattleEffect()
    // goes by the record in m_configItem.
    auto effect = manager->createUIEffect(3, layerA, std::nullopt, false);
    EXPECT_FALSE(effect->getIsBattleEffect());
    effect->m_configItem = effect_display_proto::get(10001);
    EXPECT_FALSE(effect->getIsBattleEffect()) << "pos_type 3: on a screen layer";
    // Record 11 has pos_type 2, so pos_type 1 and 2 both make a battle effect and 3 does not.
    effect->m_configItem = effect_display_proto::get(11);
    EXPECT_TRUE(effect->getIsBattleEffect());
    EXPECT_FALSE(manager->createBattleWorldEffect(11, {0, 0})) << "no battle world in this client";
}

TEST_F(EffectManagerTest, CleaningEmptiesTheListsAndThePoolAndKeepsTheJob) {
    auto kept = manager->createUIEffect(1, layerA, std::nullopt, true);
    kept->play();
    frame();
    auto live = manager->createEffectByModel(2, {layerB, {1, 2}});
    EXPECT_TRUE(live->p_isCached) << "a model's effect is cached unless told otherwise";
    live->play();
    // Effect 1 has ended and come back to the pool; effect 2 is still live and is not counted
    // until it returns.
    EXPECT_EQ(manager->pool().knownCount(), 1u);
    manager->doClean();
    EXPECT_TRUE(manager->effects().empty());
    EXPECT_EQ(manager->pool().knownCount(), 0u);
    // The job survives the cleaning, so the same manager can go on serving effects, as the next
    // lines do.
    EXPECT_TRUE(scheduler().hasJob(manager->jobHandle()));

    auto a = manager->createUIEffect(4, layerA, std::nullopt, true);
    a->play();
    // Unlike doClean(), this sends the live effects back through the pool: effect 4 leaves its
    // layer and waits there for reuse.
    manager->disposAllEffect();
    EXPECT_TRUE(manager->effects().empty());
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(manager->pool().waitingCount("4"), 1u);

    // The handle is copied first because the manager can no longer be asked once it is reset.
    const int job = manager->jobHandle();
    manager.reset();
    EXPECT_FALSE(scheduler().hasJob(job)) << "a manager that goes takes its job with it";
}

TEST(EffectDisplayProto, RecordsByIdAndByFieldConditions) {
    EXPECT_EQ(effect_display_proto::get().size(), 14u);
    EXPECT_EQ(effect_display_proto::get(9), effect_display_proto::get("9"));
    EXPECT_EQ((*effect_display_proto::get(9))["model_res"], "guwu.json");
    EXPECT_FALSE(effect_display_proto::get(13));

    // Collects the ids into a set, so the order in which the records are stored does not matter to
    // the comparisons.
    auto keys = [](const nlohmann::json& records) {
        std::set<std::string> found;
        for (const auto& [key, record] : records.items()) found.insert(key);
        return found;
    };
    std::vector<effect_display_proto::Condition> worldOnes{{"pos_type", 2}};
    EXPECT_EQ(keys(*effect_display_proto::fetch(worldOnes)), (std::set<std::string>{"11", "3"}));
    EXPECT_TRUE(worldOnes.empty()) << "the conditions are used up";
    // Both conditions must hold: record 10 has pos_type 1 as well, but it is not among the
    // results.
    std::vector<effect_display_proto::Condition> two{{"pos_type", 1}, {"duration", 500}};
    EXPECT_EQ(keys(*effect_display_proto::fetch(two)), (std::set<std::string>{"9", "5", "2", "1"}));
    // An empty list is not the same as no list: it gives nothing, or the part passed beside it
    // unchanged, while fetch() without arguments gives the full table.
    std::vector<effect_display_proto::Condition> none;
    EXPECT_FALSE(effect_display_proto::fetch(none)) << "an empty list and no part";
    EXPECT_EQ(effect_display_proto::fetch(none, nlohmann::json{{"x", 1}}), (nlohmann::json{{"x", 1}}));
    EXPECT_EQ(effect_display_proto::fetch(), effect_display_proto::get());
    std::vector<effect_display_proto::Condition> nothing{{"pos_type", 9}};
    // Conditions that match no record give an empty result that can be dereferenced, not a missing
    // one.
    EXPECT_TRUE(effect_display_proto::fetch(nothing)->empty());
}

}  // namespace
