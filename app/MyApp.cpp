#include "app/MyApp.h"

#include <cstdint>
#include <optional>
#include <string>

#include "app/GameStart.h"
#include "app/Global.h"
#include "app/define/userdata_define.h"
#include "app/utils/userdata_util.h"
#include "engine/base/clock.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/platform/device.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/transfer_files.h"
#include "engine/platform/user_default.h"

namespace {

// How often the frame loop looks for loaded pictures nothing shows, and at how many looks in a row
// one goes: a minute, so a popup that comes back often (a card won every few spins: its sheets are
// 46 MiB, read again in about 0.3 s) stays decoded between its showings.
constexpr float kUnusedDataSweepSeconds = 2.0f;
constexpr int kUnusedDataIdleSweeps = 30;

// Days since 1970-01-01 of a civil date.
std::int64_t daysFromCivil(int year, int month, int day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yoe = year - era * 400;
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::string sizeText(engine::Size s) {
    return std::to_string(static_cast<int>(s.width)) + "x" + std::to_string(static_cast<int>(s.height));
}

}  // namespace

void MyApp::run() {
    applyDeployment();
    addSearchPaths();
    loadcfg();
    checkDailyFirstIn();

    auto& director = engine::Director::instance();
    director.setAnimationInterval(1.0f / 60.0f);
    // Sheets and pictures of windows and machines left behind are dropped a minute after nothing
    // shows them, and read again when wanted.
    director.setUnusedDataSweep(kUnusedDataSweepSeconds, kUnusedDataIdleSweeps);
    // The content scale factor is 1: design units are drawn at the screen metrics' own scale.
    auto& screen = director.screen();
    engine::logInfo("frame size " + sizeText(screen.frameSize) + ", design resolution " + sizeText(screen.designSize) +
                    ", window size " + sizeText(director.getWinSize()) + ", visible size " +
                    sizeText(director.getVisibleSize()));

    GameStart::startup();
}

void MyApp::applyDeployment() {
    engine::Device::instance().setPlatformName(config_.platform());

    auto& files = engine::FileUtils::instance();
    const std::string writable = config_.writablePath();
    files.createDirectory(writable);
    files.setWritablePath(writable);
    // A run killed during a download or a patch install left its temporary files here for good.
    engine::removeTransferLeftovers(files.getWritablePath());

    // The settings store lives in the writable folder; it is switched only when the folder changes,
    // so a restart keeps what is in memory.
    static std::string storeFile;
    const std::string wanted = files.getWritablePath() + "UserDefault.json";
    if (storeFile != wanted) {
        engine::UserDefault::instance().flush();
        engine::UserDefault::instance().setFilePath(wanted);
        storeFile = wanted;
    }
}

void MyApp::addSearchPaths() {
    auto& files = engine::FileUtils::instance();
    const std::string patches = files.getWritablePath() + packageName;
    for (const char* folder : {"src/app", "src", "res"}) files.addSearchPath(folder, true);
    for (const char* folder : {"src/app", "src", "res"}) files.addSearchPath(patches + folder, true);
}

void MyApp::loadcfg() {
    Global& g = global();
    g.config = config_.tableFor(engine::Device::instance().getPlatformName());

    auto& director = engine::Director::instance();
    director.screen().designSize = {static_cast<float>(g.config.getInt("CONFIG_SCREEN_WIDTH", 2048)),
                                    static_cast<float>(g.config.getInt("CONFIG_SCREEN_HEIGHT", 1536))};
    director.setDisplayStats(g.config.getBool("DEBUG_FPS", false));

    const std::string level = g.config.getString("log_level", "info");
    const std::optional<engine::LogLevel> threshold = engine::logLevelNamed(level);
    if (!threshold) engine::logWarning("the configured log_level \"" + level + "\" is not a level; info is used");
    engine::setLogThreshold(threshold.value_or(engine::LogLevel::Info));
}

void MyApp::checkDailyFirstIn() {
    const engine::Clock& clock = engine::clock();
    const std::int64_t startTime = clock.nowSeconds();
    const std::int64_t savedTime = userdata_util::get_int(setting_key::lastInTime, 0);

    bool firstOfDay = true;
    if (savedTime != 0) {
        const engine::CalendarFields saved = clock.localFields(savedTime);
        const engine::CalendarFields start = clock.localFields(startTime);
        const int savedSeconds = saved.hour * 3600 + saved.minute * 60 + saved.second;
        const int startSeconds = start.hour * 3600 + start.minute * 60 + start.second;
        const std::int64_t dayGap =
            daysFromCivil(start.year, start.month, start.day) - daysFromCivil(saved.year, saved.month, saved.day);
        if (dayGap == 0)
            firstOfDay = savedSeconds < kGameDayStartSeconds && startSeconds >= kGameDayStartSeconds;
        else if (dayGap == 1)
            firstOfDay = !(savedSeconds >= kGameDayStartSeconds && startSeconds < kGameDayStartSeconds);
    }

    userdata_util::save_bool(setting_key::DailyFirstIn, firstOfDay);
    if (firstOfDay) userdata_util::save_int(setting_key::lastInTime, static_cast<int>(startTime));
}
