#pragma once
// Easing equations of the quadratic and sinusoidal families. Each takes (t, b, c, d): the elapsed
// time, the start value, the change (end value - b) and the duration in the unit of t, and gives the
// value at t. Only QuadEaseOut and QuadEaseIn (and QuadEaseOutIn through them) clamp to b + c once t
// reaches d, also when d is 0; the others follow their formula past the duration.
namespace easefunc_util {

// Selector numbers of getCurrentValueByType.
namespace SPEEDTYPE {
inline constexpr int EaseOut = 1;      // QuadEaseOut
inline constexpr int EaseIn = 2;       // QuadEaseIn
inline constexpr int SineEaseOut = 3;  // SineEaseOut
inline constexpr int SineEaseIn = 4;   // SineEaseIn
}  // namespace SPEEDTYPE

// Type 2, 3 or 4 picks its equation; every other number, 1 included, QuadEaseOut.
double getCurrentValueByType(int type, double t, double b, double c, double d);

double QuadEaseOut(double t, double b, double c, double d);
double QuadEaseIn(double t, double b, double c, double d);
double QuadEaseInOut(double t, double b, double c, double d);
double QuadEaseOutIn(double t, double b, double c, double d);
double SineEaseOut(double t, double b, double c, double d);
double SineEaseIn(double t, double b, double c, double d);
double SineEaseInOut(double t, double b, double c, double d);

}  // namespace easefunc_util
