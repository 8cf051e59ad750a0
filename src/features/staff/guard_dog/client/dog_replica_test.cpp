/*
 * Feeds the replica JSON written from DogState values, the same form its entry points parse, and
 * checks the result through Capture and CaptureAll. The cases cover commits with undo, pose
 * samples, and snapshots with rollback, each on a fresh replica. A last test checks the choice of
 * animation state, which needs no replica.
 */
#include "features/staff/guard_dog/client/dog_replica.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/staff/guard_dog/client/dog_animation.hpp"

namespace Quorvane::Pellowick::Features::StoreDog::Client {
namespace {

using Shared::DogActivity;
using Shared::DogSnapshot;
using Shared::DogState;
namespace RecordJson = ::Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson;

// Makes a spawned dog that passes validation with the default activity. Other activities may need
// more fields, as Pet does.
DogState Dog(const std::string& id, std::uint32_t revision, DogActivity activity = DogActivity::Rest,
             std::int64_t clock = 0) {
    DogState dog;
    dog.EmployeeId = id;
    dog.Revision = revision;
    dog.Spawned = true;
    dog.Activity = activity;
    dog.Clock = clock;
    return dog;
}

TEST(StoreDogReplica, CommitsAddReplaceAndRemoveDogsAndUndoPutsThemBack) {
    auto replica = StoreDogReplica::Create();
    replica->Apply(RecordJson::Write(Dog("employee.4", 1)));
    const auto undo = replica->Apply(RecordJson::Write(Dog("employee.4", 2, DogActivity::Roam)));
    EXPECT_EQ(replica->Capture("employee.4")->Activity, DogActivity::Roam);
    try {
        // Repeats the revision already held, the edge of the stale check. The explicit catch is
        // there to compare the message, and ADD_FAILURE catches the case where nothing is thrown.
        replica->Apply(RecordJson::Write(Dog("employee.4", 2)));
        ADD_FAILURE();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_EQ(error.Message(), "Stale dog commit");
    }
    undo();
    EXPECT_EQ(replica->Capture("employee.4")->Revision, 1u);

    // After the undo the replica holds revision 1 again, so 3 is accepted and the despawn removes
    // the entry.
    auto gone = Dog("employee.4", 3);
    gone.Spawned = false;
    replica->Apply(RecordJson::Write(gone));
    EXPECT_FALSE(replica->Capture("employee.4").has_value());
    // A new id keeps the stale check out of play, so validation is what rejects this.
    auto petted = Dog("employee.5", 1, DogActivity::Pet);  // no petter
    EXPECT_THROW(replica->Apply(RecordJson::Write(petted)), Foundation::ArgumentError);
}

TEST(StoreDogReplica, PosesMoveOnlyTheSameRevisionAndActivityForward) {
    auto replica = StoreDogReplica::Create();
    replica->Apply(RecordJson::Write(Dog("employee.4", 1, DogActivity::Roam, 100)));
    auto moved = Dog("employee.4", 1, DogActivity::Roam, 300);
    moved.Position = {1.0f, 0.0f, 2.0f};
    moved.Speed = 1.5f;
    // The roster mixes a known dog with an unknown one: the first must move and the second must be
    // skipped without an error.
    replica->ReceivePose(RecordJson::Write(DogSnapshot{{moved, Dog("employee.9", 1)}}));
    auto dog = *replica->Capture("employee.4");
    EXPECT_EQ(dog.Position, moved.Position);
    EXPECT_EQ(dog.Clock, 300);
    EXPECT_FALSE(replica->Capture("employee.9").has_value());  // poses never add a dog

    auto other = moved;
    other.Activity = DogActivity::Rest;
    // Newer than the 300 held, so only the differing activity can stop this sample.
    other.Clock = 500;
    other.Position = {9.0f, 0.0f, 9.0f};
    replica->ReceivePose(RecordJson::Write(DogSnapshot{{other}}));
    auto older = moved;
    // Here revision and activity match and only the clock is behind, 200 against 300. The check
    // below covers both samples, since either would have left its own position.
    older.Clock = 200;
    older.Position = {7.0f, 0.0f, 7.0f};
    replica->ReceivePose(RecordJson::Write(DogSnapshot{{older}}));
    EXPECT_EQ(replica->Capture("employee.4")->Position, moved.Position);

    // Each entry is valid alone, so the repeated id is the sole reason for the throw.
    EXPECT_THROW(replica->ReceivePose("{\"Dogs\":[" + RecordJson::Write(moved) + "," + RecordJson::Write(moved) + "]}"),
                 Foundation::ArgumentError);
}

TEST(StoreDogReplica, SnapshotsReplaceTheSetAndRollBack) {
    auto replica = StoreDogReplica::Create();
    replica->Apply(RecordJson::Write(Dog("employee.4", 5)));
    // Revision 1 of another dog replaces a set holding revision 5: a snapshot is not compared with
    // the revisions held.
    auto stage = replica->Stage(RecordJson::Write(DogSnapshot{{Dog("employee.6", 1)}}));
    stage->Commit();
    EXPECT_EQ(replica->CaptureAll().size(), 1u);
    EXPECT_TRUE(replica->Capture("employee.6").has_value());
    stage->Rollback();
    EXPECT_TRUE(replica->Capture("employee.4").has_value());
    // Nine valid dogs with distinct ids, so only the size limit can reject them.
    DogSnapshot nine;
    for (int i = 0; i < 9; ++i) {
        nine.Dogs.push_back(Dog("employee." + std::to_string(i), 1));
    }
    EXPECT_THROW(replica->Stage(RecordJson::Write(nine)), Foundation::ArgumentError);
    EXPECT_THROW(replica->Stage("null"), Foundation::ArgumentError);
}

TEST(DogAnimation, ActivitiesAndSpeedPickTheClip) {
    auto dog = Dog("employee.4", 1, DogActivity::Chase);
    // Speed is still 0 here, and a chasing dog that stands still is shown idle.
    EXPECT_EQ(DogAnimationState(dog), "Idle");
    dog.Speed = 4.0f;
    EXPECT_EQ(DogAnimationState(dog), "Run");
    dog.Activity = DogActivity::Roam;
    EXPECT_EQ(DogAnimationState(dog), "Walk");
    // Speed is still 4, which shows that Attack takes precedence over movement.
    dog.Activity = DogActivity::Attack;
    EXPECT_EQ(DogAnimationState(dog), "Attack");
    dog.Activity = DogActivity::Beg;
    EXPECT_EQ(DogAnimationState(dog), "Beg");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreDog::Client
