#include "app/GameStart.h"

#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ClientErrorHandler.h"
#include "app/GameHook.h"
#include "app/Global.h"
#include "app/MyApp.h"
#include "app/define/userdata_define.h"
#include "app/network/NetworkDefine.h"
#include "app/network/NetworkManagerInterface.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/SceneManagerInterface.h"
#include "app/world/manager/SchedulerManager.h"
#include "app/world/module/effect/EffectManagerInterface.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/platform/device.h"
#include "engine/platform/file_utils.h"

namespace GameStart {
namespace {

constexpr const char* kInputWatchKey = "GameStart.restart.input";

struct ProcessState {
    AppConfig config;
    PermissionRequest permissionRequest;
    // The engine's search paths before the first run added its own: every run starts from them.
    std::optional<std::vector<std::string>> engineSearchPaths;
    bool restartPending = false;
    bool exitRequested = false;
};

// Pictures come and go whole (a sheet read for a window, dropped once it has gone): blocks of this
// size and more are mapped on their own, so a freed one goes back to the system at once instead of
// staying in the heap. Left alone, the allocator raises this bound to the largest block freed so far,
// and a machine's or a window's sheets, freed, stay resident as holes.
constexpr int kOwnMappingBytes = 256 * 1024;

void returnLargeBlocksToTheSystem() {
#ifdef __GLIBC__
    static const bool once = mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes) == 1;
    (void)once;
#endif
}

ProcessState& process() {
    static ProcessState state;
    return state;
}

bool isPlatform(const char* name) { return engine::Device::instance().getPlatformName() == name; }

// Stops the actions and timers of a scene and everything in it: the old run's screen stays as it is.
void freeze(engine::Node* node) {
    if (!node) return;
    node->pause();
    for (auto& child : node->getChildren()) freeze(child.get());
}

// Lets input through again once a scene other than the old run's is on screen.
void unblockInputWhenReplaced(std::weak_ptr<engine::Scene> oldScene) {
    auto& director = engine::Director::instance();
    director.scheduler().schedule(
        [oldScene](float) {
            auto& d = engine::Director::instance();
            auto running = d.getRunningScene();
            if (!running || running == oldScene.lock()) return;
            d.eventDispatcher().setInputBlocked(false);
            d.scheduler().unschedule(kInputWatchKey, nullptr);
        },
        nullptr, 0, engine::Scheduler::kRepeatForever, 0, kInputWatchKey);
}

// The frame boundary of a restart: the old run goes, the next one starts.
void finishRestart() {
    auto& director = engine::Director::instance();
    std::weak_ptr<engine::Scene> oldScene = director.getRunningScene();

    director.actionManager().removeAll();
    director.scheduler().unscheduleAll();
    // Nor one it asked for after the call, nor a frame-end call it queued after it.
    director.cancelPendingScene();
    director.dropFrameEndCalls();
    // Listeners bound to the old scene's nodes go with it; those with a fixed priority belong to
    // no node.
    director.eventDispatcher().removeFixedPriorityListeners();
    { std::unique_ptr<Global> oldRun = Global::endRun(); }
    // The old scene's exit hooks belong to the old run: skipped when the new run's scene replaces it.
    if (director.getRunningScene()) director.skipExitOfReplacedScene();
    process().restartPending = false;

    engine::logInfo("GameStart: the next run starts");
    runEntryPoint();
    unblockInputWhenReplaced(oldScene);
}

void readPermissionAnswer(std::uint64_t run, const std::string& answer) {
    if (!Global::hasCurrent() || global().runNumber() != run) {
        engine::logInfo("permission answer of an earlier run ignored: " + answer);
        return;
    }
    engine::logInfo("permission answer: " + answer);
    userdata_util::save_str(setting_key::READ_PHONE_STATE, answer);
    doStart();
}

}  // namespace

// ---- the process ----

void launch(AppConfig config) {
    returnLargeBlocksToTheSystem();
    process().config = std::move(config);
    runEntryPoint();
}

void runEntryPoint() {
    // Folders that the last run added (patches, machines, pictures) are added again by the new run
    // when it needs them, so after any number of restarts the list is that of a first start.
    auto& files = engine::FileUtils::instance();
    auto& engineSearchPaths = process().engineSearchPaths;
    if (engineSearchPaths)
        files.setSearchPaths(*engineSearchPaths);
    else
        engineSearchPaths = files.getSearchPaths();
    client_error::install();
    // The engine shows no notice for missing files: a failed load is the caller's to handle.
    Global::beginRun();
    MyApp app(process().config);
    app.run();
}

const AppConfig& appConfig() { return process().config; }

void setPermissionRequest(PermissionRequest request) { process().permissionRequest = std::move(request); }

// ---- the start-up ----

void startup() {
    if (!isPlatform("android")) {
        doStart();
        return;
    }
    const std::uint64_t run = global().runNumber();
    auto& request = process().permissionRequest;
    bool asked = request && request([run](const std::string& answer) { readPermissionAnswer(run, answer); });
    if (!asked) {
        // No answer will ever come: go on as if the permissions were refused.
        engine::logError("the runtime-permission request could not be made; going on with the answer \"0\"");
        readPermissionAnswer(run, "0");
    }
}

void doStart() {
    GameHook::on_startup();
    Global& g = global();
    g.gameState = GLOBAL_GAME_STATE::GAMING;
    NetworkConfig::init();  // the three endpoints of this run
    callMgr(g.networkMgr, "networkMgr:StartHttpServer", [](NetworkManagerInterface& n) { n.StartHttpServer(); });
    startEnterGame();
}

void startEnterGame() {
    engine::Director::instance().setDisplayStats(false);
    callMgr(global().sceneMgr, "sceneMgr:enterGame", [](SceneManagerInterface& s) { s.enterGame(); });
}

// ---- restart and exit ----

void restart() {
    auto& state = process();
    if (state.restartPending) {
        engine::logInfo("GameStart.restart: a restart is already under way");
        return;
    }
    state.restartPending = true;
    // Saves the old run held back are the next run's to read.
    userdata_util::flush();
    auto& director = engine::Director::instance();
    director.eventDispatcher().setInputBlocked(true);
    director.purgeCachedData();
    doClean();
    // A scene switch the old run asked for must not happen now.
    director.cancelPendingScene();
    director.scheduler().unscheduleAll();
    freeze(director.getRunningScene().get());
    director.callAtFrameEnd(finishRestart);
}

bool isRestarting() { return process().restartPending; }

void doClean() {
    engine::logInfo("GameStart.doClean");
    GameHook::doClean();
}

void exit(bool) {
    userdata_util::flush_and_wait();
    engine::Director::instance().end();
    if (!isPlatform("android")) process().exitRequested = true;
}

bool exitRequested() { return process().exitRequested; }

void logout() {
    if (Global::hasCurrent() && global().networkMgr)
        engine::logInfo("GameStart.logout: the network manager has no log-out operation");
}

void clearMemory(bool) {
    if (!global().config.getBool("DEBUG_MEM", false)) return;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) != 0) continue;
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", std::stod(line.substr(6)));
        engine::logInfo(std::string("memory in use: ") + text + " KB");
        return;
    }
}

void resetForTest() {
    auto& state = process();
    state = ProcessState{};
}

}  // namespace GameStart
