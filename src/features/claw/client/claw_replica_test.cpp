/*
 * Drives the replica through its public calls with JSON payloads written by the same RecordJson
 * that the replica reads with. Each test starts from a committed snapshot of machines "a" and "b"
 * at revision 1, then checks merging, refusal or undo against it.
 */
#include "features/claw/client/claw_replica.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Client {
namespace {

namespace RecordJson = ::Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson;
using Shared::ClawPose;
using Shared::ClawSnapshot;
using Shared::ClawState;

ClawState Machine(const char* id, std::uint32_t revision) {
    ClawState state;
    state.Id = id;
    state.Revision = revision;
    for (std::int32_t i = 0; i < 3; ++i) {
        // Pose ids run 0 to 2 and X is a tenth of the id, so a test can tell which pose it is
        // looking at.
        state.Poses.push_back(ClawPose{i, 0.1F * static_cast<float>(i), 1.2F, 0.0F, 0, 0, 0});
    }
    return state;
}

std::string Payload(std::vector<ClawState> machines) { return RecordJson::Write(ClawSnapshot{std::move(machines)}); }

std::shared_ptr<ClawReplica> Staged() {
    auto replica = ClawReplica::Create();
    replica->Stage(Payload({Machine("a", 1), Machine("b", 1)}))->Commit();
    return replica;
}

// Passes only if Apply throws exactly this text and the snapshot afterwards equals the one before.
void ExpectFailure(ClawReplica& replica, const std::string& payload, const char* text) {
    const auto before = replica.Capture();
    try {
        replica.Apply(payload);
        ADD_FAILURE() << text;
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), text);
    }
    EXPECT_EQ(replica.Capture(), before) << text;
}

TEST(ClawReplica, MergesChangedPosesIntoTheFullList) {
    auto replica = Staged();
    auto update = Machine("a", 2);
    update.Owner = "p1";
    update.Poses = {ClawPose{1, 0.3F, 0.9F, 0.1F, 5, 6, 7}};
    replica->Apply(Payload({update}));
    const auto a = replica->Find("a");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->Poses.size(), 3U);
    EXPECT_FLOAT_EQ(a->Poses[1].Y, 0.9F);
    // Pose 2 was not in the update, so its X of 0.2 can only come from the staged list.
    EXPECT_FLOAT_EQ(a->Poses[2].X, 0.2F);
    EXPECT_EQ(replica->Owned("p1")->Id, "a");
    EXPECT_FALSE(replica->Owned(""));

    // Revision 3 is needed since 2 is now held; an empty pose list means no pose changed, not that
    // the poses are gone.
    auto bare = Machine("a", 3);
    bare.Poses.clear();
    replica->Apply(Payload({bare}));
    EXPECT_EQ(replica->Find("a")->Poses.size(), 3U);
}

TEST(ClawReplica, RefusedUpdatesLeaveTheSnapshot) {
    auto replica = Staged();
    // An equal revision is stale too, not just a lower one.
    ExpectFailure(*replica, Payload({Machine("a", 1)}), "Stale claw update.");
    auto outside = Machine("a", 2);
    // Id 3 is the first outside the held poses 0 to 2.
    outside.Poses = {ClawPose{3, 0, 1.2F, 0, 0, 0, 0}};
    ExpectFailure(*replica, Payload({outside}), "Invalid claw pose.");
    // Either update alone would be accepted; together they give "p1" two machines.
    auto first = Machine("a", 2);
    first.Owner = "p1";
    auto second = Machine("b", 2);
    second.Owner = "p1";
    ExpectFailure(*replica, Payload({first, second}), "Conflicting claw ownership.");
    // Every revision here is acceptable, so it is the third machine that gets the update refused.
    ExpectFailure(*replica, Payload({Machine("a", 2), Machine("b", 2), Machine("c", 1)}), "Invalid claw update.");
    ExpectFailure(*replica, "not json", "Invalid claw update.");
    EXPECT_THROW(replica->Stage(Payload({Machine("a", 1), Machine("a", 1)})), Foundation::InvalidOperationError);
}

TEST(ClawReplica, UndoRestoresTheSnapshotBeforeTheFirstEvent) {
    auto replica = Staged();
    const auto before = replica->Capture();
    auto undoFirst = replica->Apply(Payload({Machine("a", 2)}));
    auto undoSecond = replica->Apply(Payload({Machine("b", 2)}));
    // Newest first: run the other way round, the last undo would bring back the state in which "a"
    // is already at revision 2.
    undoSecond();
    undoFirst();
    EXPECT_EQ(replica->Capture(), before);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Lottery::Client
