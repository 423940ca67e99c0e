#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/MathUtil.h"

namespace pillars {
namespace {

TEST(MathUtilTest, MoveTowardsStepsAtMostTheDistanceAndNeverOvershoots) {
    struct Case {
        Vec3 from, to;
        float step;
        Vec3 expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {10, 0, 0}, 3, {3, 0, 0}},
        {{0, 0, 0}, {3, 4, 0}, 10, {3, 4, 0}},       // closer than the step: arrive
        {{0, 0, 0}, {3, 4, 0}, 2.5f, {1.5f, 2, 0}},  // along the line
        {{1, 1, 1}, {1, 1, 1}, 0.5f, {1, 1, 1}},     // already there
        {{0, 0, 0}, {10, 0, 0}, 0, {0, 0, 0}},       // no step
        {{0, 0, 0}, {10, 0, 0}, -5, {0, 0, 0}},      // never backwards
        {{0, 0, -10}, {2, 0, -10}, 1, {1, 0, -10}},
    };
    for (const Case& c : cases) {
        Vec3 got = moveTowards(c.from, c.to, c.step);
        EXPECT_NEAR(got.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(got.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(got.z, c.expected.z, 1e-5f);
    }
    EXPECT_EQ(moveTowards(Vec2{0, 0}, Vec2{0.05f, 0}, 0.1f), (Vec2{0.05f, 0}));
}

TEST(MathUtilTest, LerpLimitsItsFactor) {
    EXPECT_FLOAT_EQ(lerp(1.0f, 0.0f, 0.25f), 0.75f);
    EXPECT_FLOAT_EQ(lerp(1.0f, 0.0f, 3.0f), 0.0f);
    EXPECT_FLOAT_EQ(lerp(1.0f, 0.0f, -1.0f), 1.0f);
    EXPECT_FLOAT_EQ(lerp(1.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()), 1.0f);
}

TEST(MathUtilTest, SlerpCoversItsShareOfTheAngleAndStopsAtTheTarget) {
    Quat upright = Quat::identity();
    Quat flat = Quat::fromEuler(0, 0, -90);
    EXPECT_NEAR(slerp(upright, flat, 0.4f).angleZ(), -36.0f, 1e-3f);
    EXPECT_NEAR(slerp(upright, flat, 1.0f).angleZ(), -90.0f, 1e-3f);
    EXPECT_NEAR(slerp(upright, flat, 10.0f).angleZ(), -90.0f, 1e-3f) << "factor limited to 1";
    EXPECT_NEAR(slerp(upright, flat, -2.0f).angleZ(), 0.0f, 1e-3f);
    // From flat on to hanging straight down.
    EXPECT_NEAR(slerp(flat, Quat::fromEuler(0, 0, -180), 0.5f).angleZ(), -135.0f, 1e-3f);
}

TEST(MathUtilTest, RotationFromAnglesTurnsAxes) {
    Quat q = Quat::fromEuler(0, 0, 90);
    Vec3 r = q * Vec3{1, 0, 0};
    EXPECT_NEAR(r.x, 0.0f, 1e-6f);
    EXPECT_NEAR(r.y, 1.0f, 1e-6f);
    EXPECT_NEAR(Quat::fromEuler(0, 0, -90).euler().z, 270.0f, 1e-3f);
    EXPECT_NEAR(angleBetween(Quat::identity(), Quat::fromEuler(0, 0, 0)), 0.0f, 1e-3f);
}

}  // namespace
}  // namespace pillars
