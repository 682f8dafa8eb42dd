/*
 * Drives the application's start, restart and exit on a live engine and checks what one run may
 * hand to the next. A launch builds a run reachable through global(), and on Android it waits for
 * a permission answer before the managers exist. A restart cuts the old run off at once but builds
 * the next one at a frame boundary, so the tests step the director before looking at it. Jobs,
 * timers, listeners, pending scenes, caches and textures of the old run must then be gone, while
 * saved settings stay. The director, the caches and the file utilities are shared by both runs.
 */
#include "app/GameStart.h"

#include <memory>
#include <string>
#include <vector>

#include "app/GameHook.h"
#include "app/Global.h"
#include "app/utils/lan_tool.h"
#include "app/utils/num_node_util.h"
#include "app/utils/userdata_option.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/LanguageManager.h"
#include "app/world/manager/SchedulerManager.h"
#include "engine/actions/animation.h"
#include "engine/input/event_dispatcher.h"
#include "engine/platform/file_utils.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/texture.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/timeline.h"
#include "support/app_fixture.h"

namespace {

// Points the file utilities at the test assets and holds the event and permission records that
// several tests share.
class GameStartTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        auto& files = engine::FileUtils::instance();
        files.setDefaultResourceRootPath(LUMATIDE_TEST_ASSET_DIR);
        files.setSearchPaths({""});
    }

    // A running scene whose exit callback and whose touch listener record into `events`.
    std::shared_ptr<engine::Scene> runRecordingScene(const std::string& name) {
        auto scene = runScene(name);
        // The name is captured by value, because the callback outlives this function and its
        // reference parameter.
        scene->setOnExitCallback([this, name] { events.push_back("exit " + name); });
        auto listener = engine::TouchListener::create();
        listener->onTouchBegan = [this, name](const engine::Touch&) {
            events.push_back("touch " + name);
            return true;
        };
        // Tied to the scene node, so the listener belongs to that scene instead of standing on its
        // own as a fixed-priority one does. Returning true above claims the touch.
        director().eventDispatcher().addListenerWithSceneGraphPriority(listener, scene.get());
        return scene;
    }

    // Starts on the Android road and answers the first permission request; later requests wait in
    // `answers`, so after a restart the old scene stays on screen until the test answers.
    void launchAndroid() {
        GameStart::setPermissionRequest([this](GameStart::PermissionAnswer a) {
            answers.push_back(std::move(a));
            // True reports that the request was made, so the start goes on waiting for the answer.
            // Without a handler the start treats the permission as refused.
            return true;
        });
        GameStart::launch(testConfig("android"));
        // The first answer is given here, so the run is complete when this helper returns; the
        // request of a restarted run will be at index 1.
        answers.at(0)("1");
    }

    std::vector<std::string> events;
    std::vector<GameStart::PermissionAnswer> answers;
};

TEST_F(GameStartTest, ADesktopStartBuildsTheRunAndStartsTheScheduler) {
    GameStart::launch(testConfig("linux"));

    Global& g = global();
    EXPECT_EQ(g.runNumber(), Global::current().runNumber());
    ASSERT_TRUE(g.useroption);
    EXPECT_EQ(g.useroption->getOneThemeStateByID(1001), 1);
    ASSERT_TRUE(g.lanMgr);
    ASSERT_TRUE(g.lan_tool);
    ASSERT_TRUE(g.schedulerMgr);
    EXPECT_TRUE(g.schedulerMgr->isStarted());
    EXPECT_EQ(g.gameState, GLOBAL_GAME_STATE::GAMING);
    EXPECT_TRUE(g.FIRST_DAILY);
    EXPECT_EQ(g.SALE_TIME, 1800);
    EXPECT_TRUE(g.config.getBool("NEED_UPDATE"));
    // The first start of the day is also written to the saved settings, beside the FIRST_DAILY
    // flag of the run.
    EXPECT_TRUE(userdata_util::get_bool(setting_key::DailyFirstIn));
    // The frame statistics that the configuration switched on are hidden before the entry scene.
    EXPECT_FALSE(director().isDisplayStats());
    // A manager this client does not have yet: its call is skipped with one line.
    if (!g.networkMgr) {
        EXPECT_TRUE(logged("Global.networkMgr:StartHttpServer skipped"));
    }
    EXPECT_EQ(engine::FileUtils::instance().getWritablePath(), writable.string() + "/");
}

TEST_F(GameStartTest, TheTextLookupIsBuiltAfterTheLanguageManagerInTheSavedLanguage) {
    // Saved before the launch, because the language manager picks up the stored language while the
    // run is being built.
    userdata_util::save_int(USERDATA_KEY_INT_LANGUAGE, 3);
    GameStart::launch(testConfig());
    EXPECT_EQ(global().lanMgr->lan(), 3);
    auto day = global().lan_tool->localization().get("COMMON_DAY_STR");
    ASSERT_TRUE(day.has_value());
    // The Korean word shows that the text lookup was loaded for language 3, not for a default
    // language.
    EXPECT_EQ((*day)["word"], "일");

    // Position in this list is creation order. lan_tool at index 4 directly follows lanMgr at
    // index 3, since the lookup needs the language already chosen; inserting or moving an entry
    // means updating these indexes.
    auto order = GameHook::creationOrder();
    ASSERT_EQ(order.size(), 26u);
    EXPECT_EQ(order.front().field, "uiManager");
    EXPECT_EQ(order[3].field, "lanMgr");
    EXPECT_EQ(order[4].field, "lan_tool");
    EXPECT_EQ(order[7].field, "schedulerMgr");
    EXPECT_EQ(order.back().field, "raceMgr");
}

TEST_F(GameStartTest, OnAndroidTheStartWaitsForThePermissionAnswer) {
    GameStart::PermissionAnswer answer;
    int requests = 0;
    GameStart::setPermissionRequest([&](GameStart::PermissionAnswer a) {
        ++requests;
        // The answer is kept and not called, so launch returns with the run half built. At that
        // point the configuration is readable, with the Android DEBUG value 2, but there is no
        // scheduler and no game state.
        answer = std::move(a);
        return true;
    });
    GameStart::launch(testConfig("android"));
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(global().schedulerMgr);
    EXPECT_FALSE(global().gameState.has_value());
    EXPECT_EQ(global().config.getInt("DEBUG"), 2);

    answer("0");  // stored as it is; the login window decides what "0" means
    EXPECT_EQ(userdata_util::get_str(setting_key::READ_PHONE_STATE), "0");
    EXPECT_TRUE(global().schedulerMgr);
    EXPECT_EQ(global().gameState, GLOBAL_GAME_STATE::GAMING);
}

TEST_F(GameStartTest, OnAndroidARequestThatCannotBeMadeGoesOnAsRefused) {
    GameStart::launch(testConfig("android"));  // no bridge for the request
    // With no handler set, the start stores "0" itself and carries on to the gaming state, so a
    // missing bridge does not leave the game waiting.
    EXPECT_EQ(userdata_util::get_str(setting_key::READ_PHONE_STATE), "0");
    EXPECT_EQ(global().gameState, GLOBAL_GAME_STATE::GAMING);
    EXPECT_TRUE(logged("could not be made"));
}

TEST_F(GameStartTest, OnAndroidARestartAsksAgainAndTheOldRunsAnswerReachesNothing) {
    // This local vector hides the fixture's member of the same name, and the handler below fills
    // this one.
    std::vector<GameStart::PermissionAnswer> answers;
    GameStart::setPermissionRequest([&](GameStart::PermissionAnswer a) {
        answers.push_back(std::move(a));
        return true;
    });
    GameStart::launch(testConfig("android"));
    answers[0]("1");
    ASSERT_TRUE(global().schedulerMgr);

    GameStart::restart();
    // The next run's entry point runs at the frame boundary, and that is where the second
    // permission request is made.
    director().stepFrames(1);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(global().schedulerMgr);  // the new run waits
    answers[0]("stale");                  // a second answer for the old run
    EXPECT_FALSE(global().schedulerMgr);
    // The stored value is still "1", so the late answer was dropped before it reached the
    // settings, not just before it reached the new run's managers.
    EXPECT_EQ(userdata_util::get_str(setting_key::READ_PHONE_STATE), "1");
    answers[1]("2");
    EXPECT_EQ(userdata_util::get_str(setting_key::READ_PHONE_STATE), "2");
    EXPECT_TRUE(global().schedulerMgr);
}

TEST_F(GameStartTest, ARestartFromInsideAJobLeavesNothingOfTheOldRunAlive) {
    GameStart::launch(testConfig());
    runRecordingScene("OldScene");
    const std::uint64_t firstRun = global().runNumber();
    // These three values are moved away from their starting ones, so that the checks on the next
    // run can tell a fresh state from one carried over.
    global().config.set("NEED_UPDATE", false);
    global().FIRST_DAILY = false;
    global().role.lv = 30;

    std::vector<std::string> jobs;
    std::uint64_t runSeenAfterTheCall = 0;
    auto& oldScheduler = *global().schedulerMgr;
    oldScheduler.register_([&](float, std::int64_t) { jobs.push_back("old before"); }, 0, true, true);
    // Restarts from inside the scheduler's own loop, the hardest place for it: the scheduler being
    // torn down is still on the call stack.
    oldScheduler.register_([&](float, std::int64_t) {
        jobs.push_back("reply handler");
        GameStart::restart();
        GameStart::restart();  // a second call while the first is under way does nothing
        runSeenAfterTheCall = global().runNumber();
    });
    // Registered behind the restarting job and due in the same frame, so it would run if the
    // scheduler finished its pass after the restart.
    oldScheduler.register_([&](float, std::int64_t) { jobs.push_back("old after"); }, 0, true, true);
    bool oldTimerRan = false;
    // A timer on the scene bypasses the old run's scheduler manager, so it has to be stopped
    // separately.
    director().getRunningScene()->schedule([&](float) { oldTimerRan = true; }, 0, "old timer");

    // In this one frame "old before" runs, the reply handler restarts, and both "old after" and
    // the scene timer are dropped. The new run is created before the call returns.
    director().stepFrames(1);
    EXPECT_EQ(jobs, (std::vector<std::string>{"old before", "reply handler"}));
    EXPECT_EQ(runSeenAfterTheCall, firstRun);  // code after the call still sees its own run
    EXPECT_FALSE(oldTimerRan);

    // The next run exists, with everything back at its first values.
    Global& next = global();
    // One more, not two, although restart was called twice.
    EXPECT_EQ(next.runNumber(), firstRun + 1);
    EXPECT_TRUE(next.config.getBool("NEED_UPDATE"));
    EXPECT_TRUE(next.FIRST_DAILY);
    EXPECT_EQ(next.role.lv, 1);
    ASSERT_TRUE(next.schedulerMgr);
    bool newJobRan = false;
    next.schedulerMgr->register_([&](float, std::int64_t) { newJobRan = true; });

    // Three further frames give leftovers a chance to run, and they let the job registered in the
    // new run prove that its scheduler works.
    director().stepFrames(3);
    EXPECT_EQ(jobs.size(), 2u);  // no job of the old run ever again
    EXPECT_FALSE(oldTimerRan);
    EXPECT_TRUE(newJobRan);
    EXPECT_FALSE(GameStart::isRestarting());
}

TEST_F(GameStartTest, TheOldSceneTakesNoInputAndSkipsItsExitWhenTheNewRunsSceneReplacesIt) {
    // The Android road is used because the new run then waits for its answer, which leaves a
    // stretch of frames with the old scene still on screen.
    launchAndroid();
    auto oldScene = runRecordingScene("OldScene");
    // Drops the test's own reference, so that the test does not keep the old scene alive once it
    // is replaced.
    oldScene.reset();
    director().eventDispatcher().tap({10, 10});
    EXPECT_EQ(events, (std::vector<std::string>{"touch OldScene"}));

    // Three taps follow: straight after the call, after two frames, and after the replacement.
    // None may reach the old listener, so the record stays at the single touch made before the
    // restart.
    GameStart::restart();
    director().eventDispatcher().tap({10, 10});
    director().stepFrames(2);
    director().eventDispatcher().tap({10, 10});
    // Blocked from the call on, and still while the old scene shows and the new run waits.
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(director().getRunningScene()->getName(), "OldScene");

    // Index 1 is the new run's request. Answering it lets the start go on to its entry scene.
    answers.at(1)("1");
    if (director().currentScene()->getName() == "OldScene")  // a client without its scene manager
        director().replaceScene(engine::Node::create<engine::Scene>("EntryOfTheNewRun"));
    director().stepFrames(2);
    EXPECT_NE(director().getRunningScene()->getName(), "OldScene");
    EXPECT_FALSE(director().eventDispatcher().isInputBlocked());
    director().eventDispatcher().tap({10, 10});
    EXPECT_EQ(events, (std::vector<std::string>{"touch OldScene"}));  // no exit hook, no old listener
}

TEST_F(GameStartTest, ASceneSwitchTheOldRunAskedForIsDropped) {
    launchAndroid();
    runRecordingScene("OldScene");
    bool pendingEntered = false;
    auto pending = engine::Node::create<engine::Scene>("OldRunsLoadingScene");
    pending->setOnEnterCallback([&] { pendingEntered = true; });
    // The switch is requested but has not taken effect when the restart comes. If it survived, the
    // old run's loading scene would appear in the new run and its enter callback would fire.
    director().replaceScene(pending);
    pending.reset();
    GameStart::restart();
    director().stepFrames(2);
    EXPECT_FALSE(pendingEntered);
    EXPECT_EQ(director().getRunningScene()->getName(), "OldScene");
}

// What a run leaves in the engine once its entry scene shows.
struct RunShape {
    // The order of the paths counts as well as their number, since the vectors are compared whole.
    std::vector<std::string> searchPaths;
    size_t timelines = 0, animations = 0, touchListeners = 0, keyListeners = 0, sceneNodes = 0;
};

size_t countNodes(const engine::Node& node) {
    // The node itself counts as one, so a scene without children gives 1 and a larger result means
    // that it has content.
    size_t n = 1;
    for (const auto& child : node.getChildren()) n += countNodes(*child);
    return n;
}

// Takes the reading from the engine's shared objects. With no running scene the node count is 0.
RunShape shapeOfTheRun() {
    auto& dispatcher = engine::Director::instance().eventDispatcher();
    auto scene = engine::Director::instance().getRunningScene();
    return {engine::FileUtils::instance().getSearchPaths(),
            engine::ui::TimelineCache::instance().size(),
            engine::AnimationCache::instance().size(),
            dispatcher.touchListenerCount(),
            dispatcher.keyListenerCount(),
            scene ? countNodes(*scene) : 0};
}

// Compares field by field, so a failure names the kind of thing that was left over.
void expectSameShape(const RunShape& now, const RunShape& first) {
    EXPECT_EQ(now.searchPaths, first.searchPaths);
    EXPECT_EQ(now.timelines, first.timelines);
    EXPECT_EQ(now.animations, first.animations);
    EXPECT_EQ(now.touchListeners, first.touchListeners);
    EXPECT_EQ(now.keyListeners, first.keyListeners);
    EXPECT_EQ(now.sceneNodes, first.sceneNodes);
}

// Everything a run may leave behind in the engine: pictures, a machine's folder, cached layouts and
// animations, a fixed-priority listener.
void leaveTracesOfTheRun(engine::Node& holder, int run) {
    // The same picture is added twice on purpose: its folder must enter the search paths once.
    num_node_util::addSpriteToNode(holder, "photo.png");
    num_node_util::addSpriteToNode(holder, "photo.png");
    engine::FileUtils::instance().addSearchPath(
        engine::FileUtils::instance().getWritablePath() + "deploy/themes/1003/res/", true);
    engine::ui::LayoutLoader::instance().load("ui/Login/UpdateVersion.csb");
    // The run number is part of the key, so animations that are not cleared pile up from run to
    // run instead of replacing one another.
    engine::AnimationCache::instance().addAnimation("run " + std::to_string(run),
                                                    engine::Animation::create({"frame1.png"}, 0.1f));
    auto listener = engine::TouchListener::create();
    listener->onTouchBegan = [](const engine::Touch&) { return true; };
    // A fixed-priority listener does not belong to a scene, so removing the scene would not remove
    // it; the restart has to.
    engine::Director::instance().eventDispatcher().addListenerWithFixedPriority(listener, -1);
}

TEST_F(GameStartTest, AfterAHundredRestartsTheEngineHoldsWhatAFirstStartLeaves) {
    // Three frames after the entry point: the entry scene shows with its window, and no answer of
    // the (absent) download server has come yet.
    GameStart::launch(testConfig());
    director().stepFrames(3);
    const RunShape first = shapeOfTheRun();
    // Guards the baseline. If the first run had shown nothing, a hundred equally empty runs would
    // also compare as equal.
    ASSERT_GT(first.sceneNodes, 1u) << "the entry scene shows";
    ASSERT_GT(first.timelines, 0u) << "the entry scene's layouts are cached";

    int oldRunCallsInANewRun = 0;
    for (int run = 1; run <= 100; ++run) {
        SCOPED_TRACE("restart " + std::to_string(run));
        auto holder = engine::Node::create();
        holder->setContentSize({100, 100});
        director().getRunningScene()->addChild(holder);
        const size_t pathsBefore = engine::FileUtils::instance().getSearchPaths().size();
        leaveTracesOfTheRun(*holder, run);
        // Two more paths: one for the picture's folder, despite the two sprites, and one for the
        // theme folder.
        EXPECT_EQ(engine::FileUtils::instance().getSearchPaths().size(), pathsBefore + 2) << "the picture folder once";

        const std::uint64_t oldRun = global().runNumber();
        GameStart::restart();
        // Asked for after the restart, with the old run's number captured by value. The callback
        // adds 1 if it runs once a new run is current, so the total of 0 at the end allows it to
        // be dropped or to run early, but not to reach the new run.
        director().callAtFrameEnd([&, oldRun] { oldRunCallsInANewRun += global().runNumber() != oldRun; });
        // One frame brings the next run into being and three more match the three stepped before
        // the baseline was taken, so both shapes are read at the same age.
        director().stepFrames(1);  // the frame boundary where the next run's entry point runs
        director().stepFrames(3);
        ASSERT_EQ(global().runNumber(), oldRun + 1);
        expectSameShape(shapeOfTheRun(), first);
    }
    EXPECT_EQ(oldRunCallsInANewRun, 0);
}

TEST_F(GameStartTest, NoDeviceTextureOfAnOldRunOutlivesTheRestart) {
    // Restarts four frames apart, each run showing a picture of its own: every run's frames are drawn,
    // so the renderer holds a device copy of what each run showed.
    engine::OffscreenTarget target(256, 192);
    director().setRenderer(&target.renderer());
    // Takes the renderer away from the director however the test ends, including an ASSERT that
    // returns early. It is declared after the target and so destroyed first, while the renderer
    // still exists.
    struct Unset {
        ~Unset() { engine::Director::instance().setRenderer(nullptr); }
    } unset;
    // A 4 by 4 picture with three bytes per pixel, 48 bytes in all. It is saved to a real file so
    // that it goes through the normal loading path.
    engine::FrameImage picture{4, 4, std::vector<uint8_t>(4 * 4 * 3, 200)};
    const std::string pictureFile = (writable / "picture.png").string();
    ASSERT_TRUE(picture.savePng(pictureFile));
    GameStart::launch(testConfig());
    size_t firstRun = 0;
    for (int run = 0; run <= 40; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        if (run > 0) GameStart::restart();
        director().stepFrames(4);
        auto holder = engine::Node::create();
        director().getRunningScene()->addChild(holder);
        num_node_util::addSpriteToNode(*holder, pictureFile);
        director().stepFrames(1);
        // Read after the picture's frame was drawn, as a texture is counted once it has been
        // uploaded. Run 0 sets the figure; if old copies stayed, the count would grow with the
        // restarts.
        const size_t uploads = target.renderer().uploadedTextureCount();
        if (run == 0) firstRun = uploads;
        ASSERT_GT(firstRun, 0u) << "the picture is drawn";
        // A placeholder would mean that the file did not load, and equal counts would then say
        // nothing about the picture.
        ASSERT_FALSE(engine::TextureCache::instance().addImage(pictureFile)->isPlaceholder());
        EXPECT_EQ(uploads, firstRun) << "the uploads of the runs before are gone";
    }
}

TEST_F(GameStartTest, ARestartKeepsTheSettings) {
    GameStart::launch(testConfig());
    userdata_util::save_str(setting_key::fbid, "kept");
    GameStart::restart();
    director().stepFrames(1);
    EXPECT_EQ(userdata_util::get_str(setting_key::fbid), "kept");
}

TEST_F(GameStartTest, ASaveHeldBackIsOnDiskAfterARestartAndAfterExit) {
    GameStart::launch(testConfig());
    const std::string file = (writable / "UserDefault.json").string();
    const std::string key(setting_key::SHOP_SALE);
    // The last argument holds the write back: the value is set in memory, but the file does not
    // have it yet.
    userdata_util::save_int(setting_key::SHOP_SALE, 1799, true);
    // A second UserDefault opened on the same file reads what is on disk, not what the running
    // game holds; 0 is what it gives for a key that is not there.
    EXPECT_EQ(engine::UserDefault(file).getIntegerForKey(key), 0);
    GameStart::restart();
    // Checked before any frame is stepped, so the restart call itself has to write the value out.
    EXPECT_EQ(engine::UserDefault(file).getIntegerForKey(key), 1799);

    director().stepFrames(1);
    // A different number from the 1799 already on disk, so the last check can pass only if exit
    // wrote the file again.
    userdata_util::save_int(setting_key::SHOP_SALE, 1798, true);
    GameStart::exit();
    EXPECT_EQ(engine::UserDefault(file).getIntegerForKey(key), 1798);
}

TEST_F(GameStartTest, ExitEndsTheFrameLoopAndOutsideAndroidTheProcess) {
    GameStart::launch(testConfig());
    // Goes through the run's own exit, while the Android half below calls GameStart directly.
    global().exit();
    EXPECT_TRUE(director().isEnded());
    EXPECT_TRUE(GameStart::exitRequested());

    // Both marks of the first exit are cleared, or the Android checks would read what the desktop
    // half left behind.
    director().resetEnded();
    GameStart::resetForTest();
    GameStart::launch(testConfig("android"));
    GameStart::exit();
    EXPECT_TRUE(director().isEnded());
    EXPECT_FALSE(GameStart::exitRequested());  // the platform ends an Android process
}

TEST_F(GameStartTest, DoCleanCleansTheSchedulerAndSkipsAMissingEffectManager) {
    GameStart::launch(testConfig());
    // Gives the scheduler one job, so that the count of 0 after the cleaning means something.
    global().schedulerMgr->register_([](float, std::int64_t) {});
    global().effectMgr.reset();  // as in a run without an effect manager
    GameStart::doClean();
    EXPECT_EQ(global().schedulerMgr->jobCount(), 0u);
    // Emptying the job list is not enough: the scheduler must also have taken its update hook off
    // the director.
    EXPECT_FALSE(director().hasUpdateHook());
    EXPECT_TRUE(logged("GameStart.doClean"));
    EXPECT_TRUE(logged("Global.effectMgr:doClean skipped"));
}

}  // namespace
