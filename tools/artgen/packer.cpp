/*
 * Finds a texture size and a place for each rectangle by trying widths that are powers of two,
 * filling shelves at each, and taking the first whose height fits the limit.
 */
#include "packer.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace artgen {
namespace {

// Tallest first, then widest, each shelf filled left to right; the height is what it takes.
Packed shelves(const std::vector<std::pair<int, int>>& sizes, int padding, int width) {
    std::vector<size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return sizes[a].second != sizes[b].second ? sizes[a].second > sizes[b].second : sizes[a].first > sizes[b].first;
    });
    Packed out;
    out.width = width;
    out.positions.resize(sizes.size());
    int x = padding, y = padding, shelf = 0;
    for (size_t i : order) {
        auto [w, h] = sizes[i];
        // The x > padding test keeps an empty shelf from being closed.
        if (x + w + padding > width && x > padding) {
            y += shelf + padding;
            x = padding;
            shelf = 0;
        }
        out.positions[i] = {x, y};
        x += w + padding;
        shelf = std::max(shelf, h);
    }
    out.height = y + shelf + padding;
    return out;
}

}  // namespace

std::optional<Packed> pack(const std::vector<std::pair<int, int>>& sizes, int padding) {
    long long area = 0;
    int widest = 1;
    for (auto [w, h] : sizes) {
        area += static_cast<long long>(w + padding) * (h + padding);
        widest = std::max(widest, w + 2 * padding);
    }
    // Starts where the widest rectangle fits and a square holds the padded area plus 15 percent.
    // Ten 100 by 100 rectangles with padding 2 cover 104040, or 119646 with the margin, so 256 is
    // too small and the first try is 512.
    int width = 64;
    while (width < widest || static_cast<double>(width) * width < area * 1.15) width *= 2;
    for (; width <= kMaxTexture; width *= 2) {
        Packed p = shelves(sizes, padding, width);
        if (p.height <= kMaxTexture) return p;
    }
    return std::nullopt;
}

}  // namespace artgen
