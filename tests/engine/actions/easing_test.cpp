#include "engine/actions/easing.h"

#include <gtest/gtest.h>

#include <string>

using engine::EaseKind;
namespace easing = engine::easing;

namespace {

struct CurveCase {
    EaseKind kind;
    const char* name;
    float at[3];  // the curve at t = 0.25, 0.5, 0.75, worked out from the textbook formulas
};

// Reference values computed independently (double precision) from the usual closed forms.
const CurveCase kCurves[] = {
    {EaseKind::SineIn, "SineIn", {0.076120f, 0.292893f, 0.617317f}},
    {EaseKind::SineOut, "SineOut", {0.382683f, 0.707107f, 0.923880f}},
    {EaseKind::SineInOut, "SineInOut", {0.146447f, 0.500000f, 0.853553f}},
    {EaseKind::QuadIn, "QuadIn", {0.062500f, 0.250000f, 0.562500f}},
    {EaseKind::QuadOut, "QuadOut", {0.437500f, 0.750000f, 0.937500f}},
    {EaseKind::QuadInOut, "QuadInOut", {0.125000f, 0.500000f, 0.875000f}},
    {EaseKind::CubicIn, "CubicIn", {0.015625f, 0.125000f, 0.421875f}},
    {EaseKind::CubicOut, "CubicOut", {0.578125f, 0.875000f, 0.984375f}},
    {EaseKind::CubicInOut, "CubicInOut", {0.062500f, 0.500000f, 0.937500f}},
    {EaseKind::ExponentialIn, "ExponentialIn", {0.005524f, 0.031250f, 0.176777f}},
    {EaseKind::ExponentialOut, "ExponentialOut", {0.823223f, 0.968750f, 0.994476f}},
    {EaseKind::ExponentialInOut, "ExponentialInOut", {0.015625f, 0.500000f, 0.984375f}},
    {EaseKind::BackIn, "BackIn", {-0.064137f, -0.087698f, 0.182590f}},
    {EaseKind::BackOut, "BackOut", {0.817410f, 1.087697f, 1.064137f}},
    {EaseKind::BackInOut, "BackInOut", {-0.099682f, 0.500000f, 1.099682f}},
    {EaseKind::ElasticIn, "ElasticIn", {-0.005524f, -0.015625f, 0.088388f}},
    {EaseKind::ElasticOut, "ElasticOut", {0.911612f, 1.015625f, 1.005524f}},
    {EaseKind::ElasticInOut, "ElasticInOut", {-0.007813f, 0.500000f, 1.007812f}},
    {EaseKind::BounceIn, "BounceIn", {0.027344f, 0.234375f, 0.527344f}},
    {EaseKind::BounceOut, "BounceOut", {0.472656f, 0.765625f, 0.972656f}},
    {EaseKind::BounceInOut, "BounceInOut", {0.117188f, 0.500000f, 0.882812f}},
};

TEST(EasingTest, EveryCurveMatchesItsFormulaInsideAndMeetsBothEnds) {
    const float ts[3] = {0.25f, 0.5f, 0.75f};
    for (const auto& c : kCurves) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(easing::apply(c.kind, 0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(easing::apply(c.kind, 1.0f), 1.0f, 1e-6f);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(easing::apply(c.kind, ts[i]), c.at[i], 2e-5f) << "t=" << ts[i];
    }
}

TEST(EasingTest, BackCurvesPullBackBelowZeroAndOvershootAboveOne) {
    EXPECT_LT(easing::backIn(0.25f), 0.0f);
    EXPECT_LT(easing::backIn(0.5f), 0.0f);
    EXPECT_GT(easing::backOut(0.5f), 1.0f);
    EXPECT_GT(easing::backOut(0.75f), 1.0f);
    EXPECT_LT(easing::backInOut(0.25f), 0.0f);
    EXPECT_GT(easing::backInOut(0.75f), 1.0f);
    // The deepest pull-back of the in curve is about 10 % of the way, at t = 2s / (3(s + 1)).
    const float s = easing::kBackOvershoot;
    const float tMin = 2 * s / (3 * (s + 1));
    EXPECT_NEAR(easing::backIn(tMin), -0.100004f, 1e-4f);
}

TEST(EasingTest, ElasticCurvesSwingPastTheEndsWithTheirPeriod) {
    // With the default period of 0.3 the out curve peaks early at a quarter beyond its end.
    EXPECT_NEAR(easing::elasticOut(0.1f), 1.25f, 1e-5f);
    EXPECT_NEAR(easing::elasticOut(0.15f), 1.353553f, 1e-5f);
    EXPECT_NEAR(easing::elasticIn(0.9f), -0.25f, 1e-5f);
    EXPECT_NEAR(easing::elasticIn(0.85f), -0.353553f, 1e-5f);
    // A longer period gives a slower swing.
    EXPECT_NEAR(easing::elasticOut(0.25f, 0.5f), 1.176777f, 1e-5f);
    EXPECT_NEAR(easing::apply(EaseKind::ElasticOut, 0.25f, 0.5f), 1.176777f, 1e-5f);
    // A period of 0 cannot divide a swing; it falls back to the default instead of giving NaN.
    EXPECT_NEAR(easing::elasticOut(0.1f, 0.0f), 1.25f, 1e-5f);
}

TEST(EasingTest, BounceOutTouchesOneAtEachLandingAndStaysWithinRange) {
    EXPECT_NEAR(easing::bounceOut(1 / 2.75f), 1.0f, 1e-5f);
    EXPECT_NEAR(easing::bounceOut(2 / 2.75f), 1.0f, 1e-5f);
    for (int i = 0; i <= 100; ++i) {
        float t = i / 100.0f;
        EXPECT_GE(easing::bounceOut(t), -1e-6f);
        EXPECT_LE(easing::bounceOut(t), 1.0f + 1e-5f);
    }
}

TEST(EasingTest, ReversedKindsMirrorInAndOut) {
    EXPECT_EQ(easing::reversed(EaseKind::BackIn), EaseKind::BackOut);
    EXPECT_EQ(easing::reversed(EaseKind::ElasticOut), EaseKind::ElasticIn);
    EXPECT_EQ(easing::reversed(EaseKind::BounceInOut), EaseKind::BounceInOut);
    for (const auto& c : kCurves) {
        SCOPED_TRACE(c.name);
        EaseKind r = easing::reversed(c.kind);
        EXPECT_EQ(easing::reversed(r), c.kind);
        // Played backwards, an out curve is the in curve mirrored: out(t) = 1 - in(1 - t).
        if (r == c.kind) continue;
        for (float t : {0.2f, 0.6f}) EXPECT_NEAR(easing::apply(c.kind, t), 1 - easing::apply(r, 1 - t), 1e-5f);
    }
}

}  // namespace
