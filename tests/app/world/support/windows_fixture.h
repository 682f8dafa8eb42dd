/*
 * Starts a client run in which the window and scene managers are real and the feature managers
 * around them are fakes. The fakes append to one shared call list, so a test can check the order
 * of calls across managers. TestFeature registers its windows with the real popup manager, which
 * calls back into its static open and close functions; these build the window in a layer of the
 * current scene and count what happened. A window can open only when that layer exists, so tests
 * call runLobby or show another scene first.
 */
#pragma once
// A client run for the window and scene tests: the shipped assets and the generated placeholder art on
// the search paths, the managers of the start-up, recording stand-ins for the feature managers the
// scenes hand over to, and test windows registered the way a feature manager registers its own.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/GameHook.h"
#include "app/Global.h"
#include "app/define/layer_define.h"
#include "app/world/base/BaseWnd.h"
#include "app/world/base/KeptWnd.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/manager/UIManager.h"
#include "app/world/module/entergame/EnterGameManagerInterface.h"
#include "app/world/module/game/GameData.h"
#include "app/world/module/game/GameManagerInterface.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "app/world/module/notify/NotifyManagerInterface.h"
#include "engine/actions/animation.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"
#include "support/app_fixture.h"

namespace testing_support {

// Keeps the arguments of the open that built it; a later open that finds the window still there
// leaves them as they are.
class TestWnd : public BaseWnd {
public:
    void initComplete() override { ++initCompleteCalls; }
    WndArgs openArgs;
    int initCompleteCalls = 0;
};

// Test windows under window names, built the way the feature managers build theirs: the open function
// creates the window once into its layer of the current scene, a result window keeps the function of
// its first open argument, and the close function calls it with the window's name and the first close
// argument before it destroys the window.
class TestFeature {
public:
    // The two counters measure different things: opens rises only when a window is built, closes
    // on every close call, even with no window there. Opening twice and closing twice therefore
    // gives 1 and 2. The duringOpen and duringClose hooks let a test act in the middle of either
    // function.
    struct Window {
        std::string name;
        int layer = WND_LAYER;
        bool resultWindow = false;
        KeptWnd<TestWnd> kept;
        int opens = 0;   // windows built
        int closes = 0;  // close function calls
        std::function<void(const WndArgs&)> duringOpen, duringClose;
    };

    // Adding a name again puts a new Window with zeroed counters in its place, so a reference
    // returned earlier for that name must not be used any more.
    Window& add(std::string_view name, int layer, bool resultWindow = false) {
        auto& w = windows[std::string(name)];
        w = std::make_shared<Window>();
        w->name = std::string(name);
        w->layer = layer;
        w->resultWindow = resultWindow;
        // The registered functions hold only a weak pointer, so they don't keep the window's
        // record alive. Once it is gone, open returns null and close does nothing.
        std::weak_ptr<Window> weak = w;
        global().popwndMgr->registFunc(name, {[weak](const WndArgs& args) { return open(weak.lock(), args); },
                                              [weak](const WndArgs& args) { close(weak.lock(), args); }});
        return *w;
    }
    // Throws std::out_of_range for a name that was never added, instead of creating an empty
    // entry.
    Window& operator[](std::string_view name) { return *windows.at(std::string(name)); }

    std::map<std::string, std::shared_ptr<Window>> windows;

private:
    static std::shared_ptr<BaseWnd> open(const std::shared_ptr<Window>& w, const WndArgs& args) {
        if (!w) return nullptr;
        // A window still held is returned as it is: nothing is counted, the hook doesn't run and
        // the new arguments are dropped.
        if (auto held = w->kept.get()) return held;
        auto layer = UIManager::getCurSceneLayer(w->layer);
        // Checked before anything is created, so a failed open leaves the counter and the kept
        // window untouched.
        if (!layer) return nullptr;
        auto wnd = engine::Node::create<TestWnd>();
        wnd->openArgs = args;
        if (w->resultWindow)
            if (auto* f = wndArg<WndResultFunc>(args, 0, w->name)) wnd->callback = *f;
        layer->addChild(wnd);
        // Kept before the hook runs, so opening the same name from inside duringOpen gets this
        // window and doesn't build a second one.
        w->kept.keep(wnd);
        ++w->opens;
        if (w->duringOpen) w->duringOpen(args);
        return wnd;
    }
    static void close(const std::shared_ptr<Window>& w, const WndArgs& args) {
        if (!w) return;
        ++w->closes;
        if (w->duringClose) w->duringClose(args);
        // Looked up after the hook, so a window that duringClose has already got rid of is neither
        // reported nor destroyed a second time.
        auto wnd = w->kept.get();
        if (!wnd) return;
        // The result goes out before the window is destroyed, so the callback runs while it still
        // exists. A close without arguments reports an empty std::any.
        if (wnd->callback) wnd->callback(w->name, args.empty() ? std::any() : args[0]);
        wnd->toDestory();
        w->kept.forget();
    }
};

// Stand-ins for the managers the scenes hand over to; each call is written to `calls`.
struct SceneCalls {
    // Entries read "manager:method" in the order of the calls, whichever fake made them.
    std::vector<std::string> calls;
};
class FakeEnterGame : public EnterGameManagerInterface {
public:
    explicit FakeEnterGame(SceneCalls& log) : log_(log) {}
    void startEnterGame() override { log_.calls.push_back("entergameMgr:startEnterGame"); }

private:
    SceneCalls& log_;
};
class FakeUICenter : public UICenterManagerInterface {
public:
    explicit FakeUICenter(SceneCalls& log) : log_(log) {}
    void setData(SceneData d) override {
        data = std::move(d);
        log_.calls.push_back("uicenterMgr:setData");
    }
    void initUI() override { log_.calls.push_back("uicenterMgr:initUI"); }
    void doClean() override { log_.calls.push_back("uicenterMgr:doClean"); }
    void modifyVip(int points) override {
        vipPoints.push_back(points);
        log_.calls.push_back("uicenterMgr:modifyVip");
    }
    SceneData data;
    std::vector<int> vipPoints;

private:
    SceneCalls& log_;
};
class FakeGame : public GameManagerInterface {
public:
    explicit FakeGame(SceneCalls& log) : log_(log) {}
    void setData(SceneParams d) override {
        data = std::move(d);
        log_.calls.push_back("gameMgr:setData");
    }
    void startEnterGame() override { log_.calls.push_back("gameMgr:startEnterGame"); }
    void doClean() override { log_.calls.push_back("gameMgr:doClean"); }
    void _closeWnd() override { log_.calls.push_back("gameMgr:_closeWnd"); }
    void refresh() override { log_.calls.push_back("gameMgr:refresh"); }
    bool hasGameWnd() const override { return false; }
    // Answers with the tag of the last setData, so a test picks the machine through the scene
    // parameters.
    std::optional<int> machineId() const override { return data.tag; }
    void hideSpinAutoBtn() override { log_.calls.push_back("gameMgr:hideSpinAutoBtn"); }
    const GameData& m_data() const override { return tables; }
    SceneParams data;
    // Empty containers instead of null values, so code that walks the tables finds no entries.
    GameData tables{nlohmann::json::array(), nlohmann::json::object(), nlohmann::json::array(),
                    nlohmann::json::array()};

private:
    SceneCalls& log_;
};
class FakeNotify : public NotifyManagerInterface {
public:
    explicit FakeNotify(SceneCalls& log) : log_(log) {}
    void stop_receiv_notify() override { log_.calls.push_back("notifyMgr:stop_receiv_notify"); }
    void insert_msg(const nlohmann::json& notice) override {
        notices.push_back(notice);
        log_.calls.push_back("notifyMgr:insert_msg");
    }
    void start_receiv_notify() override { log_.calls.push_back("notifyMgr:start_receiv_notify"); }
    std::vector<nlohmann::json> notices;

private:
    SceneCalls& log_;
};

class WindowsTest : public AppTest {
protected:
    // The order matters: global() needs the run that beginRun starts, the config is in place
    // before the start-up hook, and the fakes go in after it so that they are what the managers'
    // slots hold during the test.
    void SetUp() override {
        AppTest::SetUp();
        auto& files = engine::FileUtils::instance();
        files.setDefaultResourceRootPath(LUMATIDE_TEST_ASSET_DIR);
        files.setSearchPaths({"", LUMATIDE_TEST_GENERATED_ASSET_DIR});
        Global::beginRun();
        global().config = testConfig().tableFor("linux");
        GameHook::on_startup();
        global().entergameMgr = std::make_shared<FakeEnterGame>(scenes);
        uicenter = std::make_shared<FakeUICenter>(scenes);
        global().uicenterMgr = uicenter;
        game = std::make_shared<FakeGame>(scenes);
        global().gameMgr = game;
        global().notifyMgr = std::make_shared<FakeNotify>(scenes);
    }
    // Goes from the run to the scene to the caches, so the users of frames and textures are
    // dropped before the caches are emptied and the next test starts with none.
    void TearDown() override {
        Global::endRun();
        director().reset();
        engine::SpriteFrameCache::instance().removeSpriteFrames();
        engine::TextureCache::instance().removeAllTextures();
        engine::AnimationCache::instance().purge();
        AppTest::TearDown();
    }

    PopWindowManager& popwnd() { return *global().popwndMgr; }
    SceneManager& sceneMgr() { return *global().sceneMgr; }
    std::shared_ptr<engine::Scene> curScene() { return sceneMgr().curScene(); }
    engine::NodePtr layer(int tag) { return UIManager::getCurSceneLayer(tag); }
    // The lobby scene, running: it has every layer but the loading layer.
    void runLobby() {
        // The scene is applied here at once, so the lobby is current without a frame having run.
        sceneMgr().showWorld({});
        director().applyPendingScene();
    }
    void tapAt(float x, float y) { director().eventDispatcher().tap({x, y}); }

    // Declared ahead of the fakes below, which refer to it, and so destroyed after them.
    SceneCalls scenes;
    TestFeature feature;
    std::shared_ptr<FakeUICenter> uicenter;
    std::shared_ptr<FakeGame> game;
};

}  // namespace testing_support
