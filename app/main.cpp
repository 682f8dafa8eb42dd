// The client's entry point: reads the run options and the configuration, then starts the client
// inside the engine loop.
#include <string>
#include <utility>
#include <vector>

#include "app/AppConfig.h"
#include "app/GameStart.h"
#include "app/bridge/MorvelUtils.h"
#include "app/utils/userdata_util.h"
#include "engine/core/director.h"
#include "engine/core/scene.h"
#include "engine/platform/device.h"
#include "engine/platform/file_utils.h"
#include "engine/render/app_loop.h"
#include "engine/ui/alert_overlay.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    ConfigSources sources = ConfigSources::standard();
    sources.overrides = AppConfig::takeCommandLineValues(args);
    auto options = engine::AppOptions::fromArgs(args);
    if (!options) return 2;
    AppConfig config = AppConfig::load(sources);
    // The one resource root, then the placeholder art the build generates beside it.
    auto& files = engine::FileUtils::instance();
    files.setDefaultResourceRootPath(LUMATIDE_ASSET_DIR);
    files.addSearchPath(LUMATIDE_GENERATED_ASSET_DIR);
    // On Android the start waits for the runtime-permission answer from the phone bridge.
    GameStart::setPermissionRequest([](GameStart::PermissionAnswer answer) {
        return bridge::android_bridge::MorvelUtils::request_all_permission(std::move(answer));
    });
    // The desktop has no native alert: the engine draws it over the scene.
    engine::Device::instance().setAlertPresenter(engine::ui::alertOverlayPresenter());
    const int code = engine::AppLoop::run(*options, [&config] {
        GameStart::launch(std::move(config));
        // Until the client shows a scene of its own, the frame loop draws an empty one.
        auto& director = engine::Director::instance();
        if (!director.currentScene()) director.runWithScene(engine::Node::create<engine::Scene>());
    });
    // However the loop ended (the window closed, the frames ran out), no setting is left behind.
    userdata_util::flush_and_wait();
    return code;
}
