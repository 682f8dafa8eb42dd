/*
 * Computes eased values from elapsed time without keeping any state; a selector number can choose
 * among four of the curves.
 */
#include "app/utils/easefunc_util.h"

#include <cmath>
#include <numbers>

namespace easefunc_util {

namespace {
constexpr double kPi = std::numbers::pi;
}

double getCurrentValueByType(int type, double t, double b, double c, double d) {
    switch (type) {
        case SPEEDTYPE::SineEaseOut: return SineEaseOut(t, b, c, d);
        case SPEEDTYPE::SineEaseIn: return SineEaseIn(t, b, c, d);
        case SPEEDTYPE::EaseIn: return QuadEaseIn(t, b, c, d);
        default: return QuadEaseOut(t, b, c, d);
    }
}

double QuadEaseOut(double t, double b, double c, double d) {
    // Returning early gives the exact end value and avoids dividing by a zero duration. Halfway
    // from 0 to 100 the formula gives 75.
    if (t >= d) return b + c;
    const double u = t / d;
    return -c * u * (u - 2) + b;
}

double QuadEaseIn(double t, double b, double c, double d) {
    if (t >= d) return b + c;
    const double u = t / d;
    // Halfway from 0 to 100 this gives 25.
    return c * u * u + b;
}

double QuadEaseInOut(double t, double b, double c, double d) {
    // v runs from 0 to 2; both branches meet at b + c / 2 when it is 1.
    const double v = t / (d / 2);
    if (v < 1) return c / 2 * v * v + b;
    const double w = v - 1;
    return -c / 2 * (w * (w - 2) - 1) + b;
}

double QuadEaseOutIn(double t, double b, double c, double d) {
    // Each half covers c / 2 at doubled time: for t = 5 and d = 10 the second starts at 0 from b +
    // c / 2.
    if (t < d / 2) return QuadEaseOut(t * 2, b, c / 2, d);
    return QuadEaseIn(t * 2 - d, b + c / 2, c / 2, d);
}

double SineEaseOut(double t, double b, double c, double d) { return c * std::sin(t / d * (kPi / 2)) + b; }

double SineEaseIn(double t, double b, double c, double d) { return -c * std::cos(t / d * (kPi / 2)) + c + b; }

double SineEaseInOut(double t, double b, double c, double d) {
    const double v = t / (d / 2);
    if (v < 1) return c / 2 * std::sin(kPi * v / 2) + b;
    const double w = v - 1;
    return -c / 2 * (std::cos(kPi * w / 2) - 2) + b;
}

}  // namespace easefunc_util
