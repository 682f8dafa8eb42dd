#pragma once
// The lobby controller on a running lobby scene with the small lobby windows installed (as the
// start-up installs them), a recording sign-in manager, and helpers to open, find and tap them.
#include <memory>
#include <string>
#include <vector>

#include "app/world/module/login/LoginManagerInterface.h"
#include "app/world/module/main_ui/LobbyPopup.h"
#include "app/world/module/main_ui/main_ui_fixture.h"
#include "engine/audio/audio_engine.h"
#include "engine/render/sdl_renderer.h"
#include "engine/ui/text.h"
#include "support/screenshot.h"

namespace testing_support {

class RecordingLogin : public LoginManagerInterface {
public:
    void firstLogin(LoginCallback) override { calls.push_back("firstLogin"); }
    void enter_lobby() override { calls.push_back("enter_lobby"); }
    void startBindPlat() override { calls.push_back("startBindPlat"); }
    std::vector<std::string> calls;
};

class SmallWindowsTest : public LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        login = std::make_shared<RecordingLogin>();
        global().loginMgr = login;
        installFakes();  // the lobby screen and bottom bar are not under test here
        makeController();
        runLobby();
    }
    // The frame size 1024x768 (4:3) or 1366x768 (16:9); the lobby scene is entered again for it.
    void useAspect(bool wide) {
        director().screen().frameSize = wide ? engine::Size{1366, 768} : engine::Size{1024, 768};
        runLobby();
    }
    template <class W>
    std::shared_ptr<W> open(std::string_view name) {
        popwnd().open(name);
        return std::dynamic_pointer_cast<W>(popwnd().getWndByName(name));
    }
    bool isOpen(std::string_view name) { return popwnd().isTrueOpen(name); }
    // The centre of a node on the screen.
    static engine::Vec2 centreOf(const engine::Node& node) {
        const engine::Size size = node.getContentSize();
        return node.convertToWorldSpace({size.width / 2, size.height / 2});
    }
    void tapOn(const engine::NodePtr& node) {
        ASSERT_TRUE(node);
        tapAt(centreOf(*node).x, centreOf(*node).y);
    }
    static std::string textOf(const engine::NodePtr& node) {
        auto text = std::dynamic_pointer_cast<engine::ui::Text>(node);
        return text ? text->getString() : std::string("<no text>");
    }
    static bool shown(const engine::NodePtr& node) { return node && node->isVisible(); }
    std::vector<std::string> played() {
        return dynamic_cast<engine::RecordingAudioBackend&>(engine::AudioEngine::instance().backend()).playedEffects();
    }
    void clearSounds() {
        dynamic_cast<engine::RecordingAudioBackend&>(engine::AudioEngine::instance().backend()).clear();
    }
    // Draws the current scene offscreen into build/screenshots/<name>.png.
    void screenshot(const std::string& name) {
        const engine::Size frame = director().screen().frameSize;
        engine::OffscreenTarget target(static_cast<int>(frame.width), static_cast<int>(frame.height));
        ASSERT_TRUE(target.valid());
        director().setRenderer(&target.renderer());
        director().drawFrame();
        director().setRenderer(nullptr);
        writeScreenshot(target.renderer().readFrame(), name);
    }

    std::shared_ptr<RecordingLogin> login;
};

}  // namespace testing_support
