/*
 * Tests the client side of the car order in three independent parts: the replica that takes over
 * server state, the path the car drives along, and the clock that turns the countdown into
 * progress. The replica is fed JSON written by the same record mapping it reads. The clock test is
 * one continuous run, in which each expectation builds on the samples before it, so its steps
 * cannot be reordered.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/foundation/errors.hpp"
#include "features/curbside/client/curbside_drive_clock.hpp"
#include "features/curbside/client/curbside_drive_path.hpp"
#include "features/curbside/client/curbside_replica.hpp"
#include "features/curbside/shared/curbside_json.hpp"
#include "features/curbside/shared/curbside_wire.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Client {
namespace {

using Engine::Vec3;
using Shared::CurbsidePhase;
using Shared::CurbsideState;

// Fields other than revision and serial keep their defaults, which is enough to tell the states
// apart.
std::string StateJson(std::uint32_t revision, std::int64_t serial = 0) {
    CurbsideState state;
    state.Revision = revision;
    state.Serial = serial;
    return Networking::Protocol::Mapping::RecordJson::Write(state);
}

TEST(CurbsideReplicaTest, EventsMustBeTheNextRevisionAndTheirUndoRestores) {
    auto replica = CurbsideReplica::Create();
    EXPECT_EQ(replica->EventTypeId(), Shared::CurbsideWire::Event);
    EXPECT_EQ(replica->SectionTypeId(), Shared::CurbsideWire::Snapshot);
    EXPECT_EQ(replica->SchemaVersion(), Shared::CurbsideWire::Schema);
    auto stage = replica->Stage(StateJson(5));
    stage->Commit();
    EXPECT_EQ(replica->Version(), 1u);
    // After revision 5 only 6 is accepted. A gap and unreadable JSON are both refused with version
    // and state left as they were.
    EXPECT_THROW(replica->Apply(StateJson(7)), Foundation::InvalidOperationError);
    EXPECT_THROW(replica->Apply("{"), Foundation::InvalidDataError);
    EXPECT_EQ(replica->Version(), 1u);
    EXPECT_EQ(replica->State().Revision, 5u);
    auto undo = replica->Apply(StateJson(6, 3));
    EXPECT_EQ(replica->Version(), 2u);
    EXPECT_EQ(replica->State().Serial, 3);
    // Version counts changes of the local state, not revisions, so undoing raises it from 2 to 3
    // while the revision falls back to 5.
    undo();
    EXPECT_EQ(replica->Version(), 3u);
    EXPECT_EQ(replica->State().Revision, 5u);
    // Rolling back a committed stage restores the state from before the commit, here the empty
    // one. A stage that was never committed, as below, has nothing to restore and leaves the
    // version alone.
    stage->Rollback();
    EXPECT_EQ(replica->State().Revision, 0u);
    EXPECT_EQ(replica->Version(), 4u);
    auto untouched = replica->Stage(StateJson(9));
    untouched->Rollback();
    EXPECT_EQ(replica->Version(), 4u);
}

TEST(CurbsideDrivePathTest, AStraightRouteIsMeasuredAndClampedAtItsEnds) {
    // Each entry is a position with a heading. At least two are needed to make a path, so the
    // single one below is refused.
    const CurbsideDrivePath path({{Vec3(0.0f), Vec3(0, 0, 1)}, {Vec3(0, 0, 10), Vec3(0, 0, 1)}});
    EXPECT_NEAR(path.Length(), 10.0f, 0.01f);
    EXPECT_NEAR(glm::length(path.Position(-1.0f) - Vec3(0.0f)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::length(path.Position(99.0f) - Vec3(0, 0, 10)), 0.0f, 1e-4f);
    EXPECT_NEAR(path.Position(5.0f).z, 5.0f, 0.01f);
    EXPECT_NEAR(path.Forward(5.0f).z, 1.0f, 1e-4f);
    EXPECT_NEAR(path.Steering(5.0f, 2.93f), 0.0f, 1e-3f);
    EXPECT_THROW(CurbsideDrivePath({{Vec3(0.0f), Vec3(0, 0, 1)}}), Foundation::ArgumentError);
}

TEST(CurbsideDrivePathTest, ASharpTurnSteersAtMostThirtyTwoDegrees) {
    // A quarter turn within about a metre asks for more than the limit, so the angle sits exactly
    // at 32. The mirrored route must give the same angle with the opposite sign.
    const CurbsideDrivePath left({{Vec3(0.0f), Vec3(0, 0, 1)}, {Vec3(1, 0, 1), Vec3(1, 0, 0)}});
    const float steering = left.Steering(left.Length() * 0.5f, 2.93f);
    EXPECT_NEAR(std::abs(steering), 32.0f, 1e-3f);
    const CurbsideDrivePath right({{Vec3(0.0f), Vec3(0, 0, 1)}, {Vec3(-1, 0, 1), Vec3(-1, 0, 0)}});
    EXPECT_NEAR(right.Steering(right.Length() * 0.5f, 2.93f), -steering, 1e-3f);
}

TEST(CurbsideDrivePathTest, TravelEasesInAndADepartingCarWaitsBeforeItMoves) {
    EXPECT_FLOAT_EQ(CurbsideDrivePath::Travel(0.0f, false), 0.0f);
    EXPECT_FLOAT_EQ(CurbsideDrivePath::Travel(1.0f, true), 1.0f);
    EXPECT_FLOAT_EQ(CurbsideDrivePath::Travel(0.04f, true), 0.0f);
    EXPECT_FLOAT_EQ(CurbsideDrivePath::Travel(0.34f, false), 0.56f);
    EXPECT_FLOAT_EQ(CurbsideDrivePath::Travel(2.0f, false), 1.0f);
    float previous = 0.0f;
    for (int i = 0; i <= 100; ++i) {
        const float travel = CurbsideDrivePath::Travel(static_cast<float>(i) / 100.0f, false);
        // Samples in steps of 0.01 must never fall, or the car would roll backwards; the tolerance
        // covers float rounding only.
        EXPECT_GE(travel, previous - 1e-6f);
        previous = travel;
    }
}

TEST(CurbsideDriveClockTest, TheClockFollowsTheCountdownSmoothlyAndNeverRunsBack) {
    CurbsideState state;
    state.Serial = 1;
    state.Phase = CurbsidePhase::Approaching;
    state.DurationMilliseconds = 10000;
    state.RemainingMilliseconds = 8000;
    CurbsideDriveClock clock;
    EXPECT_FLOAT_EQ(clock.Sample(state, 0.1f), 0.2f);  // a new order starts at the authoritative progress
    float progress = 0.2f;
    for (int i = 0; i < 20; ++i) {  // 2 s without a new countdown: prediction for 1.1 s, then it stops
        progress = clock.Sample(state, 0.1f);
    }
    // Prediction stops at 2 s + 1.1 s = 3.1 s of 10 s, hence 0.31 although 2 s of frames have
    // passed.
    EXPECT_NEAR(progress, 0.31f, 1e-4f);
    state.RemainingMilliseconds = 7000;
    // The new countdown says 3.0 s, behind the 3.1 s already shown, so the car stands still until
    // it is overtaken.
    const float next = clock.Sample(state, 0.1f);
    EXPECT_GE(next, progress);
    EXPECT_LE(next, 0.3f + 0.02f);
    state.MotionPaused = true;
    state.RemainingMilliseconds = 7500;  // a held car: the authoritative time runs back, the car does not
    EXPECT_GE(clock.Sample(state, 0.1f), next);
    state.Phase = CurbsidePhase::Departing;
    state.RemainingMilliseconds = 10000;
    state.MotionPaused = false;
    // The change of phase restarts the clock, the one case in which progress may drop.
    EXPECT_FLOAT_EQ(clock.Sample(state, 0.1f), 0.0f);
    state.DurationMilliseconds = 0;
    state.RemainingMilliseconds = 0;
    EXPECT_FLOAT_EQ(clock.Sample(state, 0.1f), 1.0f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Curbside::Client
