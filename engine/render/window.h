#pragma once
// Where frames go: a desktop window (SDL, software renderer) or an offscreen target for tests and
// headless runs. The window's mouse becomes touches and its keys the engine's key codes.
#include <memory>
#include <string>

#include "engine/core/director.h"
#include "engine/render/sdl_renderer.h"

union SDL_Event;
struct SDL_Window;

namespace engine {

struct WindowOptions {
    std::string title = "Lumatide";
    int width = 1024, height = 768;  // frame pixels
    bool headless = false;           // an offscreen target; SDL video is not touched
};

// Hands SDL input events to an event dispatcher in design coordinates: the left mouse button is
// touch 0, Escape the back key. Kept apart from the window so tests can feed it events.
class InputTranslator {
public:
    // Returns false for a quit request.
    bool handle(const SDL_Event& event, const ScreenMetrics& screen, EventDispatcher& dispatcher);
    bool isPressed() const { return pressed_; }

private:
    bool pressed_ = false;
    Vec2 last_;
};

class Window {
public:
    // Null (logged) when the window or target cannot be made.
    static std::unique_ptr<Window> open(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SdlRenderer& renderer() { return *renderer_; }
    bool isHeadless() const { return window_ == nullptr; }
    // The frame's size in pixels now (a window can be resized).
    Size frameSize() const;
    // Hands waiting events to the director's dispatcher; false once the window is closed.
    bool pumpEvents();
    FrameImage capture() const { return renderer_->readFrame(); }

private:
    Window() = default;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<OffscreenTarget> offscreen_;
    std::unique_ptr<SdlRenderer> ownRenderer_;
    SdlRenderer* renderer_ = nullptr;
    InputTranslator input_;
};

}  // namespace engine
