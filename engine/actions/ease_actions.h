#pragma once
// Easing wrappers: play another finite action along an easing curve, in the same time.
// Every curve comes as In, Out and InOut factories: EaseSineIn::create(MoveTo::create(1, {100, 0})).
// The inner action gets exactly 0 at the start and 1 at the end; in between back and elastic curves
// hand it values below 0 and above 1, so the movement overshoots its end points.
#include <memory>

#include "engine/actions/action.h"
#include "engine/actions/easing.h"

namespace engine {

class ActionEase : public ActionInterval {
public:
    // None (logged) without an inner action. `period` is read by the elastic curves only.
    static std::shared_ptr<ActionEase> create(FiniteActionPtr inner, EaseKind kind,
                                              float period = easing::kDefaultElasticPeriod);
    ActionEase(FiniteActionPtr inner, EaseKind kind, float period);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionPtr clone() const override;
    // The reversed inner action along the mirrored curve (in becomes out); none without an inner reverse.
    FiniteActionPtr reverse() const override;

    EaseKind kind() const { return kind_; }
    float period() const { return period_; }
    const FiniteActionPtr& inner() const { return inner_; }

private:
    FiniteActionPtr inner_;
    EaseKind kind_;
    float period_;
};

// The factory of one curve.
template <EaseKind Kind>
struct EaseFactory {
    static std::shared_ptr<ActionEase> create(FiniteActionPtr inner) {
        return ActionEase::create(std::move(inner), Kind);
    }
};

// The factory of one elastic curve, with the period of a swing as a fraction of the duration.
template <EaseKind Kind>
struct ElasticEaseFactory {
    static std::shared_ptr<ActionEase> create(FiniteActionPtr inner, float period = easing::kDefaultElasticPeriod) {
        return ActionEase::create(std::move(inner), Kind, period);
    }
};

using EaseSineIn = EaseFactory<EaseKind::SineIn>;
using EaseSineOut = EaseFactory<EaseKind::SineOut>;
using EaseSineInOut = EaseFactory<EaseKind::SineInOut>;
using EaseQuadIn = EaseFactory<EaseKind::QuadIn>;
using EaseQuadOut = EaseFactory<EaseKind::QuadOut>;
using EaseQuadInOut = EaseFactory<EaseKind::QuadInOut>;
using EaseCubicIn = EaseFactory<EaseKind::CubicIn>;
using EaseCubicOut = EaseFactory<EaseKind::CubicOut>;
using EaseCubicInOut = EaseFactory<EaseKind::CubicInOut>;
using EaseExponentialIn = EaseFactory<EaseKind::ExponentialIn>;
using EaseExponentialOut = EaseFactory<EaseKind::ExponentialOut>;
using EaseExponentialInOut = EaseFactory<EaseKind::ExponentialInOut>;
using EaseBackIn = EaseFactory<EaseKind::BackIn>;
using EaseBackOut = EaseFactory<EaseKind::BackOut>;
using EaseBackInOut = EaseFactory<EaseKind::BackInOut>;
using EaseElasticIn = ElasticEaseFactory<EaseKind::ElasticIn>;
using EaseElasticOut = ElasticEaseFactory<EaseKind::ElasticOut>;
using EaseElasticInOut = ElasticEaseFactory<EaseKind::ElasticInOut>;
using EaseBounceIn = EaseFactory<EaseKind::BounceIn>;
using EaseBounceOut = EaseFactory<EaseKind::BounceOut>;
using EaseBounceInOut = EaseFactory<EaseKind::BounceInOut>;

}  // namespace engine
