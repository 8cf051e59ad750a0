// A room forms: Hello, Welcome, snapshot, acknowledgement, catch-up and both
// Ready messages, then gameplay start, with guests joining while the host's
// commits keep coming.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/runtime/testing/pass_through_ephemeral_handler_for_tests.hpp"
#include "core/runtime/testing/router_room_for_tests.hpp"

namespace Quorvane::Pellowick::Runtime::Testing {
namespace {

using Networking::Multiplayer::MultiplayerSessionRouter;
using Networking::Multiplayer::NetworkSessionState;
using Networking::Protocol::CommitProgressMessage;
using Networking::Protocol::GameplayStartMessage;
using Networking::Protocol::SnapshotBeginMessage;
using Networking::Protocol::WireMessageKind;

// The guest's replica holds the host's state, reached from one snapshot plus
// exactly the commits published after it.
void ExpectReplicaOfHost(RouterRoom& room, const std::string& name) {
    auto& host = room.Host();
    auto& guest = room.Member(name);
    const auto revision = host.Composition->Server()->Commands().Revision();
    EXPECT_EQ(guest.Replica.Value, host.Authority.Value) << name;
    EXPECT_EQ(guest.Client().Replication().AppliedRevision(), revision) << name;
    EXPECT_EQ(guest.Replica.EventsSinceSnapshot, revision - guest.Composition->ReplicaRegistry()->SnapshotRevision())
        << name;
}

struct SnapshotCase {
    const char* Name;
    std::size_t PaddingCharacters;
    SnapshotPadding Padding;
    bool Compressed;
    std::int32_t MinimumChunks;
};

class RoomJoinTest : public ::testing::TestWithParam<SnapshotCase> {};

TEST_P(RoomJoinTest, GuestsReachReadyThroughSnapshotAndCatchUpAndReplicateTheHost) {
    const auto& param = GetParam();
    RouterRoom room;
    auto& host = room.AddHost(Networking::Loopback::DevelopmentNetworkConditions::Direct(),
                              MakeSnapshotPadding(param.PaddingCharacters, param.Padding));
    room.AddGuest("guest1");
    room.AddGuest("guest2");
    room.Start();

    // The host's own client goes through the same handshake over the loopback.
    room.StartGameplay();
    ASSERT_TRUE(room.StepUntil([&] { return host.Router().ClientGameplayStarted(); }, 2.0));

    // Guests join while the host keeps committing, so the catch-up carries commits.
    room.Join("guest1");
    room.Join("guest2");
    std::int64_t submitted = 0;
    const bool ready = room.StepUntil(
        [&] {
            if (submitted < 40 && room.Submit("host", 1)) {
                ++submitted;
            }
            return room.AllReady() && submitted == 40;
        },
        60.0);
    ASSERT_TRUE(ready) << room.Member("guest1").Router().LastProtocolError() << " / "
                       << host.Router().LastProtocolError();
    ASSERT_TRUE(room.StepUntil(
        [&] {
            return host.Authority.Value == 40 && room.Member("guest1").Replica.Value == 40 &&
                   room.Member("guest2").Replica.Value == 40;
        },
        10.0));
    ExpectReplicaOfHost(room, "guest1");
    ExpectReplicaOfHost(room, "guest2");

    const auto begins = host.Tap->SentPayloads<SnapshotBeginMessage>(WireMessageKind::SnapshotBegin);
    ASSERT_FALSE(begins.empty());
    for (const auto& begin : begins) {
        EXPECT_EQ(begin.Compressed, param.Compressed);
        EXPECT_GE(begin.ChunkCount, param.MinimumChunks);
    }
    for (const auto* name : {"guest1", "guest2"}) {
        auto& guest = room.Member(name);
        EXPECT_EQ(guest.Replica.SnapshotsApplied, 1) << name;
        EXPECT_GT(guest.Replica.EventsSinceSnapshot, 0) << name;
        EXPECT_EQ(host.Tap->DistinctSent(WireMessageKind::Welcome, name), 1u) << name;
        EXPECT_TRUE(room.StepUntil([&] { return guest.Router().ClientGameplayStarted(); }, 5.0)) << name;
        EXPECT_EQ(guest.Router().GameplaySceneId(), "StorePrototype");
        EXPECT_EQ(guest.Router().StartId(), host.Router().StartId());
    }
}

INSTANTIATE_TEST_SUITE_P(Snapshots, RoomJoinTest,
                         ::testing::Values(SnapshotCase{"Compressible", 40000, SnapshotPadding::Compressible, true, 20},
                                           SnapshotCase{"PoorlyCompressible", 16000,
                                                        SnapshotPadding::PoorlyCompressible, true, 20},
                                           // Below the fragmenter's compression threshold a snapshot travels as it is.
                                           SnapshotCase{"Small", 100, SnapshotPadding::Compressible, false, 1}),
                         [](const auto& testInfo) { return std::string(testInfo.param.Name); });

TEST(RoomGameplayStart, WaitsForTheHostClientAndReachesAGuestThatJoinsLater) {
    RouterRoom room;
    auto& host = room.AddHost();
    room.AddGuest("guest1");
    room.Start();

    std::string reason;
    EXPECT_FALSE(host.Router().TryStartGameplay("StorePrototype", reason));
    EXPECT_EQ(reason, "The host client and its authority peer must both be Ready.");
    EXPECT_FALSE(host.Router().AuthoritySimulationAllowed());

    ASSERT_TRUE(room.StepUntil([&] { return room.HostReady(); }, 10.0));
    EXPECT_FALSE(host.Router().TryStartGameplay(" StorePrototype", reason));
    EXPECT_EQ(reason, "A bounded non-empty gameplay scene id is required.");
    ASSERT_TRUE(host.Router().TryStartGameplay("StorePrototype", reason));
    EXPECT_TRUE(host.Router().TryStartGameplay("StorePrototype", reason));
    EXPECT_FALSE(host.Router().TryStartGameplay("Other", reason));
    EXPECT_EQ(reason, "Gameplay already started in scene 'StorePrototype'.");
    ASSERT_TRUE(room.StepUntil([&] { return host.Router().AuthoritySimulationAllowed(); }, 2.0));

    // Only now does the authority tick; a guest joining afterwards still hears of the start once Ready.
    const auto tickAtStart = host.Composition->Server()->ServerTick();
    room.StepFor(1.0);
    EXPECT_GT(host.Composition->Server()->ServerTick(), tickAtStart);

    auto& late = room.AddGuest("guest2");
    room.Start("guest2");
    room.Join("guest1");
    room.Join("guest2");
    ASSERT_TRUE(room.StepUntil(
        [&] { return room.Member("guest1").Router().ClientGameplayStarted() && late.Router().ClientGameplayStarted(); },
        20.0));
    EXPECT_TRUE(late.IsReady());
    const auto starts = host.Tap->SentPayloads<GameplayStartMessage>(WireMessageKind::GameplayStart);
    ASSERT_FALSE(starts.empty());
    for (const auto& start : starts) {
        EXPECT_EQ(start.StartId, host.Router().StartId());
    }
    EXPECT_EQ(host.Tap->DistinctSent(WireMessageKind::GameplayStart, "guest2"), 1u);
}

// The room transport's send rate is shared by every peer; while two guests' commits and poses fill it, a joining
// guest's chunks still leave on that guest's own budget once the shared one is spent (about half of the sends or
// more, where the snapshot weight alone would leave them a third or less), so a busy room delays a join little.
TEST(RoomJoinBesideTraffic, AJoiningGuestsChunksAndCatchUpAreNotHeldBehindTheRoomsSteadyTraffic) {
    RouterRoom room;
    auto& host = room.AddHost(Networking::Loopback::DevelopmentNetworkConditions::Direct(),
                              MakeSnapshotPadding(30000, SnapshotPadding::Compressible));
    constexpr std::uint16_t PoseType = 1;
    host.Composition->Server()->Ephemeral().Register(std::make_shared<PassThroughEphemeralHandler>(PoseType));
    for (const char* guest : {"guest1", "guest2", "late"}) {
        room.AddGuest(guest);
    }
    room.Start();
    room.StartGameplay();
    room.Join("guest1");
    room.Join("guest2");
    ASSERT_TRUE(room.StepUntil([&] { return room.Member("guest1").IsReady() && room.Member("guest2").IsReady(); },
                               20.0));
    std::uint64_t frame = 0;
    const auto traffic = [&] {
        ++frame;
        room.Submit("host", 1);
        if (frame % 6 == 0) {
            for (const std::string guest : {"guest1", "guest2"}) {
                room.Member(guest).Router().TrySetLatestClientEphemeral(
                    Networking::Protocol::EphemeralMessage{"", frame, PoseType, 1, "{\"x\":1}"});
            }
        }
    };
    room.StepUntil([&] {
        traffic();
        return false;
    }, 1.0);

    // The host's sends from the frame its first chunk for the late guest was queued to the frame its End was.
    const auto queued = [&](WireMessageKind kind) {
        return host.Tap->DistinctSent(kind, "late") > 0;
    };
    std::optional<std::int64_t> sendsAtFirstChunk;
    std::optional<std::int64_t> sendsAtEnd;
    room.Join("late");
    ASSERT_TRUE(room.StepUntil(
        [&] {
            traffic();
            const auto sends = host.Endpoint->CaptureDiagnostics().SendAttempts;
            if (!sendsAtFirstChunk && queued(WireMessageKind::SnapshotChunk)) {
                sendsAtFirstChunk = sends;
            }
            if (!sendsAtEnd && queued(WireMessageKind::SnapshotEnd)) {
                sendsAtEnd = sends;
            }
            return room.Member("late").IsReady();
        },
        30.0));
    const auto chunks = host.Tap->DistinctSent(WireMessageKind::SnapshotChunk, "late");
    ASSERT_GE(chunks, 20u);
    ASSERT_TRUE(sendsAtFirstChunk && sendsAtEnd);
    const auto sendsBetween = static_cast<double>(*sendsAtEnd - *sendsAtFirstChunk);
    EXPECT_GE(static_cast<double>(chunks) / sendsBetween, 0.45) << chunks << " chunks in " << sendsBetween << " sends";
    // Its first progress report answers the catch-up (the host commits every frame, so there is one): none of the
    // snapshot's own revision went ahead of it to hold it back by the report spacing.
    const auto begins = host.Tap->SentPayloads<SnapshotBeginMessage>(WireMessageKind::SnapshotBegin);
    const auto reports = room.Member("late").Tap->SentPayloads<CommitProgressMessage>(WireMessageKind::CommitProgress);
    ASSERT_FALSE(begins.empty());
    ASSERT_FALSE(reports.empty());
    EXPECT_GT(reports.front().AppliedRevision, begins.back().Revision);
    room.StepFor(1.0);
    ExpectReplicaOfHost(room, "late");
}

// The guest's receipts for a window of chunks leave together, past its own 30 sends a second, so the host's End
// follows the chunks within a round trip instead of waiting a send token per receipt; the guest's other messages
// keep its shared rate.
TEST(RoomJoinReceipts, AWindowOfChunkReceiptsLeavesTheGuestAtOnceAndTheEndFollowsTheChunks) {
    RouterRoom room;
    auto& host = room.AddHost(Networking::Loopback::DevelopmentNetworkConditions::Direct(),
                              MakeSnapshotPadding(5000, SnapshotPadding::PoorlyCompressible));
    auto& guest = room.AddGuest("guest1");
    room.Start();
    room.StartGameplay();
    ASSERT_TRUE(room.StepUntil([&] { return room.HostReady(); }, 10.0));
    room.Join("guest1");
    std::int32_t frame = 0;
    std::optional<std::int32_t> firstChunkFrame;
    std::optional<std::int32_t> endFrame;
    ASSERT_TRUE(room.StepUntil(
        [&] {
            ++frame;
            if (!firstChunkFrame && host.Tap->DistinctSent(WireMessageKind::SnapshotChunk, "guest1") > 0) {
                firstChunkFrame = frame;
            }
            if (!endFrame && host.Tap->DistinctSent(WireMessageKind::SnapshotEnd, "guest1") > 0) {
                endFrame = frame;
            }
            return guest.IsReady();
        },
        10.0));
    const auto chunks = host.Tap->DistinctSent(WireMessageKind::SnapshotChunk, "guest1");
    ASSERT_GE(chunks, 5u);
    ASSERT_LE(chunks, static_cast<std::size_t>(MultiplayerSessionRouter::MaxSnapshotChunksInFlight));
    ASSERT_TRUE(firstChunkFrame && endFrame);
    EXPECT_LE(*endFrame - *firstChunkFrame, 3) << chunks << " chunks";
    // Only the snapshot's receipts took the transfer's priority.
    const auto diagnostics = guest.Endpoint->CaptureDiagnostics();
    const auto snapshotSends =
        diagnostics.AttemptsByPriority[static_cast<std::size_t>(Networking::Transport::TransportPriority::Snapshot)];
    std::int64_t snapshotReceipts = 0;
    for (const auto& receipt :
         guest.Tap->SentPayloads<Networking::Protocol::ControlReceiptMessage>(WireMessageKind::ControlReceipt)) {
        const auto kind = receipt.Kind;
        snapshotReceipts += kind == WireMessageKind::SnapshotBegin || kind == WireMessageKind::SnapshotChunk ||
                            kind == WireMessageKind::SnapshotEnd;
    }
    EXPECT_EQ(snapshotSends, snapshotReceipts);
    EXPECT_GE(snapshotReceipts, static_cast<std::int64_t>(chunks) + 2);
    ExpectReplicaOfHost(room, "guest1");
}

TEST(RoomResync, AGuestThatAsksForAResyncGetsAFreshSnapshotNoSoonerThanTheRestartSpacing) {
    RouterRoom room;
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    room.Start();
    room.StartGameplay();
    room.Join("guest1");
    const auto beginCount = [&] {
        return host.Tap->SentPayloads<SnapshotBeginMessage>(WireMessageKind::SnapshotBegin).size();
    };
    ASSERT_TRUE(room.StepUntil([&] { return beginCount() == 1; }, 10.0));
    const double firstBegin = room.Bench().Now();
    ASSERT_TRUE(room.StepUntil([&] { return guest.IsReady(); }, 10.0));
    ASSERT_TRUE(room.Submit("host", 2));

    guest.Client().RequestResync(Networking::Protocol::ResyncReason::EventApplyFailed);
    ASSERT_TRUE(room.StepUntil([&] { return beginCount() == 2; }, 10.0));
    EXPECT_GE(room.Bench().Now() - firstBegin, MultiplayerSessionRouter::MinimumSnapshotRestartSeconds);
    ASSERT_TRUE(room.StepUntil([&] { return guest.Replica.SnapshotsApplied == 2 && guest.IsReady(); }, 10.0));
    const auto begins = host.Tap->SentPayloads<SnapshotBeginMessage>(WireMessageKind::SnapshotBegin);
    EXPECT_GT(begins[1].SyncGeneration, begins[0].SyncGeneration);
    ASSERT_TRUE(room.StepUntil([&] { return guest.Replica.Value == 2; }, 5.0));
    ExpectReplicaOfHost(room, "guest1");
    EXPECT_EQ(host.Tap->DistinctSent(WireMessageKind::Welcome, "guest1"), 1u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime::Testing
