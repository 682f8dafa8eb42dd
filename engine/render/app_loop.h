#pragma once
// Runs the engine: opens the window (or the offscreen target), hands it to the director, and
// drives the frame loop: paced at the director's interval with a real clock in a window, or a
// fixed number of exact 1/60 s frames headless, after which the frame is written as PNG.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct AppOptions {
    std::string title = "Lumatide";
    int frameWidth = 1024, frameHeight = 768;
    // Above 0: run offscreen for this many frames, then stop.
    int headlessFrames = 0;
    // Written after the last headless frame, or when the window closes.
    std::string screenshotPath;

    // Reads --headless-frames N, --screenshot PATH and --frame-size WxH. Nothing (with a log line
    // and the usage) for a malformed value; unknown arguments are logged and skipped.
    static std::optional<AppOptions> fromArgs(const std::vector<std::string>& args);
    static std::optional<AppOptions> fromArgs(int argc, char** argv);
    static const char* usage();
};

class AppLoop {
public:
    // Calls `start` once the director has its renderer and frame size (it runs the first scene),
    // then loops until the director ends, the window closes or the headless frames are done.
    // Returns the process exit code: 0, or 1 when the target or the screenshot failed.
    static int run(const AppOptions& options, const std::function<void()>& start);
};

}  // namespace engine
