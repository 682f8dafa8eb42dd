#pragma once
// The node-to-parent transform as the flat baseline loops compute it: from scratch, with cos and sin.
#include <cmath>
#include <numbers>

#include "engine/base/types.h"

inline engine::AffineTransform flatLocalTransform(float x, float y, float scaleX, float scaleY, float rotation,
                                                  float anchorX, float anchorY, float width, float height) {
    float radians = -rotation * std::numbers::pi_v<float> / 180.0f;
    float cs = std::cos(radians), sn = std::sin(radians);
    engine::AffineTransform t{cs * scaleX, sn * scaleX, -sn * scaleY, cs * scaleY, 0, 0};
    float px = anchorX * width, py = anchorY * height;
    t.tx = x - (t.a * px + t.c * py);
    t.ty = y - (t.b * px + t.d * py);
    return t;
}
