#pragma once
// The one spring of the interface, given as the screens give it: a response (seconds for one swing of
// the undamped spring) and a damping fraction (1 comes to rest without overshooting, below 1 overshoots
// a little, above 1 arrives more slowly). For unit mass its stiffness is (2π / response)² and its
// damping 4π · dampingFraction / response.
//
//   auto* fade = new QVariantAnimation(widget);
//   fade->setDuration(Spring::phaseChange().durationMs());
//   fade->setEasingCurve(Spring::phaseChange().easingCurve());

#include <QEasingCurve>

namespace novra {

class Spring {
public:
    // How close to the end a move must stay to count as settled: a thousandth of the way.
    static constexpr double kSettleEpsilon = 0.001;

    // A response below 0.01 s is taken as 0.01 s and a damping fraction below 0.05 as 0.05, so every
    // spring comes to rest.
    Spring(double response, double dampingFraction);

    // Lists, selections, hover and status changes: response 0.22 s, damping fraction 1.
    static Spring listChange() { return {0.22, 1.0}; }
    // Pages, phases and steps of a screen: response 0.38 s, damping fraction 0.85.
    static Spring phaseChange() { return {0.38, 0.85}; }

    double response() const { return response_; }
    double dampingFraction() const { return dampingFraction_; }
    double stiffness() const;
    double damping() const;

    // Where a move from 0 to 1 that starts at rest is `seconds` after it starts (0 before it starts).
    double valueAt(double seconds) const;
    // How fast that move goes at `seconds`, in units per second.
    double velocityAt(double seconds) const;
    // The first time after which the move stays within `epsilon` of its end.
    double settleTime(double epsilon = kSettleEpsilon) const;
    // The settle time in whole milliseconds (at least 1), the duration of an animation along the spring.
    int durationMs() const;
    // The move over its settle time as an easing curve: progress 0…1 of `durationMs()` to the spring's
    // value, ending exactly at 1. A spline through the spring's own values and slopes (a custom easing
    // function is a bare function pointer and cannot carry a spring's parameters); for damping
    // fractions from 0.5 to 1 it stays within 0.0015 of `valueAt`.
    QEasingCurve easingCurve() const;

private:
    double response_;
    double dampingFraction_;
};

}  // namespace novra
