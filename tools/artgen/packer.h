#pragma once
// Shelf packing of rectangles into one texture.
#include <optional>
#include <string>
#include <vector>

namespace artgen {

struct Packed {
    int width = 0, height = 0;
    std::vector<std::pair<int, int>> positions;  // top-left corner of each input, in input order
};

// Packs rectangles (w, h) with `padding` pixels between and around them. Returns nothing when
// they cannot fit a texture of kMaxTexture pixels a side.
std::optional<Packed> pack(const std::vector<std::pair<int, int>>& sizes, int padding);

constexpr int kMaxTexture = 8192;

}  // namespace artgen
