/*
 * Gives shared names to fixed colours, as compile-time values that can be used in several source
 * files without a separate definition. Most carry an alpha of 255, which is fully opaque; a few
 * have no alpha, and one is a hexadecimal text.
 */
#pragma once
// A set of colours (red, green, blue, alpha unless said otherwise).
#include "engine/base/types.h"

inline constexpr engine::Color4B COLOR_DEFINE_WHITE_COLOR{255, 255, 255, 255};
inline constexpr engine::Color4B COLOR_DEFINE_ZONG_COLOR{104, 75, 54, 255};  // brown
inline constexpr engine::Color4B COLOR_DEFINE_GRAY_COLOR{87, 87, 87, 255};
inline constexpr engine::Color4B COLOR_DEFINE_GREEN_COLOR{73, 152, 61, 255};
inline constexpr engine::Color4B COLOR_DEFINE_SPRITE_GRAY{0, 0, 0, 255};          // a greyed picture
inline constexpr engine::Color4B COLOR_DEFINE_SPRITE_NORMAL{255, 255, 255, 255};  // a picture as drawn
// A text, not a colour value: the pairs A3, 1F and 35 are red 163, green 31 and blue 53.
inline constexpr const char* COLOR_DEFINE_STRING_RED = "#A31F35";
inline constexpr engine::Color4B COLOR_DEFINE_BATTLE_WHITE{255, 255, 255, 255};
// The same brown as COLOR_DEFINE_ZONG_COLOR, but with its own numbers, so changing one leaves the
// other as it is.
inline constexpr engine::Color4B COLOR_DEFINE_BATTLE_BALCK{104, 75, 54, 255};
inline constexpr engine::Color4B COLOR_DEFINE_BATTLE_GREEN{78, 255, 0, 255};
inline constexpr engine::Color4B COLOR_DEFINE_BATTLE_BLUE{0, 255, 234, 255};
inline constexpr engine::Color4B COLOR_DEFINE_BATTLE_PURPLE{255, 92, 254, 255};
inline constexpr engine::Color4B COLOR_DEFINE_BATTLE_GOLD{246, 255, 0, 255};
inline constexpr engine::Color4B COLOR_DEFINE_BATTLE_RED{255, 99, 99, 255};
inline constexpr engine::Color4B COLOR_DEFINE_UNENOUGH_COLOR{255, 0, 0, 255};
// Tied to the brown above: a change there changes this one too.
inline constexpr engine::Color4B COLOR_DEFINE_ENOUGH_COLOR = COLOR_DEFINE_ZONG_COLOR;
// Red, green and blue only (no alpha given).
inline constexpr engine::Color3B COLOR_DEFINE_NORMAL_CONTENT_COLOR{140, 75, 54};
inline constexpr engine::Color3B COLOR_DEFINE_INPUT_DEFAULT_COLOR{142, 142, 142};  // an input field's text
inline constexpr engine::Color3B COLOR_DEFINE_TAB_NORMAL_COLOR{255, 255, 255};
// Equals COLOR_DEFINE_NORMAL_CONTENT_COLOR; its red is 140, where COLOR_DEFINE_ZONG_COLOR has 104.
inline constexpr engine::Color3B COLOR_DEFINE_TAB_SELECTED_COLOR{140, 75, 54};
