#pragma once
// The client's managers started headless for a window benchmark: the shipped assets and placeholder
// art, the shipped configuration, a private writable folder, a test clock and no log, at a given
// screen size. Undone, folder and caches included, when it goes.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/AppConfig.h"
#include "app/GameHook.h"
#include "app/Global.h"
#include "engine/base/clock.h"
#include "engine/ui/scroll_view.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/user_default.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"

namespace bench {

class ClientRun {
public:
    // `frontPaths`, when given, writes what the benchmark needs into the writable folder before the
    // client starts and names the folders searched before the shipped assets.
    using FrontPaths = std::function<std::vector<std::string>(const std::string& writable)>;

    ClientRun(std::string_view name, float width, float height, const FrontPaths& frontPaths = {})
        : writable_("/tmp/lumatide-" + std::string(name) + "-" + std::to_string(::getpid()) + "/") {
        using namespace engine;
        setLogSink([](LogLevel, std::string_view) {});
        setClock(&clock);
        auto& director = Director::instance();
        director.reset();
        director.screen().frameSize = {width, height};
        std::filesystem::create_directories(writable_);
        auto& files = FileUtils::instance();
        files.setDefaultResourceRootPath(LUMATIDE_ASSET_DIR);
        std::vector<std::string> paths = frontPaths ? frontPaths(writable_) : std::vector<std::string>{};
        paths.insert(paths.end(), {"", LUMATIDE_GENERATED_ASSET_DIR});
        files.setSearchPaths(paths);
        files.setWritablePath(writable_);
        UserDefault::instance().setFilePath(writable_ + "UserDefault.json");
        ConfigSources sources;
        sources.installedFile = std::string(LUMATIDE_SOURCE_DIR) + "/config/lumatide.json";
        AppConfig config = AppConfig::load(sources);
        config.applyOverride("deployment.writable_path=\"" + writable_ + "\"");
        Global::beginRun();
        global().config = config.tableFor("linux");
        GameHook::on_startup();
    }
    ~ClientRun() {
        using namespace engine;
        Global::endRun();
        Director::instance().reset();
        SpriteFrameCache::instance().removeSpriteFrames();
        TextureCache::instance().removeAllTextures();
        setClock(nullptr);
        setLogSink(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(writable_, ignored);
    }
    ClientRun(const ClientRun&) = delete;
    ClientRun& operator=(const ClientRun&) = delete;

    engine::TestClock clock;

private:
    std::string writable_;
};

// A finger on a scroll view, scrolled to the middle: each frame moves it 40 points up or back down,
// then runs one frame of `run` (which gives `touches()` and `frame()`).
template <class Run>
class ScrollDrag {
public:
    ScrollDrag(Run& run, engine::ui::ScrollView& view) : run_(run) {
        view.jumpToPercentVertical(50);
        const engine::Rect box = view.getWorldBoundingBox();
        at_ = {box.midX(), box.midY()};
        run_.touches().touchBegan(0, at_);
    }
    ~ScrollDrag() { run_.touches().touchCancelled(0, at_); }
    ScrollDrag(const ScrollDrag&) = delete;
    ScrollDrag& operator=(const ScrollDrag&) = delete;
    void frame() {
        at_.y += step_;
        step_ = -step_;
        run_.touches().touchMoved(0, at_);
        run_.frame();
    }

private:
    Run& run_;
    engine::Vec2 at_;
    float step_ = 40;
};

}  // namespace bench
