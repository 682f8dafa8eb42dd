/*
 * Turns the command line into AppOptions and runs the engine from start-up to shutdown.
 * AppLoop::run opens the window, lends its renderer to the shared Director and calls the start
 * function. Frames are then driven either by a counted loop or by runWindowed, which follows the
 * real clock. The screenshot is taken while the window still exists, and only then is the
 * director's renderer cleared and the window destroyed.
 */
#include "engine/render/app_loop.h"

#include "engine/audio/audio_engine.h"
#include "engine/audio/sdl_mixer_backend.h"

#include <SDL.h>

#include <charconv>

#include "engine/base/error_boundary.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/window.h"

namespace engine {
namespace {
constexpr double kLongestFrame = 0.25;  // a stall (debugger, drag) must not become one huge step

// The whole text must be a number: "12x", "+12", " 12" and "" fail. A minus sign is accepted, so
// callers check the range, and out may be changed even when the result is false.
bool parseInt(const std::string& text, int& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool parseFrameSize(const std::string& text, int& w, int& h) {
    // Splits at the first x, so "2048x1536" gives 2048 and 1536, while "10x20x30" fails on
    // "20x30".
    size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    return parseInt(text.substr(0, x), w) && parseInt(text.substr(x + 1), h) && w > 0 && h > 0 && w <= 16384 &&
           h <= 16384;
}

bool saveScreenshot(Window& window, const std::string& path) {
    // No path means that no screenshot was asked for, which counts as success and leaves the exit
    // code alone.
    if (path.empty()) return true;
    bool ok = window.capture().savePng(path);
    if (ok) logInfo("screenshot written to " + path);
    return ok;
}

void runWindowed(Window& window, Director& director) {
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    auto now = [&] { return static_cast<double>(SDL_GetPerformanceCounter()) / frequency; };
    double last = now();
    double next = last;
    while (!director.isEnded()) {
        if (!window.pumpEvents()) break;
        double t = now();
        // After a stall of 2 s the scene moves on by 0.25 s. Since last is still set to the real
        // time, the other 1.75 s are dropped, not made up later.
        double dt = std::clamp(t - last, 0.0, kLongestFrame);
        last = t;
        director.mainLoop(static_cast<float>(dt));
        // Sleep to the next frame boundary; after falling behind, start counting again from now.
        double interval = director.getAnimationInterval();
        // The deadline advances by whole intervals instead of being set from the current time, so
        // rounding in the sleep does not add up. At 1/60 s with 5 ms of work about 11.7 ms remain,
        // and SDL_Delay gets 11. A delay of up to one interval is caught up by skipping the sleep.
        next += interval;
        double wait = next - now();
        if (wait > 0)
            SDL_Delay(static_cast<Uint32>(wait * 1000.0));
        else if (wait < -interval)
            next = now();
    }
}
}  // namespace

const char* AppOptions::usage() {
    return "usage: lumatide [--frame-size WxH] [--headless-frames N] [--screenshot PATH]";
}

std::optional<AppOptions> AppOptions::fromArgs(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return fromArgs(args);
}

std::optional<AppOptions> AppOptions::fromArgs(const std::vector<std::string>& args) {
    AppOptions o;
    auto fail = [](const std::string& why) -> std::optional<AppOptions> {
        logError(why);
        logError(usage());
        return std::nullopt;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Tested before ++i in the branches below, so a switch at the end of the list does not
        // read past it.
        bool hasValue = i + 1 < args.size();
        if (a == "--headless-frames") {
            if (!hasValue || !parseInt(args[++i], o.headlessFrames) || o.headlessFrames < 1)
                return fail("--headless-frames needs a frame count of at least 1");
        } else if (a == "--screenshot") {
            // An empty path is refused because saveScreenshot would take it for no request.
            if (!hasValue || args[i + 1].empty()) return fail("--screenshot needs a file path");
            o.screenshotPath = args[++i];
        } else if (a == "--frame-size") {
            if (!hasValue || !parseFrameSize(args[++i], o.frameWidth, o.frameHeight))
                return fail("--frame-size needs WIDTHxHEIGHT, for example 2048x1536");
        } else {
            logWarning("unknown argument ignored: " + a);
        }
    }
    return o;
}

int AppLoop::run(const AppOptions& options, const std::function<void()>& start) {
    bool headless = options.headlessFrames > 0;
    if (SDL_Init(0) != 0) {
        logError(std::string("SDL: ") + SDL_GetError());
        return 1;
    }
    auto window = Window::open({options.title, options.frameWidth, options.frameHeight, headless});
    if (!window) return 1;

    auto& director = Director::instance();
    director.screen().frameSize = window->frameSize();
    director.setRenderer(&window->renderer());
    // Cleared before start is called, so an end requested during start-up still stops the loop.
    director.resetEnded();
    // A window plays real sound when the machine has a device; headless runs keep the recorder.
    if (!headless) AudioEngine::instance().setBackend(openAudioBackend());
    if (start) guardCall("start-up", start);

    int code = 0;
    if (headless) {
        // Steps one frame at a time so that a director that ends early stops the run at that
        // frame.
        for (int i = 0; i < options.headlessFrames && !director.isEnded(); ++i) director.stepFrames(1);
    } else {
        runWindowed(*window, director);
    }
    if (!saveScreenshot(*window, options.screenshotPath)) code = 1;

    // The renderer belongs to the window, while the director lives on; the pointer is cleared
    // before window.reset() leaves it dangling.
    director.setRenderer(nullptr);
    if (!headless) AudioEngine::instance().setBackend(std::make_unique<RecordingAudioBackend>());  // before SDL quits
    window.reset();
    if (!headless) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return code;
}

}  // namespace engine
