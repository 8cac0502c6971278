#include "app/ui/design/spring.h"

#include <QPointF>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace novra {
namespace {

// Cubic pieces of the easing curve. Qt's spline easing keeps at most ten; placed closer together at
// the start, where the spring bends most, ten follow the screens' springs within a thousandth.
constexpr int kCurveSegments = 10;
constexpr double kKnotSpacing = 1.5;

double knot(int index) { return std::pow(static_cast<double>(index) / kCurveSegments, kKnotSpacing); }

}  // namespace

Spring::Spring(double response, double dampingFraction)
    : response_(std::max(response, 0.01)), dampingFraction_(std::max(dampingFraction, 0.05)) {}

double Spring::stiffness() const {
    const double omega = 2 * std::numbers::pi / response_;
    return omega * omega;
}

double Spring::damping() const { return 4 * std::numbers::pi * dampingFraction_ / response_; }

double Spring::valueAt(double seconds) const {
    if (seconds <= 0) return 0;
    const double omega = 2 * std::numbers::pi / response_;
    const double zeta = dampingFraction_;
    if (zeta < 1) {
        const double decay = zeta * omega;
        const double swing = omega * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-decay * seconds) *
                       (std::cos(swing * seconds) + decay / swing * std::sin(swing * seconds));
    }
    if (zeta == 1) return 1 - std::exp(-omega * seconds) * (1 + omega * seconds);
    const double spread = std::sqrt(zeta * zeta - 1);
    const double slow = -omega * (zeta - spread);
    const double fast = -omega * (zeta + spread);
    return 1 - (fast * std::exp(slow * seconds) - slow * std::exp(fast * seconds)) / (fast - slow);
}

double Spring::velocityAt(double seconds) const {
    if (seconds <= 0) return 0;
    const double omega = 2 * std::numbers::pi / response_;
    const double zeta = dampingFraction_;
    if (zeta < 1) {
        const double swing = omega * std::sqrt(1 - zeta * zeta);
        return std::exp(-zeta * omega * seconds) * std::sin(swing * seconds) * omega * omega / swing;
    }
    if (zeta == 1) return omega * omega * seconds * std::exp(-omega * seconds);
    const double spread = std::sqrt(zeta * zeta - 1);
    const double slow = -omega * (zeta - spread);
    const double fast = -omega * (zeta + spread);
    return omega * omega * (std::exp(fast * seconds) - std::exp(slow * seconds)) / (fast - slow);
}

double Spring::settleTime(double epsilon) const {
    epsilon = std::clamp(epsilon, 1e-9, 0.5);
    const auto off = [this, epsilon](double t) { return std::abs(1 - valueAt(t)) >= epsilon; };
    // A time from which the move surely stays within epsilon: the envelope of the swing for an
    // underdamped spring; for the others, whose approach never turns back, the first time inside.
    double bound = response_;
    if (dampingFraction_ < 1) {
        const double root = std::sqrt(1 - dampingFraction_ * dampingFraction_);
        const double decay = dampingFraction_ * 2 * std::numbers::pi / response_;
        bound = std::max(std::log(1 / (epsilon * root)) / decay, 0.0);
    } else {
        while (off(bound)) bound *= 2;
    }
    // The last time the move is still outside, found by stepping back from there, then narrowed down.
    const double step = bound / 4000;
    double outside = bound;
    while (outside > 0 && !off(outside)) outside -= step;
    if (outside <= 0) return 0;
    double inside = std::min(outside + step, bound);
    for (int i = 0; i < 40; ++i) {
        const double middle = (outside + inside) / 2;
        (off(middle) ? outside : inside) = middle;
    }
    return inside;
}

int Spring::durationMs() const { return std::max(1, static_cast<int>(std::ceil(settleTime() * 1000))); }

QEasingCurve Spring::easingCurve() const {
    const double duration = durationMs() / 1000.0;
    QEasingCurve curve(QEasingCurve::BezierSpline);
    for (int i = 0; i < kCurveSegments; ++i) {
        const double start = knot(i);
        const double end = knot(i + 1);
        const double width = end - start;
        const bool last = i + 1 == kCurveSegments;
        const double from = valueAt(start * duration);
        const double to = last ? 1.0 : valueAt(end * duration);
        // Slopes in progress units: the spring's speed times the duration.
        const double leaving = velocityAt(start * duration) * duration;
        const double arriving = last ? 0.0 : velocityAt(end * duration) * duration;
        curve.addCubicBezierSegment(QPointF(start + width / 3, from + leaving * width / 3),
                                    QPointF(end - width / 3, to - arriving * width / 3), QPointF(end, to));
    }
    return curve;
}

}  // namespace novra
