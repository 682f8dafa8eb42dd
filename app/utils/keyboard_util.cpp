/*
 * Connects key presses on a scene to confirmation alerts that restart or exit the game.
 * Registering calls both installers, and each checks the platform for itself, so at most one takes
 * effect. A press travels from a listening node to an alert, and only a yes-answer given in the
 * same run goes on to GameStart.
 */
#include "app/utils/keyboard_util.h"

#include "app/GameStart.h"
#include "app/Global.h"
#include "app/utils/quickLog.h"
#include "engine/core/director.h"
#include "engine/platform/device.h"

namespace keyboard_util {
namespace {

const std::string& platform() { return engine::Device::instance().getPlatformName(); }

// A node that hands the key presses to `onKey`, added to the scene.
void addKeyNode(engine::Node& scene, std::function<void(engine::KeyCode)> onKey) {
    auto node = engine::Node::create();
    auto listener = engine::KeyListener::create();
    listener->onKeyPressed = std::move(onKey);
    engine::Director::instance().eventDispatcher().addKeyListener(listener, node.get());
    scene.addChild(node);
}

// An alert whose yes-answer runs `onYes`, unless the run that asked has been replaced meanwhile.
void askThenRun(const char* title, const char* message, const char* yes, const char* no, void (*onYes)()) {
    // The answer arrives later through a callback, so the run number is taken now and compared
    // then. Whether a current run exists is tested before its number is read.
    const std::uint64_t run = global().runNumber();
    engine::Device::instance().showAlert(title, message, yes, no, [run, onYes](bool answeredYes) {
        if (!answeredYes) return;
        if (!Global::hasCurrent() || global().runNumber() != run) return;
        onYes();
    });
}

}  // namespace

void regist(engine::Node& scene) {
    pc(scene);
    android(scene);
}

void pc(engine::Node& scene) {
    if (platform() != "windows" && platform() != "mac") return;
    addKeyNode(scene, [](engine::KeyCode key) {
        if (key != engine::KeyCode::F5) return;
        askThenRun("警告", "确定要刷新游戏？", "确定", "取消", [] { GameStart::restart(); });
    });
}

void android(engine::Node& scene) {
    if (platform() != "android") return;
    // The scene may be gone when the delayed call fires, so a handle is captured instead of a
    // reference, and a failed lock ends the call.
    engine::NodeHandle target = scene.handle();
    scene.scheduleOnce(
        [target](float) {
            auto scenePtr = target.lock();
            if (!scenePtr) return;
            addKeyNode(*scenePtr, [](engine::KeyCode key) {
                if (key == engine::KeyCode::Back) BackKeyDownOp();
            });
        },
        kBackKeyDelay, "keyboard_util.android");
}

void BackKeyDownOp() {
    // Repeated here because this function can also be called directly, without the installer's
    // check.
    if (platform() != "android") return;
    quickLog::print(quickLog::here(), "back key pressed at", quickLog::dateText());
    askThenRun("Exit Lumatide", "Are you sure you want to exit the application?", "Yes", "No",
               [] { GameStart::exit(); });
}

}  // namespace keyboard_util
