#pragma once
// A window a feature manager holds between its open and close functions. The layer the window is on
// owns it; the manager keeps a weak handle, so a window destroyed with its scene is forgotten the next
// time the manager looks (and the result function kept on it goes with it, never called).
#include <memory>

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

private:
    std::weak_ptr<W> wnd_;
};
