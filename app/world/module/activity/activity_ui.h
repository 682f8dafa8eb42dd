#pragma once
// What the four bonus windows share: the full-screen black layer with the centred layout, button
// releases, the player's status-tier row, the share text, and the credit of a prize to the player.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/utils/widget_util.h"
#include "app/world/module/main_ui/MainUIData.h"
#include "engine/core/node.h"

class BaseWnd;
namespace engine::ui {
class Button;
}

namespace activity_ui {

// A window's frame time: the seconds since its previous tick, 0 at its first.
class FrameClock {
public:
    double tick(std::int64_t nowMs) {
        const double seconds = last_ ? static_cast<double>(nowMs - *last_) / 1000.0 : 0.0;
        last_ = nowMs;
        return seconds;
    }

private:
    std::optional<std::int64_t> last_;
};

// Adds a black layer of opacity `alpha` over the whole screen to the window, then the layout centred
// on the screen above it; the layout's root, or null (logged) when the layout is missing.
engine::NodePtr loadCentred(BaseWnd& wnd, const char* layout, std::uint8_t alpha);
using widget_util::control;
using widget_util::onRelease;
// A button's touch and its look: touchable or not, bright or dimmed.
void setUsable(const std::shared_ptr<engine::ui::Button>& button, bool touchable, bool bright);
void show(const engine::NodePtr& node, bool visible);
// Strictly between the rectangle's left and right and strictly between its bottom and top edges.
bool strictlyInside(const engine::Rect& box, engine::Vec2 at);

// The row of data/rewards.json of the player's tier; nothing (with `problem` set) when the lobby data
// holds no row for it.
std::optional<RewardsRecord> playerTier(std::string* problem);
// A share template's text: its `desc` with "fbusername" (default "I") and the amount, each "%s" taking
// the next value literally.
std::string shareText(int shareId, const std::string& amount);
// Adds the prize to the player's coins (0 to 2^32 - 1; anything else is refused, logged, false).
bool credit(std::int64_t amount, const std::string& who);

}  // namespace activity_ui
