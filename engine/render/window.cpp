/*
 * Opens a place to draw and turns SDL's events into touches, keys and text. Window::open makes
 * either a desktop window or an offscreen target, and renderer_ then points at whichever renderer
 * was made. pumpEvents refreshes the director's frame size, empties SDL's queue and passes the
 * events to InputTranslator, which keeps its pressed state between calls so that each touch it
 * starts is ended or cancelled once.
 */
#include "engine/render/window.h"

#include <SDL.h>

#include "engine/base/log.h"

namespace engine {
namespace {
KeyCode keyCodeOf(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return KeyCode::Back;
        case SDLK_F5: return KeyCode::F5;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return KeyCode::Enter;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_LEFT: return KeyCode::Left;
        case SDLK_RIGHT: return KeyCode::Right;
        case SDLK_UP: return KeyCode::Up;
        case SDLK_DOWN: return KeyCode::Down;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        default: return KeyCode::Unknown;
    }
}
}  // namespace

// pressed_ pairs the calls: moves, ends and cancels go out only after a began, and a second left
// press before the release is ignored. It changes before the dispatch, so code called from there
// sees the new state.
bool InputTranslator::handle(const SDL_Event& e, const ScreenMetrics& screen, EventDispatcher& dispatcher) {
    switch (e.type) {
        case SDL_QUIT: return false;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && !pressed_) {
                pressed_ = true;
                last_ = screen.frameToDesign({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
                dispatcher.touchBegan(0, last_);
            }
            break;
        case SDL_MOUSEMOTION:
            if (pressed_) {
                last_ = screen.frameToDesign({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
                dispatcher.touchMoved(0, last_);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && pressed_) {
                pressed_ = false;
                last_ = screen.frameToDesign({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
                dispatcher.touchEnded(0, last_);
            }
            break;
        case SDL_WINDOWEVENT:
            // A press that loses the window never gets its release.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && pressed_) {
                // The focus event carries no mouse position, so the cancel reuses last_. With
                // pressed_ cleared, a late release sends no second ending.
                pressed_ = false;
                dispatcher.touchCancelled(0, last_);
            }
            break;
        case SDL_KEYDOWN:
            // Auto-repeat is dropped, so a held key gives one keyPressed until its release.
            if (!e.key.repeat)
                if (KeyCode k = keyCodeOf(e.key.keysym.sym); k != KeyCode::Unknown) dispatcher.keyPressed(k);
            break;
        case SDL_TEXTINPUT: dispatcher.textInput(e.text.text); break;
        case SDL_KEYUP:
            if (KeyCode k = keyCodeOf(e.key.keysym.sym); k != KeyCode::Unknown) dispatcher.keyReleased(k);
            break;
        default: break;
    }
    return true;
}

std::unique_ptr<Window> Window::open(const WindowOptions& options) {
    std::unique_ptr<Window> w(new Window());
    // A zero or negative size becomes 1 pixel: 0 x 600 opens as 1 x 600.
    int width = std::max(1, options.width), height = std::max(1, options.height);
    if (options.headless) {
        w->offscreen_ = std::make_unique<OffscreenTarget>(width, height);
        if (!w->offscreen_->valid()) return nullptr;
        w->renderer_ = &w->offscreen_->renderer();
        return w;
    }
    // The software renderer everywhere, so a window shows the same pixels as the offscreen target.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // Its frames reach the screen through the system's shared-memory image, not through a GL texture:
    // the GL road would load a software GL stack (some 60 MiB resident) only to show the same pixels.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        logError(std::string("window: no video: ") + SDL_GetError());
        return nullptr;
    }
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_RESIZABLE);
    // If the window failed, sdl_ stays null, so the one check below covers both steps. Returning
    // null destroys w, whose destructor skips handles that were never made.
    if (w->window_) w->sdl_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!w->sdl_) {
        logError(std::string("window: cannot open: ") + SDL_GetError());
        return nullptr;
    }
    w->ownRenderer_ = std::make_unique<SdlRenderer>(w->sdl_, true);
    w->renderer_ = w->ownRenderer_.get();
    return w;
}

// The wrapper goes before the SDL renderer it was built on, and that before its window. Left to
// member destruction, ownRenderer_ would go only after this body, when sdl_ is already destroyed.
Window::~Window() {
    ownRenderer_.reset();
    offscreen_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (window_) SDL_DestroyWindow(window_);
}

Size Window::frameSize() const {
    if (offscreen_) return {static_cast<float>(offscreen_->width()), static_cast<float>(offscreen_->height())};
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

bool Window::pumpEvents() {
    if (!window_) return true;
    auto& director = Director::instance();
    // Must precede the loop: handle() converts mouse positions with this screen. A size change
    // among the events updates it again for those behind it.
    director.screen().frameSize = frameSize();
    SDL_Event e;
    bool open = true;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            director.screen().frameSize = frameSize();
        // The window system may have given the window new pixels (resized, shown again): all drawn anew.
        if (e.type == SDL_WINDOWEVENT) renderer_->redrawWhole();
        // A quit request is remembered rather than returned at once, so the events behind it are
        // still delivered.
        if (!input_.handle(e, director.screen(), director.eventDispatcher())) open = false;
    }
    return open;
}

}  // namespace engine
