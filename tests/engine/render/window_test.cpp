/*
 * Feeds hand-made SDL events to an InputTranslator and checks what reaches the event dispatcher.
 * The fixture puts a touch listener and a key listener on the director's dispatcher; they write
 * their calls as text into seen, and the tests compare that list in order. The translator
 * remembers between events whether a touch is in progress, so the order in which a test feeds its
 * events matters.
 */
#include "engine/render/window.h"

#include <SDL.h>

#include "engine/render/support/render_fixture.h"

namespace {
using namespace engine;

// SDL_Event is a union, so the type decides which member to fill: motion for SDL_MOUSEMOTION,
// button otherwise. Button events get the left button; a test that wants another one overwrites it
// afterwards.
SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

SDL_Event key(Uint32 type, SDL_Keycode code, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

class InputTranslatorTest : public testing_support::RenderTest {
protected:
    void SetUp() override {
        // The base resets the director, so it runs before the listeners go on the director's
        // dispatcher.
        RenderTest::SetUp();
        screen.frameSize = {1024, 768};  // half the design size
        auto listener = TouchListener::create();
        listener->onTouchBegan = [this](const Touch& t) {
            seen.push_back("began " + text(t.location));
            return true;
        };
        listener->onTouchMoved = [this](const Touch& t) { seen.push_back("moved " + text(t.location)); };
        listener->onTouchEnded = [this](const Touch& t) { seen.push_back("ended " + text(t.location)); };
        listener->onTouchCancelled = [this](const Touch&) { seen.push_back("cancelled"); };
        dispatcher().addListenerWithFixedPriority(listener, -1);
        auto keys = KeyListener::create();
        keys->onKeyPressed = [this](KeyCode k) { seen.push_back("key " + std::to_string(int(k))); };
        dispatcher().addKeyListener(keys, nullptr);
    }
    static std::string text(Vec2 p) { return std::to_string(int(p.x)) + "," + std::to_string(int(p.y)); }
    EventDispatcher& dispatcher() { return Director::instance().eventDispatcher(); }
    // Passes on the translator's answer to whether the loop goes on: false for SDL_QUIT, true for
    // a key release.
    bool feed(const SDL_Event& e) { return input.handle(e, screen, dispatcher()); }

    ScreenMetrics screen;
    InputTranslator input;
    std::vector<std::string> seen;
};

TEST_F(InputTranslatorTest, LeftButtonDragBecomesOneTouchInDesignCoordinates) {
    feed(mouse(SDL_MOUSEMOTION, 5, 5));  // no button held: no touch
    feed(mouse(SDL_MOUSEBUTTONDOWN, 100, 100));
    feed(mouse(SDL_MOUSEMOTION, 150, 100));
    feed(mouse(SDL_MOUSEBUTTONUP, 200, 768));
    feed(mouse(SDL_MOUSEMOTION, 300, 300));
    // One window pixel is two design units and y is turned over: (100, 100) becomes (200, 1536 -
    // 200) = (200, 1336), and the bottom edge at 768 becomes 0. The motions before the press and
    // after the release leave no entry.
    EXPECT_EQ(seen, (std::vector<std::string>{"began 200,1336", "moved 300,1336", "ended 400,0"}));

    SDL_Event right = mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    right.button.button = SDL_BUTTON_RIGHT;
    feed(right);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(InputTranslatorTest, LosingFocusWhilePressedCancelsTheTouch) {
    feed(mouse(SDL_MOUSEBUTTONDOWN, 100, 100));
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // Without focus the release may not arrive, so the touch is closed at once, as cancelled and
    // not as ended.
    feed(focus);
    EXPECT_FALSE(input.isPressed());
    EXPECT_EQ(seen.back(), "cancelled");
}

TEST_F(InputTranslatorTest, EscapeIsTheBackKeyAndQuitEndsTheLoop) {
    feed(key(SDL_KEYDOWN, SDLK_ESCAPE));
    feed(key(SDL_KEYDOWN, SDLK_ESCAPE, true));  // auto-repeat is not a second press
    feed(key(SDL_KEYDOWN, SDLK_F5));
    feed(key(SDL_KEYDOWN, SDLK_q));  // no engine key
    EXPECT_EQ(seen, (std::vector<std::string>{"key " + std::to_string(int(KeyCode::Back)),
                                              "key " + std::to_string(int(KeyCode::F5))}));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(feed(quit));
    EXPECT_TRUE(feed(key(SDL_KEYUP, SDLK_F5)));
}

}  // namespace
