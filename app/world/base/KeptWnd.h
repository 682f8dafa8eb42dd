#pragma once
// A window a feature manager holds between its open and close functions. The layer the window is on
// owns it; the manager keeps a weak handle, so a window destroyed with its scene is forgotten the next
// time the manager looks (and the result function kept on it goes with it, never called).
//
//     KeptWnd<LoginWnd> m_wnd;                                        // a member of the manager
//     auto wnd = m_wnd.open(WND_LAYER, WND_NAME::LOGIN_WND, [] { return engine::Node::create<LoginWnd>(); });
//     m_wnd.close();
#include <memory>
#include <source_location>
#include <string>
#include <string_view>

#include "app/world/manager/UIManager.h"
#include "engine/base/log.h"

template <class W>
class KeptWnd {
public:
    // The window while it exists; once it has gone the handle is forgotten.
    std::shared_ptr<W> get() {
        std::shared_ptr<W> wnd = wnd_.lock();
        if (!wnd) wnd_.reset();
        return wnd;
    }
    void keep(const std::shared_ptr<W>& wnd) { wnd_ = wnd; }
    void forget() { wnd_.reset(); }
    bool exists() const { return !wnd_.expired(); }

    // The kept window if it exists. Else the window `make()` builds (none: nothing), kept and added to
    // the current scene's layer with the tag `layer`; nothing, with a log line naming `who`, when the
    // current scene has no such layer (make is not called then).
    template <class Make>
    std::shared_ptr<W> open(int layer, std::string_view who, Make&& make,
                            std::source_location where = std::source_location::current()) {
        if (auto open = get()) return open;
        engine::NodePtr parent = UIManager::getCurSceneLayer(layer);
        if (!parent) {
            engine::logWarning(
                std::string(who) + ": the current scene has no layer " + std::to_string(layer) + " to open it on",
                where);
            return nullptr;
        }
        std::shared_ptr<W> wnd = make();
        if (!wnd) return nullptr;
        keep(wnd);
        parent->addChild(wnd);
        return wnd;
    }
    // Destroys the kept window (toDestory) if it exists, and forgets it.
    void close() {
        if (auto wnd = get()) wnd->toDestory();
        forget();
    }

private:
    std::weak_ptr<W> wnd_;
};
