// Replicas that fall behind are brought back: a guest joining a busy room
// catches up from the journal; a peer the journal or its commit budget can no
// longer serve gets a fresh snapshot of a higher generation; a guest with a gap
// in its commits asks for a resynchronisation, and restarts of one peer's
// snapshot stay at least the restart spacing apart; and the authority stops
// ticking while the host's own client is 32 or more commits behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/runtime/testing/router_room_for_tests.hpp"

namespace Quorvane::Pellowick::Runtime::Testing {
namespace {

using Networking::Multiplayer::MultiplayerSessionRouter;
using Networking::Protocol::CommitBatchMessage;
using Networking::Protocol::CommitMessage;
using Networking::Protocol::DomainEventRecord;
using Networking::Protocol::JsonWireCodec;
using Networking::Protocol::ReadyMessage;
using Networking::Protocol::ResyncMessage;
using Networking::Protocol::ResyncReason;
using Networking::Protocol::SnapshotBeginMessage;
using Networking::Protocol::WireEnvelope;
using Networking::Protocol::WireFlags;
using Networking::Protocol::WireMessageKind;
using Networking::Transport::WireTransportEvent;
using Networking::Transport::WireTransportEventKind;
using Server::Commands::AuthorityCommandPlan;
using Server::Replication::AuthorityPeer;

const AuthorityPeer& PeerOf(RoomMember& host, const std::string& playerId) {
    const AuthorityPeer* peer = nullptr;
    if (!host.Composition->Server()->Peers().TryGet(playerId, peer)) {
        throw Foundation::KeyNotFoundError("No peer " + playerId + ".");
    }
    return *peer;
}

// The distinct snapshot Begins the host sent to one player, in order.
std::vector<SnapshotBeginMessage> BeginsTo(RoomMember& host, const std::string& name) {
    JsonWireCodec codec;
    std::vector<SnapshotBeginMessage> begins;
    std::vector<std::uint64_t> ids;
    for (const auto& sent : host.Tap->SentEnvelopes()) {
        if (sent.Envelope.Kind != WireMessageKind::SnapshotBegin ||
            std::find(sent.Receivers.begin(), sent.Receivers.end(), name) == sent.Receivers.end() ||
            std::find(ids.begin(), ids.end(), sent.Envelope.MessageId) != ids.end()) {
            continue;
        }
        std::optional<SnapshotBeginMessage> begin;
        if (codec.TryDecodePayload(sent.Envelope.Payload, begin).Success()) {
            ids.push_back(sent.Envelope.MessageId);
            begins.push_back(std::move(*begin));
        }
    }
    return begins;
}

bool CarriesRevision(const WireEnvelope& envelope, std::int64_t revision) {
    if (envelope.Kind != WireMessageKind::CommitBatch) {
        return false;
    }
    std::optional<CommitBatchMessage> batch;
    if (!JsonWireCodec().TryDecodePayload(envelope.Payload, batch).Success()) {
        return false;
    }
    return std::any_of(batch->Commits.begin(), batch->Commits.end(),
                       [revision](const auto& commit) { return commit && commit->Revision == revision; });
}

// Every running replica holds the authority's counter at its current revision,
// reached from its last snapshot plus exactly the commits published after it.
::testing::AssertionResult Converged(RouterRoom& room) {
    auto& host = room.Host();
    const auto revision = host.Composition->Server()->Commands().Revision();
    for (const auto& member : room.Members()) {
        const auto applied = member->Client().Replication().AppliedRevision();
        const auto sinceSnapshot = applied - member->Composition->ReplicaRegistry()->SnapshotRevision();
        if (!member->IsReady() || member->Replica.Value != host.Authority.Value || applied != revision ||
            member->Replica.EventsSinceSnapshot != sinceSnapshot) {
            return ::testing::AssertionFailure()
                   << member->Name << ": value " << member->Replica.Value << " of " << host.Authority.Value
                   << ", revision " << applied << " of " << revision << ", events "
                   << member->Replica.EventsSinceSnapshot << " since the snapshot, "
                   << (member->IsReady() ? "Ready" : "not Ready") << "; " << member->Router().LastProtocolError();
        }
    }
    return ::testing::AssertionSuccess();
}

// A room with the host's gameplay started and the given guests Ready.
void FormRoom(RouterRoom& room, const std::vector<std::string>& guests) {
    room.Start();
    room.StartGameplay();
    for (const auto& guest : guests) {
        room.Join(guest);
    }
    const auto ready = [&] {
        return room.HostReady() && std::all_of(guests.begin(), guests.end(), [&](const std::string& guest) {
                   return room.Member(guest).IsReady() && room.Member(guest).Router().ClientGameplayStarted();
               });
    };
    ASSERT_TRUE(room.StepUntil(ready, 30.0)) << room.Host().Router().LastProtocolError();
}

// ---- catch-up of a late joiner -------------------------------------------------------------------------------------

TEST(RoomRecovery, AGuestJoiningAfterAHundredCommitsConvergesWithTheRoom) {
    RouterRoom room;
    auto& host = room.AddHost();
    room.AddGuest("guest1");
    auto& late = room.AddGuest("guest2");
    ASSERT_NO_FATAL_FAILURE(FormRoom(room, {"guest1"}));

    std::int64_t submitted = 0;
    ASSERT_TRUE(room.StepUntil(
        [&] {
            if (submitted < 100 && room.Submit(submitted % 2 == 0 ? "host" : "guest1", 1)) {
                ++submitted;
            }
            return host.Authority.Value == 100 && room.Member("guest1").Replica.Value == 100;
        },
        30.0))
        << host.Router().LastProtocolError();
    ASSERT_GE(host.Composition->Server()->Commands().Revision(), 100);

    // Commits keep coming while the late guest joins, so its catch-up carries some.
    room.Join("guest2");
    ASSERT_TRUE(room.StepUntil(
        [&] {
            if (submitted < 130 && room.Submit("guest1", 1)) {
                ++submitted;
            }
            return submitted == 130 && Converged(room);
        },
        30.0))
        << Converged(room).message();
    EXPECT_EQ(late.Replica.Value, 130);
    EXPECT_EQ(late.Replica.SnapshotsApplied, 1);
    const auto begins = BeginsTo(host, "guest2");
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_GE(begins.front().Revision, 100);
    EXPECT_EQ(host.Tap->DistinctSent(WireMessageKind::Welcome, "guest2"), 1u);
}

// ---- a fresh snapshot for a peer the journal or its budget cannot serve ------------------------------------------

// The guest's second snapshot has a higher generation than its first and starts at `revision` or later; the guest
// then converges with the room without a second handshake.
void ExpectResnapshotted(RouterRoom& room, RoomMember& guest, std::int64_t revision) {
    auto& host = room.Host();
    const auto begins = BeginsTo(host, guest.Name);
    ASSERT_EQ(begins.size(), 2u);
    EXPECT_GT(begins[1].SyncGeneration, begins[0].SyncGeneration);
    EXPECT_GE(begins[1].Revision, revision);
    ASSERT_TRUE(room.StepUntil([&] { return Converged(room); }, 30.0)) << Converged(room).message();
    EXPECT_EQ(guest.Replica.SnapshotsApplied, 2);
    EXPECT_EQ(PeerOf(host, guest.Name).SyncGeneration, begins[1].SyncGeneration);
    EXPECT_GT(guest.Tap->DroppedCount(), 0u);
    EXPECT_EQ(host.Tap->DistinctSent(WireMessageKind::Welcome, guest.Name), 1u);
}

TEST(RoomRecovery, ASnapshotAcknowledgedAfterTheJournalMovedOnIsFollowedByANewerSnapshot) {
    RouterRoom room;
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    ASSERT_NO_FATAL_FAILURE(FormRoom(room, {}));

    // The guest's acknowledgement is held back until the journal, which keeps the latest 2,048 commits, no longer
    // reaches its snapshot.
    guest.Tap->DropSent([](const WireEnvelope& envelope) { return envelope.Kind == WireMessageKind::SnapshotAck; });
    room.Join("guest1");
    const auto& journal = host.Composition->Server()->Journal();
    ASSERT_TRUE(room.StepUntil(
        [&] {
            room.Submit("host", 1);
            const auto begins = BeginsTo(host, "guest1");
            return !begins.empty() && journal.OldestRevision() > begins.front().Revision + 1;
        },
        60.0))
        << host.Router().LastProtocolError();
    EXPECT_EQ(BeginsTo(host, "guest1").size(), 1u);
    EXPECT_EQ(guest.Replica.SnapshotsApplied, 1) << "the first snapshot was applied; only its acknowledgement waits";

    guest.Tap->DropSent({});
    ASSERT_TRUE(room.StepUntil([&] { return BeginsTo(host, "guest1").size() == 2u; }, 30.0))
        << host.Router().LastProtocolError();
    ExpectResnapshotted(room, guest, journal.OldestRevision() - 1);
}

TEST(RoomRecovery, AReadyGuestWhoseBacklogPassesTheBudgetIsResnapshotted) {
    RouterRoom room;
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    ASSERT_NO_FATAL_FAILURE(FormRoom(room, {"guest1"}));

    // Lost progress reports leave every commit queued for the guest until the 257th is refused.
    guest.Tap->DropSent([](const WireEnvelope& envelope) { return envelope.Kind == WireMessageKind::CommitProgress; });
    std::int32_t mostQueued = 0;
    ASSERT_TRUE(room.StepUntil(
        [&] {
            room.Submit("host", 1);
            mostQueued = std::max(mostQueued, host.Router().GetPendingCommitCount("guest1"));
            return BeginsTo(host, "guest1").size() == 2u;
        },
        60.0))
        << host.Router().LastProtocolError();
    EXPECT_EQ(host.Router().LastProtocolError(), "Commit backlog exceeded the peer budget.");
    // Sampled between frames; the last flush may have queued several more before the refusal.
    EXPECT_LE(mostQueued, MultiplayerSessionRouter::MaxQueuedCommitsPerPeer);
    EXPECT_GT(mostQueued, MultiplayerSessionRouter::MaxQueuedCommitsPerPeer - 16);
    guest.Tap->DropSent({});
    ExpectResnapshotted(room, guest, MultiplayerSessionRouter::MaxQueuedCommitsPerPeer);
}

TEST(RoomRecovery, AClientReadyFollowedByMoreThanTheBudgetOfCommitsGetsASnapshotInsteadOfTheTail) {
    RouterRoom room;
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    ASSERT_NO_FATAL_FAILURE(FormRoom(room, {}));

    // The joining guest's Ready is lost until more than 256 commits followed the authority's Ready.
    guest.Tap->DropSent([](const WireEnvelope& envelope) { return envelope.Kind == WireMessageKind::Ready; });
    room.Join("guest1");
    const auto& commands = host.Composition->Server()->Commands();
    std::int64_t readyRevision = -1;
    ASSERT_TRUE(room.StepUntil(
        [&] {
            room.Submit("host", 1);
            const auto readies = host.Tap->SentPayloads<ReadyMessage>(WireMessageKind::Ready);
            if (readyRevision < 0 && !readies.empty()) {
                readyRevision = readies.front().AppliedRevision;
            }
            return readyRevision >= 0 &&
                   commands.Revision() > readyRevision + MultiplayerSessionRouter::MaxQueuedCommitsPerPeer;
        },
        60.0))
        << host.Router().LastProtocolError();
    EXPECT_NE(PeerOf(host, "guest1").State, Server::Replication::AuthorityPeerSyncState::Ready);

    // The guest sends its Ready again; the host answers with a snapshot before queueing any of the tail.
    guest.Tap->DropSent({});
    ASSERT_TRUE(room.StepUntil([&] { return BeginsTo(host, "guest1").size() == 2u; }, 30.0))
        << host.Router().LastProtocolError();
    EXPECT_EQ(host.Router().LastProtocolError(), "");
    ExpectResnapshotted(room, guest, readyRevision + MultiplayerSessionRouter::MaxQueuedCommitsPerPeer + 1);
}

// ---- gaps: resynchronisation and restart spacing -----------------------------------------------------------------

TEST(RoomRecovery, AGuestStuckBehindAGapAsksForAResyncAndIsRebuiltFromASnapshot) {
    RouterRoom room;
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    ASSERT_NO_FATAL_FAILURE(FormRoom(room, {"guest1"}));
    ASSERT_TRUE(room.Submit("host", 1));
    ASSERT_TRUE(room.StepUntil([&] { return Converged(room) && host.Authority.Value == 1; }, 5.0));

    // Every batch carrying the next commit is lost on the way while the transport reports it sent,
    // so the later commits still reach the guest and wait beyond the gap.
    const auto lost = host.Composition->Server()->Commands().Revision() + 1;
    auto* tap = host.Tap.get();
    host.Tap->DropSent([lost, tap](const WireEnvelope& envelope) {
        if (!CarriesRevision(envelope, lost)) {
            return false;
        }
        tap->InjectEvent(WireTransportEvent(WireTransportEventKind::SendSucceeded, envelope.MessageId, 0, "", 0));
        return true;
    });
    for (std::int32_t commit = 0; commit < 4; ++commit) {
        ASSERT_TRUE(room.Submit("host", 1));
        room.StepFor(0.25);
    }
    ASSERT_TRUE(room.StepUntil([&] { return guest.Client().Replication().BufferedGapCount() > 0; }, 5.0));
    EXPECT_EQ(guest.Client().Replication().AppliedRevision(), lost - 1);

    const auto resyncs = [&] { return guest.Tap->SentPayloads<ResyncMessage>(WireMessageKind::Resync); };
    ASSERT_TRUE(room.StepUntil([&] { return !resyncs().empty(); }, 60.0)) << guest.Router().LastProtocolError();
    EXPECT_EQ(resyncs().front().Reason, ResyncReason::RevisionGap);
    EXPECT_EQ(resyncs().front().AppliedRevision, lost - 1);
    EXPECT_EQ(resyncs().front().ExpectedRevision, lost);

    ASSERT_TRUE(room.StepUntil([&] { return BeginsTo(host, "guest1").size() == 2u; }, 5.0));
    const auto begins = BeginsTo(host, "guest1");
    EXPECT_GT(begins[1].SyncGeneration, begins[0].SyncGeneration);
    EXPECT_GE(begins[1].Revision, lost);
    ASSERT_TRUE(room.StepUntil([&] { return Converged(room); }, 10.0)) << Converged(room).message();
    EXPECT_EQ(host.Authority.Value, 5);
    EXPECT_EQ(guest.Replica.SnapshotsApplied, 2);
    EXPECT_EQ(guest.Client().Replication().BufferedGapCount(), 0);
    EXPECT_GT(host.Tap->DroppedCount(), 0u);
}

// A batch from the host whose commits skip a revision: the guest's replica cannot place it and asks for a resync.
std::string GapBatchText(RoomMember& host, RoomMember& guest, std::uint64_t messageId) {
    const auto applied = guest.Client().Replication().AppliedRevision();
    const auto commit = [](std::int64_t revision) {
        CommitMessage message;
        message.PreviousRevision = revision - 1;
        message.Revision = revision;
        message.Events.push_back(DomainEventRecord{CounterEvent, 1, DeltaPayload(1)});
        return message;
    };
    const CommitBatchMessage batch{PeerOf(host, guest.Name).SyncGeneration, {commit(applied + 1), commit(applied + 3)}};
    const auto& router = host.Router();
    return host.Tap->Encode(WireEnvelope(router.SessionId(), router.AuthorityEpoch(), messageId,
                                         WireMessageKind::CommitBatch,
                                         static_cast<std::uint16_t>(WireMessageKind::CommitBatch), 1, WireFlags::None,
                                         JsonWireCodec().EncodePayload(batch)));
}

TEST(RoomRecovery, RepeatedResyncsRestartThePeersSnapshotNoMoreOftenThanTheRestartSpacing) {
    RouterRoom room;
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    ASSERT_NO_FATAL_FAILURE(FormRoom(room, {"guest1"}));

    // Once the guest is Ready again, it receives a batch with a gap: at once, then 1.0 s and 1.6 s after the
    // latest Begin, so each Resync reaches the host inside the restart spacing.
    const std::vector<double> delays{0.0, 1.0, 1.6};
    std::vector<double> beginTimes{-1.0};  // the first Begin, before this test watched
    std::size_t injected = 0;
    const auto sample = [&] {
        const auto begins = BeginsTo(host, "guest1").size();
        while (beginTimes.size() < begins) {
            beginTimes.push_back(room.Bench().Now());
        }
        if (injected < delays.size() && injected < beginTimes.size() && guest.IsReady() &&
            room.Bench().Now() - beginTimes.back() >= delays[injected]) {
            guest.Tap->InjectInbound(RouterRoom::HostId, GapBatchText(host, guest, (1ULL << 40) + injected));
            ++injected;
        }
        return beginTimes.size() == 4;
    };
    ASSERT_TRUE(room.StepUntil(sample, 30.0)) << host.Router().LastProtocolError();
    for (std::size_t i = 2; i < beginTimes.size(); ++i) {
        const double spacing = beginTimes[i] - beginTimes[i - 1];
        EXPECT_GE(spacing, MultiplayerSessionRouter::MinimumSnapshotRestartSeconds) << "restart " << i;
        // The guest asked well inside the spacing: the restart was deferred, not dropped.
        EXPECT_LT(spacing, MultiplayerSessionRouter::MinimumSnapshotRestartSeconds + 0.25) << "restart " << i;
    }
    const auto begins = BeginsTo(host, "guest1");
    for (std::size_t i = 1; i < begins.size(); ++i) {
        EXPECT_GT(begins[i].SyncGeneration, begins[i - 1].SyncGeneration);
    }
    const auto resyncs = guest.Tap->SentPayloads<ResyncMessage>(WireMessageKind::Resync);
    ASSERT_EQ(resyncs.size(), 3u);
    for (const auto& resync : resyncs) {
        EXPECT_EQ(resync.Reason, ResyncReason::RevisionGap);
    }

    // The guest plays on once its last snapshot is in.
    ASSERT_TRUE(room.StepUntil([&] { return guest.IsReady() && room.Submit("guest1", 2); }, 10.0));
    ASSERT_TRUE(room.StepUntil([&] { return Converged(room) && host.Authority.Value == 2; }, 10.0))
        << Converged(room).message();
    EXPECT_EQ(host.Tap->DistinctSent(WireMessageKind::Welcome, "guest1"), 1u);
}

// ---- the host's own client behind: backpressure ------------------------------------------------------------------

TEST(RoomRecovery, TheAuthorityStopsTickingWhileThirtyTwoCommitsWaitForTheHostsClient) {
    RouterRoom room;
    auto& host = room.AddHost();
    room.AddGuest("guest1");
    room.AddGuest("guest2");
    ASSERT_NO_FATAL_FAILURE(FormRoom(room, {"guest1", "guest2"}));
    ASSERT_TRUE(room.StepUntil([&] { return host.Router().AuthoritySimulationAllowed(); }, 2.0));
    auto& router = host.Router();
    const auto& server = *host.Composition->Server();
    const auto waiting = [&] { return router.GetPendingCommitCount(RouterRoom::HostId); };

    // Every member sends a command each frame, and each tick the host's own systems commit three times as many
    // changes as the host's client takes in a frame: the commits outrun it.
    constexpr auto Threshold = MultiplayerSessionRouter::LocalCommitBackpressureThreshold;
    constexpr auto PerFrame = MultiplayerSessionRouter::MaxLocalCommitsInFlight;
    const auto flood = [&] {
        for (const auto& member : room.Members()) {
            room.Submit(member->Name, 1);
        }
        if (waiting() >= Threshold) {
            return;  // the paused authority would only pile them up
        }
        auto& counter = host.Authority;
        for (std::int32_t i = 0; i < 3 * PerFrame; ++i) {
            host.Composition->Server()->Commands().EnqueueSystemPlan(
                "test.system.flood",
                AuthorityCommandPlan::Accept([&counter] { ++counter.Value; }, {{CounterEvent, 1, DeltaPayload(1)}}));
        }
    };
    // At most PerFrame commits reach the host's client per frame, and only at the end of it: a frame that begins
    // with more than 32 waiting keeps 32 or more waiting until the authority's tick, which must not run in it.
    std::int32_t pausedFrames = 0;
    std::int32_t tickingFrames = 0;
    std::int32_t mostWaiting = 0;
    for (std::int32_t frame = 0; frame < 90; ++frame) {
        flood();
        mostWaiting = std::max(mostWaiting, waiting());
        EXPECT_EQ(router.LocalCommitBackpressure(), waiting() >= Threshold);
        EXPECT_EQ(router.AuthoritySimulationAllowed(), waiting() < Threshold);
        const bool behind = waiting() > Threshold;
        const auto tick = server.ServerTick();
        const auto revision = server.Commands().Revision();
        room.Bench().Step();
        if (behind) {
            EXPECT_EQ(server.ServerTick(), tick) << "ticked in frame " << frame;
            EXPECT_EQ(server.Commands().Revision(), revision) << "committed in frame " << frame;
            ++pausedFrames;
        } else if (server.ServerTick() > tick) {
            ++tickingFrames;
        }
    }
    EXPECT_GT(mostWaiting, Threshold + 8) << "the flood did not outrun the host's client";
    EXPECT_GT(pausedFrames, 30);
    EXPECT_GT(tickingFrames, 0);

    // Once the client caught up, the authority ticks again and takes the waiting commands.
    ASSERT_TRUE(room.StepUntil([&] { return !router.LocalCommitBackpressure(); }, 10.0));
    const auto tick = server.ServerTick();
    room.StepFor(0.5);
    EXPECT_GT(server.ServerTick(), tick);
    ASSERT_TRUE(room.StepUntil([&] { return Converged(room) && server.Commands().QueuedCommandCount() == 0; }, 30.0))
        << Converged(room).message();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime::Testing
