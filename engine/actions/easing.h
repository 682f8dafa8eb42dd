#pragma once
// Pure easing curves: each maps the fraction of time done (0..1) to the fraction of the way done.
// Back and elastic curves leave [0, 1] on purpose (they overshoot); every curve gives 0 at 0 and 1 at 1.
namespace engine {

enum class EaseKind {
    SineIn,
    SineOut,
    SineInOut,
    QuadIn,
    QuadOut,
    QuadInOut,
    CubicIn,
    CubicOut,
    CubicInOut,
    ExponentialIn,
    ExponentialOut,
    ExponentialInOut,
    BackIn,
    BackOut,
    BackInOut,
    ElasticIn,
    ElasticOut,
    ElasticInOut,
    BounceIn,
    BounceOut,
    BounceInOut,
};

namespace easing {

// How far back curves pull back before they go (the classic 10 % overshoot).
inline constexpr float kBackOvershoot = 1.70158f;
// Period of one elastic swing, in fractions of the whole duration.
inline constexpr float kDefaultElasticPeriod = 0.3f;

float sineIn(float t);
float sineOut(float t);
float sineInOut(float t);
float quadIn(float t);
float quadOut(float t);
float quadInOut(float t);
float cubicIn(float t);
float cubicOut(float t);
float cubicInOut(float t);
float exponentialIn(float t);
float exponentialOut(float t);
float exponentialInOut(float t);
float backIn(float t);
float backOut(float t);
float backInOut(float t);
float elasticIn(float t, float period = kDefaultElasticPeriod);
float elasticOut(float t, float period = kDefaultElasticPeriod);
// The in-out form swings with `period` on each half.
float elasticInOut(float t, float period = kDefaultElasticPeriod);
float bounceIn(float t);
float bounceOut(float t);
float bounceInOut(float t);

// The curve of a kind; `period` is read by the elastic kinds only.
float apply(EaseKind kind, float t, float period = kDefaultElasticPeriod);
// The curve that plays a kind backwards: in becomes out, out becomes in, in-out stays.
EaseKind reversed(EaseKind kind);
bool isElastic(EaseKind kind);

}  // namespace easing
}  // namespace engine
