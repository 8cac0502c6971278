// The spring: its motion solves the spring's equation, it settles when it says and not later, it
// overshoots only below a damping fraction of 1, and its easing curve follows it.

#include "app/ui/design/spring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace novra {
namespace {

// The springs of the screens, with the settle time each one takes (within a thousandth of the way).
struct SpringCase {
    const char* use;
    double response;
    double dampingFraction;
    double settleSeconds;
};

const SpringCase kScreenSprings[] = {
    {"lists, hover, status", 0.22, 1.0, 0.3233},
    {"result list", 0.32, 0.88, 0.4426},
    {"pages, phases, steps", 0.38, 0.85, 0.5294},
    {"celebration", 0.5, 0.65, 0.8241},
    {"splash", 0.75, 0.68, 1.2370},
};

TEST(SpringTest, StiffnessAndDampingForUnitMass) {
    const Spring spring(0.5, 0.65);
    EXPECT_NEAR(spring.stiffness(), std::pow(2 * std::numbers::pi / 0.5, 2), 1e-9);
    EXPECT_NEAR(spring.stiffness(), 157.91, 0.01);
    EXPECT_NEAR(spring.damping(), 4 * std::numbers::pi * 0.65 / 0.5, 1e-9);
    EXPECT_NEAR(spring.damping(), 16.336, 0.001);
}

TEST(SpringTest, MovesAsTheSpringEquationSays) {
    for (const SpringCase& c : kScreenSprings) {
        SCOPED_TRACE(c.use);
        const Spring spring(c.response, c.dampingFraction);
        EXPECT_EQ(spring.valueAt(0), 0);
        EXPECT_EQ(spring.velocityAt(0), 0);
        // x'' = -k (x - 1) - c x', checked with finite differences at a few moments of the move.
        const double h = 1e-5;
        for (const double t : {0.01, 0.05, 0.1, 0.2, 0.4}) {
            const double x = spring.valueAt(t);
            const double speed = (spring.valueAt(t + h) - spring.valueAt(t - h)) / (2 * h);
            const double acceleration = (spring.valueAt(t + h) - 2 * x + spring.valueAt(t - h)) / (h * h);
            EXPECT_NEAR(speed, spring.velocityAt(t), 1e-4 * (1 + std::abs(speed))) << t;
            EXPECT_NEAR(acceleration, -spring.stiffness() * (x - 1) - spring.damping() * speed,
                        1e-3 * spring.stiffness())
                << t;
        }
    }
}

TEST(SpringTest, SettlesWhenItSaysAndOvershootsOnlyBelowCriticalDamping) {
    for (const SpringCase& c : kScreenSprings) {
        SCOPED_TRACE(c.use);
        const Spring spring(c.response, c.dampingFraction);
        const double settle = spring.settleTime();
        EXPECT_NEAR(settle, c.settleSeconds, 0.002);
        EXPECT_EQ(spring.durationMs(), static_cast<int>(std::ceil(settle * 1000)));
        // It stays within a thousandth after its settle time, and was outside just before it.
        double peak = 0;
        for (double t = 0; t < settle + 2; t += 0.0005) {
            peak = std::max(peak, spring.valueAt(t));
            if (t >= settle) {
                ASSERT_LT(std::abs(1 - spring.valueAt(t)), Spring::kSettleEpsilon) << t;
            }
        }
        bool outsideJustBefore = false;
        for (double t = settle - 0.01; t < settle; t += 0.0001) {
            outsideJustBefore |= std::abs(1 - spring.valueAt(t)) >= 0.99 * Spring::kSettleEpsilon;
        }
        EXPECT_TRUE(outsideJustBefore) << "settles later than needed";
        if (c.dampingFraction < 1) {
            EXPECT_GT(peak, 1.001) << "an underdamped spring overshoots";
        } else {
            EXPECT_LE(peak, 1.0) << "a critically damped spring never passes its end";
        }
    }
    // Damped beyond critical: slower, never past the end.
    const Spring heavy(0.22, 1.5);
    EXPECT_GT(heavy.settleTime(), Spring(0.22, 1.0).settleTime());
    for (double t = 0; t < 2; t += 0.001) ASSERT_LE(heavy.valueAt(t), 1.0);
}

TEST(SpringTest, SettleTimeGrowsWithResponseAndShrinksWithEpsilon) {
    for (const double damping : {0.65, 0.85, 1.0}) {
        SCOPED_TRACE(damping);
        double previous = 0;
        for (const double response : {0.1, 0.22, 0.38, 0.75, 1.5}) {
            const double settle = Spring(response, damping).settleTime();
            EXPECT_GT(settle, previous);
            // The shape depends on the damping fraction only: time scales with the response.
            EXPECT_NEAR(settle / response, Spring(1.0, damping).settleTime(), 0.002);
            previous = settle;
        }
    }
    EXPECT_LT(Spring::listChange().settleTime(0.01), Spring::listChange().settleTime(0.001));
}

TEST(SpringTest, OutOfRangeParametersStillComeToRest) {
    for (const Spring& spring : {Spring(0, 0), Spring(-1, 0.5), Spring(0.3, -2)}) {
        EXPECT_GT(spring.response(), 0);
        EXPECT_GT(spring.dampingFraction(), 0);
        EXPECT_GT(spring.durationMs(), 0);
        EXPECT_LT(spring.durationMs(), 60'000);
    }
}

TEST(SpringTest, EasingCurveFollowsTheSpringOverItsDuration) {
    std::vector<SpringCase> springs(std::begin(kScreenSprings), std::end(kScreenSprings));
    springs.push_back({"loosest it promises", 0.3, 0.5, 0});
    for (const SpringCase& c : springs) {
        SCOPED_TRACE(c.use);
        const Spring spring(c.response, c.dampingFraction);
        const QEasingCurve curve = spring.easingCurve();
        const double duration = spring.durationMs() / 1000.0;
        EXPECT_EQ(curve.valueForProgress(0), 0);
        EXPECT_EQ(curve.valueForProgress(1), 1);
        double peak = 0;
        for (double progress = 0; progress <= 1; progress += 0.001) {
            const double value = curve.valueForProgress(progress);
            peak = std::max(peak, value);
            ASSERT_NEAR(value, spring.valueAt(progress * duration), 0.0015) << progress;
        }
        EXPECT_EQ(peak > 1.001, c.dampingFraction < 1);
    }
}

}  // namespace
}  // namespace novra
