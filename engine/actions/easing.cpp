/*
 * Computes easing curves as stateless functions of the time fraction, and picks one by its kind.
 * The in-out curves double the time and join two half-size pieces at 0.5. apply() leads from a
 * kind to its function, while reversed() gives the kind for playing backwards.
 */
#include "engine/actions/easing.h"

#include <cmath>
#include <numbers>

namespace engine::easing {
namespace {
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2 * kPi;

// A period of 0 would divide by zero; such a curve falls back to the default swing.
float usablePeriod(float period) { return period > 0 ? period : kDefaultElasticPeriod; }
}  // namespace

float sineIn(float t) { return 1 - std::cos(t * kPi / 2); }
float sineOut(float t) { return std::sin(t * kPi / 2); }
// Half a cosine wave turned upside down: 0.25 gives about 0.146 and 0.5 gives 0.5.
float sineInOut(float t) { return -0.5f * (std::cos(kPi * t) - 1); }

float quadIn(float t) { return t * t; }
// This is 1 - (1 - t)² multiplied out, so 0.25 gives 0.4375.
float quadOut(float t) { return -t * (t - 2); }
// The second half is the first one turned about the middle: 0.25 gives 0.125 and 0.75 gives 0.875.
float quadInOut(float t) {
    t *= 2;
    if (t < 1) return 0.5f * t * t;
    t -= 1;
    return -0.5f * (t * (t - 2) - 1);
}

float cubicIn(float t) { return t * t * t; }
float cubicOut(float t) {
    t -= 1;
    return t * t * t + 1;
}
float cubicInOut(float t) {
    t *= 2;
    if (t < 1) return 0.5f * t * t * t;
    t -= 2;
    return 0.5f * (t * t * t + 2);
}

// The power is still about 0.001 at t = 0, so the start is pinned to 0. exponentialOut pins its
// end for the same reason.
float exponentialIn(float t) { return t <= 0 ? 0 : std::pow(2.0f, 10 * (t - 1)); }
float exponentialOut(float t) { return t >= 1 ? 1 : 1 - std::pow(2.0f, -10 * t); }
float exponentialInOut(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    t *= 2;
    if (t < 1) return 0.5f * std::pow(2.0f, 10 * (t - 1));
    return 0.5f * (2 - std::pow(2.0f, -10 * (t - 1)));
}

float backIn(float t) {
    const float s = kBackOvershoot;
    // Negative until t reaches s / (s + 1), about 0.63, which is the pull back; 0.5 gives about
    // -0.088.
    return t * t * ((s + 1) * t - s);
}
float backOut(float t) {
    const float s = kBackOvershoot;
    t -= 1;
    // Equals 1 - backIn(1 - t), so 0.5 gives about 1.088.
    return t * t * ((s + 1) * t + s) + 1;
}
float backInOut(float t) {
    // Each half is scaled by 0.5, which would halve the overshoot too. The larger factor makes up
    // for it and keeps the overshoot near 10 % of the whole way.
    const float s = kBackOvershoot * 1.525f;
    t *= 2;
    if (t < 1) return 0.5f * t * t * ((s + 1) * t - s);
    t -= 2;
    return 0.5f * (t * t * ((s + 1) * t + s) + 2);
}

float elasticIn(float t, float period) {
    // The end points are answered early because the fading power is still about 0.001 at the quiet
    // end, not 0.
    if (t <= 0 || t >= 1) return t <= 0 ? 0 : 1;
    const float p = usablePeriod(period);
    // A quarter period of shift puts the sine at -1 when the shifted time is 0, so the curve
    // arrives at exactly 1 there.
    const float s = p / 4;
    t -= 1;
    return -std::pow(2.0f, 10 * t) * std::sin((t - s) * kTwoPi / p);
}
float elasticOut(float t, float period) {
    if (t <= 0 || t >= 1) return t <= 0 ? 0 : 1;
    const float p = usablePeriod(period);
    const float s = p / 4;
    return std::pow(2.0f, -10 * t) * std::sin((t - s) * kTwoPi / p) + 1;
}
float elasticInOut(float t, float period) {
    if (t <= 0 || t >= 1) return t <= 0 ? 0 : 1;
    const float p = usablePeriod(period);
    const float s = p / 4;
    // Time now runs from -1 to 1. At 0 both branches give 0.5, so the swings grow up to the middle
    // and fade after it without a jump.
    t = t * 2 - 1;
    if (t < 0) return -0.5f * std::pow(2.0f, 10 * t) * std::sin((t - s) * kTwoPi / p);
    return 0.5f * std::pow(2.0f, -10 * t) * std::sin((t - s) * kTwoPi / p) + 1;
}

float bounceOut(float t) {
    // k is d squared, so the first parabola reaches 1 at t = 1 / d. The later ones dip to 0.75,
    // 0.9375 and 0.984375 and climb back to 1 at each boundary. Changing one constant alone breaks
    // these joins.
    constexpr float k = 7.5625f, d = 2.75f;
    if (t < 1 / d) return k * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return k * t * t + 0.984375f;
}
float bounceIn(float t) { return 1 - bounceOut(1 - t); }
// Each half plays a full bounce at half height: 0.25 gives 0.5 * bounceIn(0.5), about 0.117.
float bounceInOut(float t) {
    if (t < 0.5f) return 0.5f * bounceIn(t * 2);
    return 0.5f * bounceOut(t * 2 - 1) + 0.5f;
}

float apply(EaseKind kind, float t, float period) {
    switch (kind) {
        case EaseKind::SineIn: return sineIn(t);
        case EaseKind::SineOut: return sineOut(t);
        case EaseKind::SineInOut: return sineInOut(t);
        case EaseKind::QuadIn: return quadIn(t);
        case EaseKind::QuadOut: return quadOut(t);
        case EaseKind::QuadInOut: return quadInOut(t);
        case EaseKind::CubicIn: return cubicIn(t);
        case EaseKind::CubicOut: return cubicOut(t);
        case EaseKind::CubicInOut: return cubicInOut(t);
        case EaseKind::ExponentialIn: return exponentialIn(t);
        case EaseKind::ExponentialOut: return exponentialOut(t);
        case EaseKind::ExponentialInOut: return exponentialInOut(t);
        case EaseKind::BackIn: return backIn(t);
        case EaseKind::BackOut: return backOut(t);
        case EaseKind::BackInOut: return backInOut(t);
        case EaseKind::ElasticIn: return elasticIn(t, period);
        case EaseKind::ElasticOut: return elasticOut(t, period);
        case EaseKind::ElasticInOut: return elasticInOut(t, period);
        case EaseKind::BounceIn: return bounceIn(t);
        case EaseKind::BounceOut: return bounceOut(t);
        case EaseKind::BounceInOut: return bounceInOut(t);
    }
    // Reached by a value outside the listed kinds, which then moves linearly.
    return t;
}

// The pairs are symmetric, so reversing twice gives the first kind back. A new in or out kind
// needs its own case here, or the default hands it back unchanged.
EaseKind reversed(EaseKind kind) {
    switch (kind) {
        case EaseKind::SineIn: return EaseKind::SineOut;
        case EaseKind::SineOut: return EaseKind::SineIn;
        case EaseKind::QuadIn: return EaseKind::QuadOut;
        case EaseKind::QuadOut: return EaseKind::QuadIn;
        case EaseKind::CubicIn: return EaseKind::CubicOut;
        case EaseKind::CubicOut: return EaseKind::CubicIn;
        case EaseKind::ExponentialIn: return EaseKind::ExponentialOut;
        case EaseKind::ExponentialOut: return EaseKind::ExponentialIn;
        case EaseKind::BackIn: return EaseKind::BackOut;
        case EaseKind::BackOut: return EaseKind::BackIn;
        case EaseKind::ElasticIn: return EaseKind::ElasticOut;
        case EaseKind::ElasticOut: return EaseKind::ElasticIn;
        case EaseKind::BounceIn: return EaseKind::BounceOut;
        case EaseKind::BounceOut: return EaseKind::BounceIn;
        default: return kind;  // the in-out curves are their own mirror
    }
}

bool isElastic(EaseKind kind) {
    return kind == EaseKind::ElasticIn || kind == EaseKind::ElasticOut || kind == EaseKind::ElasticInOut;
}

}  // namespace engine::easing
