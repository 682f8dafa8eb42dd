#pragma once
// Numbers drawn as rows of digit sprites, rows of stars, and fitted player photos. The callers load
// the sheets the frames come from ("ui/csdResources/number/number.plist" for the digits) first.
#include <string>

#include "engine/core/node.h"

namespace num_node_util {

inline constexpr const char* kCoinFrame = "number_card_coins.png";
inline constexpr const char* kPhotoFolder = "userPhoto/";

// One sprite per character of the number's grouped text (digits, "," drawn as the prefix's
// "space.png", "." as its "point.png", both half a digit lower), centred on the parent's origin; with
// `coin`, the coin icon 20 units right of the row.
void addNumToNode(double number, engine::Node& parent, const std::string& prefix, float scale = 1.0f,
                  bool coin = false);
// The same row in grey, without the coin.
void addGrayNumToNode(double number, engine::Node& parent, const std::string& prefix, float scale = 1.0f);
// `count` copies of the frame (named without ".png") side by side, centred on the parent's origin.
void addStarToNode(int count, engine::Node& parent, const std::string& frameName, float scale = 1.0f);
// The picture (looked up with "userPhoto/" of the writable folder first) as a child of the holder,
// its lower-left corner on the holder's origin and scaled to the holder's width.
void addSpriteToNode(engine::Node& holder, const std::string& fileName);

}  // namespace num_node_util
