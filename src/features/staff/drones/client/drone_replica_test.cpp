/*
 * Feeds replicas serialized states and clock samples, then checks the mirrored state, both clocks
 * and the resulting frames. Flying and Sample build the payloads, and each test creates its own
 * replicas, so nothing carries over. Time moves only through the payload clocks and the seconds
 * passed to AdvancePresentation, which makes the expected numbers predictable.
 */
#include "features/staff/drones/client/drone_replica.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Drones::Client {
namespace {

using Shared::DroneClockSample;
using Shared::DronePhase;
using Shared::DroneState;
namespace RecordJson = ::Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson;

// The flight starts at the state's own clock and covers 10 units along z at 2 per second, so it
// lasts 5 s and positions follow from the elapsed time.
DroneState Flying(std::uint32_t revision, std::int64_t clock) {
    DroneState state;
    state.PadId = "pad.1";
    state.Revision = revision;
    state.Clock = clock;
    state.Enabled = true;
    state.Phase = DronePhase::ToBox;
    state.Flight = Shared::DroneFlight{clock, {0, 0, 0}, {{0, 0, 10}}, 2.0f, false};
    state.Speed = 2.0f;
    return state;
}

// The defaults make a valid sample, so a test can break one value at a time.
std::string Sample(std::uint32_t revision, std::int64_t clock, float battery = 0.5f, float rate = 0.0f) {
    return RecordJson::Write(DroneClockSample{revision, clock, battery, rate, false});
}

TEST(DroneReplica, EventsMustRiseAndUndoPutsTheStateAndClocksBack) {
    auto replica = DroneReplica::Create(false);
    replica->Apply(RecordJson::Write(Flying(1, 1000)));
    EXPECT_EQ(replica->Clock().Presentation, 1000.0);
    const auto undo = replica->Apply(RecordJson::Write(Flying(2, 3000)));
    EXPECT_EQ(replica->Clock().Target, 3000.0);
    EXPECT_EQ(replica->Clock().Presentation, 1000.0);  // closes the gap smoothly, never jumps
    try {
        // The clock is later but the revision is the same: the revision alone decides what is
        // stale.
        replica->Apply(RecordJson::Write(Flying(2, 4000)));
        ADD_FAILURE();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_EQ(error.Message(), "Stale drone commit");
    }
    // Revision 3 would be new enough, so the refusal has to come from validation.
    auto bad = Flying(3, 4000);
    bad.Phase = DronePhase::Grip;  // a grip does not fly
    EXPECT_THROW(replica->Apply(RecordJson::Write(bad)), Foundation::ArgumentError);
    EXPECT_THROW(replica->Apply("{}"), Foundation::ArgumentError);
    // The refused payloads left no trace, so this undo goes straight from revision 2 back to
    // revision 1 and its clocks.
    undo();
    EXPECT_EQ(replica->Capture().Revision, 1u);
    EXPECT_EQ(replica->Clock().Target, 1000.0);

    auto second = DroneReplica::Create(true);
    EXPECT_EQ(second->EventTypeId(), Shared::DroneWire::SecondEvent);
    EXPECT_EQ(second->SectionTypeId(), Shared::DroneWire::SecondSnapshot);
}

TEST(DroneReplica, SnapshotsSetBothClocksAndRollBack) {
    auto replica = DroneReplica::Create(false);
    replica->Apply(RecordJson::Write(Flying(4, 1000)));
    auto stage = replica->Stage(RecordJson::Write(Flying(2, 9000)));  // a snapshot may go back
    stage->Commit();
    EXPECT_EQ(replica->Capture().Revision, 2u);
    // Unlike an event, a snapshot moves both clocks at once and leaves no gap to close.
    EXPECT_EQ(replica->Clock().Presentation, 9000.0);
    EXPECT_EQ(replica->Clock().Target, 9000.0);
    // Restores what Commit found: revision 4 with its clocks at 1000.
    stage->Rollback();
    EXPECT_EQ(replica->Capture().Revision, 4u);
    EXPECT_EQ(replica->Clock().Presentation, 1000.0);
}

TEST(DroneReplica, ClockSamplesOfTheMirroredRevisionMoveTheClockOn) {
    auto replica = DroneReplica::Create(false);
    auto grip = Flying(1, 1000);
    grip.Phase = DronePhase::Grip;
    // Flying adds a flight, which a grip may not have, so it is removed and the speed cleared with
    // it.
    grip.Flight.reset();
    grip.Speed = 0.0f;
    grip.Remaining = 500;
    replica->Apply(RecordJson::Write(grip));
    // 300 ms pass, so the timer drops from 500 to 200. The battery takes the sample's value as it
    // is; the rate only matters for frames shown later.
    replica->Pose(Sample(1, 1300, 0.5f, -0.0001f));
    auto state = replica->Capture();
    EXPECT_EQ(state.Clock, 1300);
    EXPECT_EQ(state.Remaining, 200);
    EXPECT_EQ(state.Battery, 0.5f);
    replica->Pose(Sample(0, 5000));  // another revision
    replica->Pose(Sample(1, 1300));  // not newer
    EXPECT_EQ(replica->Capture().Clock, 1300);
    // One fault each: no sample, a negative clock, a battery of 1.5 and a rate of 0.002. Such
    // samples raise an error, whereas the two above are well formed and simply ignored.
    for (const auto& broken :
         {std::string("null"), Sample(1, -1), Sample(1, 2000, 1.5f), Sample(1, 2000, 0.5f, 0.002f)}) {
        EXPECT_THROW(replica->Pose(broken), Foundation::ArgumentError) << broken;
    }
}

// A frame kept between frames (its storage reused) reads as a new one would: nothing of an earlier flight, pad or
// box stays behind once the drone has docked.
TEST(DroneReplica, AKeptFrameIsWrittenAsANewOneWould) {
    // Both replicas get the same payloads and the same seconds, so only the reuse of `frame` could
    // make the results differ.
    auto kept = DroneReplica::Create(false);
    auto fresh = DroneReplica::Create(false);
    DroneState docked;
    docked.Revision = 2;
    docked.Clock = 1500;
    docked.Enabled = true;
    auto carrying = Flying(1, 1000);
    // The docked state sets neither id, so text left behind in the kept frame would show up in the
    // comparison.
    carrying.PadId = "pad.with.a.longer.id.than.the.next";
    carrying.BoxId = "box.carried.on.the.first.flight";
    DroneState frame;
    for (const auto& state : {carrying, docked}) {
        kept->Apply(RecordJson::Write(state));
        fresh->Apply(RecordJson::Write(state));
        for (const double seconds : {0.016, 0.25}) {
            kept->AdvancePresentation(seconds, frame);
            EXPECT_EQ(frame, fresh->AdvancePresentation(seconds)) << state.Revision << " after " << seconds << " s";
        }
    }
    EXPECT_FALSE(frame.Flight.has_value());
    EXPECT_TRUE(frame.BoxId.empty());
}

TEST(DroneReplica, ThePresentationClockRunsAtFrameRateAndClosesGapsByATenth) {
    auto replica = DroneReplica::Create(false);
    replica->Apply(RecordJson::Write(Flying(1, 1000)));
    // The 2 s are cut to 250 ms: the clock goes from 1000 to 1250, and 0.25 s at 2 units per
    // second is 0.5 along z.
    auto frame = replica->AdvancePresentation(2.0);  // at most 0.25 s
    EXPECT_EQ(frame.Clock, 1250);
    EXPECT_NEAR(frame.Position[2], 0.5f, 1e-5);
    EXPECT_EQ(frame.Speed, 2.0f);
    replica->AdvancePresentation(std::nan(""));
    EXPECT_EQ(replica->Clock().Presentation, 1250.0);

    // The sample moves only the target, to 1350. The next frame adds 16 ms to both clocks and 1.6
    // ms more to the presentation clock.
    replica->Pose(Sample(1, 1350, 1.0f));  // the target is now 100 ms ahead
    replica->AdvancePresentation(0.016);
    EXPECT_NEAR(replica->Clock().Target - replica->Clock().Presentation, 100.0 - 1.6, 1e-9);

    // With the loop this makes 31 frames of 0.25 s, or 7.75 s, well past the 5 s that the flight
    // lasts.
    frame = replica->AdvancePresentation(0.25);
    for (int i = 0; i < 30; ++i) {
        frame = replica->AdvancePresentation(0.25);
    }
    EXPECT_EQ(frame.Position, (Shared::DronePoint{0, 0, 10}));
    EXPECT_EQ(frame.Speed, 0.0f);  // every point passed
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Drones::Client
