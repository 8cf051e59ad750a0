/*
 * Exercises the client's construction mirror on its own and then through the network adapter that
 * feeds it. The first test calls ApplyCommit and ApplySnapshot directly and follows one mirror
 * from revision 5 to 10. The other two go through ConstructionNetworkReplica, which takes JSON
 * text, throws where the mirror would only return false, and can put an earlier state back. Small
 * builders at the top supply shelves, bare commits and a two-shelf snapshot. Within a test the
 * steps build on each other, since each accepted commit fixes the revision the next one must
 * carry.
 */
#include "features/construction/client/construction_replica.hpp"

#include <gtest/gtest.h>

#include "core/client/replication/replica_fakes_for_tests.hpp"
#include "features/construction/client/construction_network_replica.hpp"
#include "features/construction/shared/construction_json.hpp"

namespace Quorvane::Pellowick::Construction::Client {
namespace {

using Shared::BuildableInstanceDto;
using Shared::ConstructionCommitDto;
using Shared::ConstructionCommitKind;
using Shared::ConstructionMovePreviewDto;
using Shared::GridPoseDto;

BuildableInstanceDto Shelf(std::string id, std::int32_t x) {
    return {std::move(id), "buildable.shelf.ambient.basic", GridPoseDto("store.main", x, 0, 0)};
}

// Only revision and kind are set; each test adds the payload its kind needs, or leaves it out to
// provoke a refusal.
ConstructionCommitDto Commit(std::uint32_t revision, ConstructionCommitKind kind) {
    ConstructionCommitDto commit;
    commit.Revision = revision;
    commit.Kind = kind;
    return commit;
}

Shared::ConstructionSnapshotDto SnapshotAt(std::uint32_t revision) {
    Shared::ConstructionSnapshotDto snapshot;
    snapshot.Revision = revision;
    // Listed with b before a on purpose, so that finding a at the front of the map proves the
    // mirror orders by id and not by arrival.
    snapshot.Instances = {Shelf("b", 2), Shelf("a", 1)};
    return snapshot;
}

TEST(ConstructionReplicaTest, CommitsApplyInRevisionOrderOnly) {
    ConstructionReplica replica;
    int changes = 0;
    auto subscription = replica.Changed().Subscribe([&] { ++changes; });
    EXPECT_FALSE(replica.HasSnapshot());
    const auto snapshot = SnapshotAt(5);
    replica.ApplySnapshot(&snapshot);
    EXPECT_TRUE(replica.HasSnapshot());
    EXPECT_EQ(replica.Instances().begin()->first, "a");
    EXPECT_THROW(replica.ApplySnapshot(nullptr), Foundation::ArgumentNullError);

    // The mirror stands at 5, so only 6 can follow. The same commit is retried with 7, 5 and then
    // 6 to show that a refusal leaves the mirror ready for the right revision.
    auto placed = Commit(7, ConstructionCommitKind::Placed);
    placed.Instance = Shelf("c", 3);
    EXPECT_FALSE(replica.ApplyCommit(&placed));  // skips ahead
    placed.Revision = 5;
    EXPECT_FALSE(replica.ApplyCommit(&placed));  // not newer
    EXPECT_FALSE(replica.ApplyCommit(nullptr));
    placed.Revision = 6;
    placed.Instance.reset();
    EXPECT_FALSE(replica.ApplyCommit(&placed));  // lacks its instance
    placed.Instance = Shelf("a", 9);             // an existing id is replaced
    ASSERT_TRUE(replica.ApplyCommit(&placed));
    // The snapshot had a at cell 1; Placed with the same id overwrote that entry.
    EXPECT_EQ(replica.TryGet("a")->Pose.CellX, 9);

    auto sold = Commit(7, ConstructionCommitKind::Sold);
    sold.RemovedInstanceId = "missing";
    ASSERT_TRUE(replica.ApplyCommit(&sold));  // nothing to remove, the revision still advances
    EXPECT_EQ(replica.Revision(), 7u);

    auto leased = Commit(8, ConstructionCommitKind::MovePreviewChanged);
    // Without its lease list this kind is refused and the mirror stays at 7, which is why the same
    // commit can be sent again as 8 once the list is filled in.
    EXPECT_FALSE(replica.ApplyCommit(&leased));
    leased.MovePreviews = std::vector<ConstructionMovePreviewDto>{{"b", "host", "lease.1"}};
    ASSERT_TRUE(replica.ApplyCommit(&leased));
    EXPECT_TRUE(replica.IsMoving("b"));
    auto moved = Commit(9, ConstructionCommitKind::Moved);
    moved.Instance = Shelf("b", 4);
    // The list is present but empty, which differs from an absent one: afterwards no lease names
    // b.
    moved.MovePreviews = std::vector<ConstructionMovePreviewDto>{};
    ASSERT_TRUE(replica.ApplyCommit(&moved));
    EXPECT_FALSE(replica.IsMoving("b"));

    auto expansion = Commit(10, ConstructionCommitKind::ExpansionChanged);
    EXPECT_FALSE(replica.ApplyCommit(&expansion));
    expansion.Expansion = Shared::StoreExpansionProgress{1, 1, 1, false, "0:;1:;"};
    ASSERT_TRUE(replica.ApplyCommit(&expansion));
    EXPECT_EQ(replica.Expansion()->OpenedCount, 1);
    // One for the snapshot and one for each of the five accepted commits. The refused commits and
    // the null snapshot raised nothing.
    EXPECT_EQ(changes, 6);
}

TEST(ConstructionReplicaTest, FailedCommitIsUndoneExactly) {
    auto replica = std::make_shared<ConstructionReplica>();
    auto network = std::make_shared<ConstructionNetworkReplica>(replica);
    Pellowick::Client::Replication::Testing::Values values;
    Pellowick::Client::Replication::Testing::Journal journal;
    Pellowick::Client::Replication::ClientReplicaRegistry registry(
        std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog");
    network->Register(&registry);
    // Stands in for another feature in the same transaction; its applier throws on the text "fail"
    // and so forces the undo.
    registry.RegisterEventApplier(
        std::make_shared<Pellowick::Client::Replication::Testing::KeyValueApplier>(900, values, journal));
    registry.FreezeRegistrations();
    const auto snapshot = SnapshotAt(3);
    replica->ApplySnapshot(&snapshot);
    // Subscribing comes after the snapshot, so the count below covers the transaction alone.
    const auto before = replica->Capture();
    int changes = 0;
    auto subscription = replica->Changed().Subscribe([&] { ++changes; });

    auto placed = Commit(4, ConstructionCommitKind::Placed);
    placed.Instance = Shelf("c", 3);
    // With a lease added, the commit alters instances, leases and revision together, and the undo
    // has to restore all three.
    placed.MovePreviews = std::vector<ConstructionMovePreviewDto>{{"a", "host", "l"}};
    auto transaction = registry.BeginTransaction();
    transaction->Apply({330, 3, Shared::ConstructionJson::Write(placed)});
    EXPECT_EQ(replica->Revision(), 4u);
    EXPECT_ANY_THROW(transaction->Apply({900, 1, "fail"}));
    transaction->Dispose();
    EXPECT_EQ(replica->Capture(), before);
    // Checked apart from the capture because State keeps this flag beside the snapshot, not inside
    // it.
    EXPECT_TRUE(replica->HasSnapshot());
    EXPECT_EQ(changes, 2);  // applied, then undone

    EXPECT_THROW(network->Apply("{"), Foundation::InvalidOperationError);
    // The undo left the mirror at 3, so 4 is the only revision it would take and 9 is a gap.
    placed.Revision = 9;
    EXPECT_THROW(network->Apply(Shared::ConstructionJson::Write(placed)), Foundation::InvalidOperationError);
    // Unusable snapshot text is refused while staging, before there is a stage to commit.
    EXPECT_THROW(network->Stage("null"), Foundation::InvalidOperationError);
    EXPECT_THROW(network->Stage(R"({"Revision":1})"), Foundation::InvalidOperationError);
    EXPECT_THROW(ConstructionNetworkReplica(nullptr), Foundation::ArgumentNullError);
}

TEST(ConstructionReplicaTest, StagedSnapshotCommitsAndRollsBack) {
    auto replica = std::make_shared<ConstructionReplica>();
    auto network = std::make_shared<ConstructionNetworkReplica>(replica);
    auto stage = network->Stage(Shared::ConstructionJson::Write(SnapshotAt(8)));
    EXPECT_FALSE(replica->HasSnapshot());  // staging touches nothing
    stage->Commit();
    EXPECT_EQ(replica->Revision(), 8u);
    EXPECT_TRUE(replica->HasSnapshot());
    stage->Rollback();
    // Rollback after Commit returns to the state before it, here a fresh mirror, so the snapshot
    // flag is cleared along with the revision and buildings.
    EXPECT_EQ(replica->Revision(), 0u);
    EXPECT_FALSE(replica->HasSnapshot());
    EXPECT_TRUE(replica->Instances().empty());
    stage->Rollback();  // only once
    stage->Dispose();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Client
