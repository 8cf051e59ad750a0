// Whole-room convergence: the host's authority, its own client and a guest that
// joins late by snapshot, fed random commands over links that drop, duplicate
// and reorder, end with the same state and revision everywhere.

#include <gtest/gtest.h>

#include "core/client/convergence/loopback_room_for_tests.hpp"

namespace Quorvane::Pellowick::Client::Convergence::Testing {
namespace {

void RunFrames(LoopbackRoom& room, int frames) {
    for (int i = 0; i < frames; ++i) {
        room.Frame();
    }
}

// Checks only after a frame has run, so a room that is already settled still uses one frame, and a
// limit of 0 returns false untouched.
bool Settle(LoopbackRoom& room, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        room.Frame();
        if (room.IsSettled()) {
            return true;
        }
    }
    return false;
}

TEST(ReplicaConvergenceTest, LossyRoomConvergesOnTheAuthoritativeState) {
    constexpr std::uint32_t Seeds = 4;
    RoomStats total;
    // Each seed gets a fresh room, and ASSERT_TRUE below ends the whole test at the first seed
    // that fails to settle.
    for (std::uint32_t seed = 1; seed <= Seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        LoopbackRoom room(seed);
        room.Join(LoopbackRoom::HostPlayer, /*leaseExempt=*/true);
        room.IntentRate = 0.5;
        room.DropRate = 0.08;
        room.DuplicateRate = 0.1;
        RunFrames(room, 200);
        // Taken just before the guest joins, so the checks below can prove that history existed
        // beforehand and that more followed.
        const std::int64_t revisionAtJoin = room.Revision();
        room.Join("guest", false);
        RunFrames(room, 400);

        // New intents and link faults stop here; otherwise fresh commands could keep the room from
        // settling within the 2000 frames.
        room.IntentRate = 0;
        room.DropRate = 0;
        room.DuplicateRate = 0;
        ASSERT_TRUE(Settle(room, 2000));

        // Guards against an empty pass: replicas would also match if hardly any commands had been
        // committed before or after the join.
        EXPECT_GT(revisionAtJoin, 20);
        EXPECT_GT(room.Revision(), revisionAtJoin + 20);
        for (const auto& client : room.Clients()) {
            SCOPED_TRACE(client->PlayerId);
            EXPECT_EQ(client->Entry->Replication().AppliedRevision(), room.Revision());
            EXPECT_EQ(client->Replica, room.Authoritative());
            EXPECT_EQ(client->Entry->LastProtocolError(), "");
        }
        // Summed over the seeds, because the thresholds after the loop apply to all four rooms
        // together.
        total.Dropped += room.Stats.Dropped;
        total.Duplicated += room.Stats.Duplicated;
        total.SnapshotsSent += room.Stats.SnapshotsSent;
        total.ResyncsReceived += room.Stats.ResyncsReceived;
        total.CommandsResent += room.Stats.CommandsResent;
        total.Completions += room.Stats.Completions;
    }
    // The losses really happened and were healed by snapshots.
    EXPECT_GT(total.Dropped, 100);
    EXPECT_GT(total.Duplicated, 100);
    EXPECT_GT(total.ResyncsReceived, Seeds);
    // Two joins in four rooms account for 8 snapshots, so exceeding 12 takes at least 5 more.
    EXPECT_GT(total.SnapshotsSent, 3 * Seeds);  // beyond the two joins of each room
    EXPECT_GT(total.CommandsResent, 0);
    EXPECT_GT(total.Completions, 1000);
}

// The counterpart to the lossy test: drop and duplicate rates stay at their defaults, and recovery
// must not start by itself.
TEST(ReplicaConvergenceTest, LosslessRoomNeedsNoResynchronisation) {
    LoopbackRoom room(7);
    room.Join(LoopbackRoom::HostPlayer, true);
    room.Join("guest", false);
    room.IntentRate = 0.5;
    RunFrames(room, 300);
    room.IntentRate = 0;
    ASSERT_TRUE(Settle(room, 200));
    EXPECT_EQ(room.Stats.ResyncsReceived, 0);
    // One snapshot for each join, the host's own client included; a third would mean a needless
    // resend.
    EXPECT_EQ(room.Stats.SnapshotsSent, 2);
    for (const auto& client : room.Clients()) {
        EXPECT_EQ(client->Replica, room.Authoritative());
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Client::Convergence::Testing
