#pragma once
// The base of every window: a full-screen layer anchored at its lower-left corner, with the
// operations the window manager and the feature managers rely on.
//
// A window is built in two steps: the creation step (this class's C++ constructor, which every window
// runs) and the window's own set-up, which replaces the base set-up `ctor`: `ctor` runs only where a
// window calls it. Most windows build their layout, dim layer and swallowing touch listener
// (`addTouchEvent`) themselves.
//
// Nobody but the layer a window is put on owns it: managers and the window manager keep weak handles,
// so a window destroyed with its scene is gone for all of them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/world/base/WndArgs.h"
#include "engine/core/scene.h"
#include "engine/input/touch.h"

namespace engine {
class ColorLayer;
namespace ui {
class Button;
class Text;
}  // namespace ui
}  // namespace engine

class BaseWnd : public engine::Layer {
public:
    using TouchEndCallback = std::function<void(const engine::Touch&)>;

    static constexpr const char* kFrameLayout = "csdResources/UI/MainUI/BaseWndNode.json";
    static constexpr std::uint8_t kDimAlpha = 145;
    static constexpr float kEffectSeconds = 0.1f;
    static constexpr float kEffectSmallScale = 0.7f;

    BaseWnd();

    // Plays the sound once (CLICK_SOUND when none is named) unless the setting "Sounds_ON_OFF" is off.
    static void PlayMusic(const std::optional<std::string>& sound = std::nullopt);

    // The base set-up: every field absent, `m_needBg` from the argument, an empty list of touch
    // receivers, then the chosen parts (prevention node, frame, layout, dim layer) and a swallowing
    // listener without a callback. An absent `needclosebtn` counts as true.
    void ctor(const std::string& filePath = {}, bool needprevent = false, bool needBg = false,
              std::optional<bool> needclosebtn = std::nullopt, bool needblack = false);

    // Installs a listener for one touch at a time that claims every touch at its start (so nothing
    // drawn behind the window receives it) and calls `callback` at its end, wherever it ended. Each call
    // installs a new listener; `listenner` keeps the newest, which `toDestory` removes.
    virtual void addTouchEvent(TouchEndCallback callback = {});

    void _initBG(bool needclosebtn);
    // 0.1 s zoom in from 0.7 with a fade in.
    void playOpenEffect();
    // 0.1 s zoom out to 0.7 with a fade out, then `callfunc`.
    void playHideEffect(std::function<void()> callfunc = {});
    void setTitleLb(const std::string& text);
    void _initCSB(const std::string& filePath);
    void _initBlackBG();
    void _addPreventNode();

    // Hooks: bind callbacks; called by the window manager once the window is stacked.
    virtual void registEvehnt() {}
    virtual void initComplete() {}
    // Removes the kept listener from the event dispatcher (when there is one), then the window from its
    // parent. The close functions of the feature managers call it.
    virtual void toDestory();

    void resetCCBScale();
    // The screen rectangle of a named button for a tutorial guide; none.
    virtual std::optional<engine::Rect> getGuideRect(const std::string& btnname);
    void addToucher(const engine::NodePtr& toucher);
    void removeToucher(const engine::NodePtr& toucher);

    // Keeps the window's name (the window manager gives it when it stacks the window); with the frame
    // built, a name with a title row also sets the frame title. The node is named after it too.
    void setName(const std::string& name);
    using engine::Node::getName;

    // The frame's close button.
    void overrideClose();
    // The prevention node's touch handler; claims the touch at every phase.
    bool overrideTouchPrevent(engine::TouchPhase phase);
    virtual bool onTouch(engine::TouchPhase phase, float x, float y);

    // ---- fields ----
    engine::NodePtr csb;                           // the layout loaded by the base set-up
    engine::NodePtr bg_csb;                        // the frame layout
    engine::NodePtr wnd_bgSp;                      // the frame's background "Bg"
    engine::NodePtr toptitleNode;                  // the frame's title bar "TopNode"
    std::shared_ptr<engine::ui::Button> closeBtn;  // "TopNode/CloseBtn"
    std::shared_ptr<engine::ui::Text> titleLb;     // "TopNode/TopBg/TopLb"
    // Touch receivers, not owned; only the base set-up creates the list.
    std::optional<std::vector<engine::NodeHandle>> touchers;
    std::string wnd_name;
    engine::NodePtr m_prevnetnode;  // the touch-prevention node
    bool m_needBg = false;
    engine::TouchListenerPtr listenner;            // the window's own touch listener
    std::shared_ptr<engine::ColorLayer> bg_layer;  // the dim layer
    // A result window's opener function, kept by the registering manager; it goes with the window.
    WndResultFunc callback;

private:
    engine::Node& effectTarget();
};
