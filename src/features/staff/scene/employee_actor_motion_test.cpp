/*
 * Checks the motion rules with numbers worked out from the constants: the share closed per frame,
 * the speed limit, the first-pose jump and the wait after a pause. Most cases use a new motion
 * object, because whether a pose has already been accepted changes how the next one is treated.
 * The last test covers the animator values, which depend on their arguments alone.
 */
#include "features/staff/scene/employee_actor_motion.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "features/staff/scene/employee_scene_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::Scene {
namespace {

using Shared::EmployeeActivity;
using Shared::EmployeeRole;

TEST(EmployeeActorMotion, WhoIsShownAndWhichWayTheyFace) {
    auto e = Testing::Member(EmployeeRole::Restocker);
    EXPECT_TRUE(EmployeeActorMotion::IsShown(e));
    e.Paused = true;
    EXPECT_FALSE(EmployeeActorMotion::IsShown(e));
    // The employee is still paused; holding a box is what brings them back into view.
    e.BoxId = "box.3";
    EXPECT_TRUE(EmployeeActorMotion::IsShown(e));
    EXPECT_FALSE(EmployeeActorMotion::IsShown(Testing::Member(EmployeeRole::Security)));
    e.FacingDirection = {1.0f, 0.0f, 0.0f};
    EXPECT_NEAR(EmployeeActorMotion::YawDegrees(e), 90.0f, 1e-3);
    // A zero direction must give exactly 0, the fallback, and not a computed angle.
    e.FacingDirection = {};
    EXPECT_EQ(EmployeeActorMotion::YawDegrees(e), 0.0f);
}

TEST(EmployeeActorMotion, PosesAreApproachedSmoothlyButNeverFasterThanThreeTimesTheWalk) {
    auto e = Testing::Member(EmployeeRole::Restocker);
    EmployeeActorMotion motion(e, false);
    ASSERT_TRUE(motion.ApplyPose({e.Id, 1.0f, 0.0f, 0.0f, 90.0f}, e.Position));
    EXPECT_TRUE(motion.Advance(0.1f, 1500));
    // 4.5 × 0.1 s gives the exponent 0.45, so about 0.362 of the gap closes: 0.362 m of 1 m and
    // about 32.6 of 90 degrees.
    const float a = 1.0f - std::exp(-0.45f);
    EXPECT_NEAR(motion.Position().X, a, 1e-5);  // a × d, below the 0.45 m limit
    EXPECT_NEAR(motion.Yaw(), 90.0f * a, 1e-3);

    EmployeeActorMotion far(e, false);
    far.ApplyPose({e.Id, 1.4f, 0.0f, 0.0f, 0.0f}, e.Position);  // within 1.5 m: no jump
    // One second allows 3 m, well above the 1.38 m wanted, so the smoothing decides and not the
    // limit.
    far.Advance(1.0f, 500);
    EXPECT_NEAR(far.Position().X, 1.4f * (1.0f - std::exp(-4.5f)), 1e-4);
    EmployeeActorMotion fast(e, false);
    fast.ApplyPose({e.Id, 1.4f, 0.0f, 0.0f, 0.0f}, e.Position);
    // The smoothing alone would move about 0.28 m here, so the limit of 0.15 m decides.
    fast.Advance(0.05f, 500);
    EXPECT_NEAR(fast.Position().X, 0.15f, 1e-5);  // at least 1 m/s × 3 × dt

    EmployeeActorMotion jump(e, false);
    jump.ApplyPose({e.Id, 9.0f, 0.0f, 0.0f, 0.0f}, e.Position);  // a first pose far away: placed at once
    EXPECT_EQ(jump.Position().X, 9.0f);
    // Already on its target, the actor has no distance to cover and does not count as moving.
    EXPECT_FALSE(jump.Advance(0.1f, 1500));

    // Yaw takes the short way round.
    EmployeeActorMotion turn(e, false);
    // The wrapped difference is 190, which becomes -170, so the turn goes backwards by 170
    // degrees.
    turn.ApplyPose({e.Id, 0.0f, 0.0f, 0.0f, -170.0f}, e.Position);
    // Ten seconds leave a share of e^-45, so the turn is complete within the tolerance.
    turn.Advance(10.0f, 1500);
    EXPECT_NEAR(turn.Yaw(), -170.0f, 1e-2);
}

TEST(EmployeeActorMotion, BackFromAPauseWaitsForAPoseNearTheRoster) {
    auto e = Testing::Member(EmployeeRole::Restocker);
    EmployeeActorMotion motion(e, true);
    EXPECT_FALSE(motion.ApplyPose({e.Id, 5.0f, 0.0f, 0.0f, 0.0f}, e.Position));
    // The refused pose left no trace, so Advance would still hold the actor in place.
    EXPECT_FALSE(motion.HasPose());
    EXPECT_TRUE(motion.ApplyPose({e.Id, 1.0f, 0.0f, 0.0f, 0.0f}, e.Position));
    // A reset moves the actor at once and starts the wait again, although a pose had just been
    // accepted.
    motion.Reset({4.0f, 0.0f, 0.0f});
    EXPECT_EQ(motion.Position().X, 4.0f);
    EXPECT_TRUE(motion.AwaitingResetPose());
}

TEST(EmployeeActorMotion, TheLookShowsWalkingCarryingSweepingAndTheTill) {
    auto cleaner = Testing::Member(EmployeeRole::Cleaner);
    cleaner.Activity = EmployeeActivity::Cleaning;
    EXPECT_EQ(EmployeeActorMotion::Look(cleaner, false, true, true, false),
              (EmployeeActorLook{false, 0.0f, true, true, false}));
    // Walking alone switches sweeping off; the broom, activity and carrying are unchanged.
    EXPECT_EQ(EmployeeActorMotion::Look(cleaner, true, true, true, false),
              (EmployeeActorLook{true, 1.0f, true, false, false}));
    auto cashier = Testing::Member(EmployeeRole::Cashier);
    cashier.Activity = EmployeeActivity::Cashier;
    cashier.Reason = "收银中";
    EXPECT_TRUE(EmployeeActorMotion::Look(cashier, false, false, false, false).Working);
    // The same cashier with a box in hand no longer works the till.
    EXPECT_FALSE(EmployeeActorMotion::Look(cashier, false, true, false, true).Working);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::Client::Scene
