#pragma once
// The tags of the scene layers. Every scene is built from some of these layers (see app/scenes/);
// a manager puts each window on the layer of the current scene that carries the wanted tag.
inline constexpr int MAINUI_LAYER = 202;     // the lobby screen itself
inline constexpr int WND_LAYER_DOWN = 203;   // first-level panels (the album's rule, history and prize pages)
inline constexpr int MAINUI_LAYER_UP = 204;  // nothing
inline constexpr int WND_LAYER = 205;        // full-screen panels
inline constexpr int TOP_LAYER = 206;        // the top bar and the lobby's bottom bar
inline constexpr int MSG_LAYER = 304;        // popups
inline constexpr int LOADING_LAYER = 405;    // nothing
