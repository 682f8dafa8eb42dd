#pragma once
// The base of the small lobby popups (status window, first-login bonus, settings, sign-out,
// coming soon): a black layer of alpha 205 that takes touches, the popup's layout centred on the
// screen, its controls by name, and its close by its own window name.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/world/base/BaseWnd.h"
#include "engine/base/types.h"

class LobbyPopup : public BaseWnd {
public:
    static constexpr std::uint8_t kDimAlpha = 205;
    // The width of the design the layouts are made for; wider screens show more on both sides.
    static constexpr float kDesignWidth = 2048;

    // `wndName`: the window name this popup is registered under (its close hides that name).
    explicit LobbyPopup(std::string_view wndName) : closeName_(wndName) {}

    // Asks the window manager to hide this popup's window; the lobby controller destroys it.
    void onCloseWnd();
    // A control of the layout by name (searched through the whole layout); null when missing.
    engine::NodePtr control(std::string_view name) const;

    // The close-by-tap rectangle of a layout node: its position shifted by (screen width - 2048) / 2
    // along x, half its size to each side.
    static engine::Rect tapRect(const engine::Node& node);

protected:
    // The dim layer and the centred layout; false (logged) when the layout is missing.
    bool buildPopup(const char* layout);
    // The node (a widget) acts when a touch ends on it; the popup is kept alive while it acts, so an
    // action may close it. Missing nodes are logged.
    void onRelease(const engine::NodePtr& node, std::function<void()> action, bool zoom = true);
    void onRelease(std::string_view name, std::function<void()> action, bool zoom = true) {
        onRelease(control(name), std::move(action), zoom);
    }
    void showControl(std::string_view name, bool visible);

private:
    std::string closeName_;
};
