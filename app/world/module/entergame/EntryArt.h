#pragma once
// The entry art ("ui/Login/enter_game.csb"), shown by the entry screen and by the loading screen on
// the way back to the lobby.
#include "engine/core/node.h"

namespace entry_art {

// The sheet of the entry art's pictures (the backdrop among them): load it before the layout.
inline constexpr const char* kSheet = "res/ani/loadingBar.plist";
inline constexpr const char* kSheetTexture = "res/ani/loadingBar.png";

// Adds the layout to `window` centred on the screen and fits it to the visible width: the backdrop
// stretched over the screen, the bottom strip scaled to the screen's width, the side pieces kept at
// the visible edges. Returns the layout's "Node_bottom", or null when the layout has none.
engine::NodePtr placeOnScreen(engine::Node& window, const engine::NodePtr& csb);

}  // namespace entry_art
