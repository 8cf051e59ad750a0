/*
 * Pins down the rotation convention with turns that can be checked by hand, then tests that angles
 * and directions survive conversion. Where several angle triples describe one rotation, the tests
 * compare rotations through Angle instead of the numbers.
 */
#include "engine/core/math.hpp"

#include <gtest/gtest.h>

namespace Quorvane::Pellowick::Engine {
namespace {

// Compares each component by itself, because sines and cosines in float seldom land exactly on 0
// or 1.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(EngineMath, AxesAndEulerConvention) {
    EXPECT_EQ(glm::cross(UpAxis(), ForwardAxis()), RightAxis());  // left-handed: side = cross(up, forward)
    ExpectNear(Euler(90.0f, 0.0f, 0.0f) * ForwardAxis(), {0.0f, -1.0f, 0.0f});  // positive pitch looks down
    ExpectNear(Euler(0.0f, 90.0f, 0.0f) * ForwardAxis(), RightAxis());          // positive yaw turns right
    ExpectNear(Euler(0.0f, 0.0f, 90.0f) * RightAxis(), UpAxis());
    // About z first, then x, then y.
    const Quat composed = AngleAxis(30.0f, UpAxis()) * AngleAxis(20.0f, RightAxis()) * AngleAxis(10.0f, ForwardAxis());
    // All three angles differ and are non-zero, so a wrong order of the turns would show.
    EXPECT_LT(Angle(Euler(20.0f, 30.0f, 10.0f), composed), 1e-3f);
}

TEST(EngineMath, EulerAnglesRoundTrip) {
    struct Case {
        Vec3 Degrees;
        bool Canonical;  // pitch within (-90, 90): the same three angles come back
    };
    // The last two cases have a pitch beyond 90 degrees, so another triple comes back: (-110, 0,
    // 0) returns as about (290, 180, 180).
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, true},      {{20.0f, 0.0f, 0.0f}, true},      {{0.0f, 269.45f, 0.0f}, true},
        {{9.49f, 269.45f, 89.4f}, true}, {{0.0f, 0.0f, -110.0f}, true},    {{-35.0f, 180.0f, 5.0f}, true},
        {{89.0f, 45.0f, 30.0f}, true},   {{-89.0f, 300.0f, 200.0f}, true}, {{359.0f, 1.0f, 359.0f}, true},
        {{-110.0f, 0.0f, 0.0f}, false},  {{180.0f, 10.0f, 0.0f}, false},
    };
    for (const auto& [degrees, canonical] : cases) {
        const Quat rotation = Euler(degrees);
        const Vec3 angles = EulerAngles(rotation);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(angles[i], 0.0f);
            EXPECT_LT(angles[i], 360.0f);
            if (canonical) {
                // The input is wrapped first, since -35 comes back as 325. Taking the smaller way
                // round the circle lets 359.999 count as close to 0.
                const float difference = std::abs(angles[i] - WrapDegrees(degrees[i]));
                EXPECT_LT(std::min(difference, 360.0f - difference), 1e-2f)
                    << degrees.x << ' ' << degrees.y << ' ' << degrees.z;
            }
        }
        // Holds for the non-canonical cases too, as it asks only for the same rotation.
        EXPECT_LT(Angle(Euler(angles), rotation), 1e-2f);
    }
    // Straight down: only the rotation survives the trip (yaw and roll merge).
    const Quat straightDown = Euler(90.0f, 40.0f, 15.0f);
    // The angles come back as about (90, 25, 0): the yaw of 40 less the roll of 15.
    EXPECT_LT(Angle(Euler(EulerAngles(straightDown)), straightDown), 0.1f);
}

TEST(EngineMath, LookRotationPointsForwardWithUpKept) {
    EXPECT_LT(Angle(LookRotation(ForwardAxis()), IdentityRotation()), 1e-3f);
    const Vec3 direction = glm::normalize(Vec3(1.0f, -1.0f, 1.0f));
    const Quat look = LookRotation(direction);
    ExpectNear(look * ForwardAxis(), direction);
    EXPECT_NEAR((look * RightAxis()).y, 0.0f, 1e-5f);  // no roll
    // Forward is parallel to the default up here, so this takes the branch that picks another
    // right axis.
    ExpectNear(LookRotation(UpAxis()) * ForwardAxis(), UpAxis());
    // Exact equality works because a zero forward returns the identity without any arithmetic.
    EXPECT_EQ(LookRotation(Vec3(0.0f)), IdentityRotation());
    EXPECT_NEAR(Angle(IdentityRotation(), Euler(0.0f, 90.0f, 0.0f)), 90.0f, 1e-3f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
