#pragma once
// The application object of one run: search paths, the platform configuration, the daily first-entry
// flag and the frame rate, then the start-up sequence.
#include "app/AppConfig.h"

class MyApp {
public:
    // The patch folder below the writable folder, searched before the built-in files.
    static constexpr const char* packageName = "deploy/patches/";
    // The game day begins at 05:00:00 local time.
    static constexpr int kGameDayStartSeconds = 5 * 3600;

    explicit MyApp(const AppConfig& config) : config_(config) {}

    // Platform and writable folder, search paths, configuration, daily flag, frame rate, then
    // GameStart::startup().
    void run();
    // The run's configuration table for the platform, into Global::config.
    void loadcfg();
    // Works out "DailyFirstIn" and "lastInTime" from the start time.
    void checkDailyFirstIn();
    // The six search paths, each put in front: the patch folder's "res", "src", "src/app" first, then
    // the package's "res", "src", "src/app".
    void addSearchPaths();

private:
    void applyDeployment();

    const AppConfig& config_;
};
