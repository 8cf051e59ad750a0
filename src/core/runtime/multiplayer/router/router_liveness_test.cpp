// Liveness: heartbeats keep an idle room together, a silent guest is removed
// strictly after the lease, a stalled synchronisation is ended by the
// watchdog, and a host whose room transport stops freezes its simulation.

#include <gtest/gtest.h>

#include <string>

#include "core/runtime/testing/router_room_for_tests.hpp"

namespace Quorvane::Pellowick::Runtime::Testing {
namespace {

using Networking::Multiplayer::NetworkSessionState;
using Networking::Protocol::WireMessageKind;
using Server::Replication::AuthorityPeer;
using Server::Replication::AuthorityPeerSyncState;

// Gives null when the host has no record of the player, which is how the tests recognise a removed
// peer. They look the peer up again after stepping instead of keeping the pointer.
const AuthorityPeer* FindPeer(RoomMember& host, const std::string& playerId) {
    const AuthorityPeer* peer = nullptr;
    return host.Composition->Server()->Peers().TryGet(playerId, peer) ? peer : nullptr;
}

// Frames of 1/8 s keep every clock reading exact, so lease boundaries can be hit exactly.
constexpr double ExactFrameSeconds = 0.125;

TEST(RouterLiveness, AnIdleRoomStaysReadyForTenMinutes) {
    RouterRoom room(0.25);
    auto& host = room.AddHost();
    room.AddGuest("guest1");
    room.AddGuest("guest2");
    room.Start();
    room.Join("guest1");
    room.Join("guest2");
    ASSERT_TRUE(room.StepUntil([&] { return room.AllReady(); }, 10.0));

    // The predicate looks for a lapse, so false is the good outcome: at 0.25 s a frame, some 2400
    // frames pass without a single one on which a member was not Ready.
    EXPECT_FALSE(room.StepUntil([&] { return !room.AllReady(); }, 600.0));
    for (const auto* name : {"guest1", "guest2"}) {
        const auto* peer = FindPeer(host, name);
        ASSERT_NE(peer, nullptr) << name;
        EXPECT_EQ(peer->State, AuthorityPeerSyncState::Ready) << name;
        EXPECT_FALSE(room.Member(name).Router().AuthorityLeaseExpired());
        // After ten idle minutes this bound can only hold if the guest has heard from the host
        // within the last three seconds.
        EXPECT_LT(room.Member(name).Router().AuthoritySilenceSeconds(), 3.0);
    }
    const auto* self = FindPeer(host, RouterRoom::HostId);
    ASSERT_NE(self, nullptr);
    // The host is a peer in its own table but is exempt from the lease, and its router reports no
    // silence at all, so its place does not depend on heartbeats to itself.
    EXPECT_TRUE(self->LeaseExempt);
    EXPECT_EQ(host.Router().AuthoritySilenceSeconds(), 0.0);
}

TEST(RouterLiveness, ACutGuestIsRemovedStrictlyAfterTheLeaseAndReconnects) {
    RouterRoom room(ExactFrameSeconds);
    auto& host = room.AddHost();
    auto& cut = room.AddGuest("guest1");
    auto& kept = room.AddGuest("guest2");
    room.Start();
    room.Join("guest1");
    room.Join("guest2");
    ASSERT_TRUE(room.StepUntil([&] { return room.AllReady(); }, 10.0));

    cut.Endpoint->SetConnected(false);
    room.Bench().Step();
    const auto* peer = FindPeer(host, "guest1");
    ASSERT_NE(peer, nullptr);
    // Copied out of the record, because the peer is gone by the end of the test and the boundary
    // is measured from this moment.
    const double lastSeen = peer->LastSeenAtSeconds;
    const double lease = host.Options->PeerLeaseSeconds;
    ASSERT_TRUE(room.StepUntil([&] { return room.Bench().Now() >= lastSeen + lease; }, lease + 1.0));
    // Guards the next check: a lease that is not a multiple of 1/8 s would miss the boundary and
    // fail here.
    ASSERT_EQ(room.Bench().Now(), lastSeen + lease);
    EXPECT_NE(FindPeer(host, "guest1"), nullptr) << "a peer silent for exactly the lease keeps it";

    // One more frame makes the silence lease + 0.125 s, the first reading above the lease, and
    // only now is the peer dropped.
    room.Bench().Step();
    EXPECT_EQ(FindPeer(host, "guest1"), nullptr);
    EXPECT_NE(FindPeer(host, "guest2"), nullptr);
    EXPECT_NE(FindPeer(host, RouterRoom::HostId), nullptr);

    // The guest judges the host's silence by its own lease, so it need not give up on the same
    // frame as the host; the 5 s leave room for that.
    ASSERT_TRUE(room.StepUntil([&] { return cut.State() == NetworkSessionState::Reconnecting; }, 5.0));
    EXPECT_TRUE(cut.Router().AuthorityLeaseExpired());
    EXPECT_EQ(cut.Router().LastProtocolError(),
              "The pinned game authority heartbeat lease expired; reconnect is required.");
    // Twenty more seconds show that the removal leaves the others alone and that the cut guest
    // stays in Reconnecting until it is joined again.
    room.StepFor(20.0);
    EXPECT_TRUE(kept.IsReady());
    EXPECT_TRUE(host.IsReady());
    EXPECT_EQ(cut.State(), NetworkSessionState::Reconnecting);

    // Back on the network, the guest starts over and is admitted again.
    cut.Endpoint->SetConnected(true);
    room.Join("guest1");
    ASSERT_TRUE(room.StepUntil([&] { return cut.IsReady(); }, 10.0));
}

TEST(RouterLiveness, AStalledSynchronisationIsAbortedAfterTheProgressTimeout) {
    RouterRoom room(ExactFrameSeconds);
    auto& host = room.AddHost();
    // Acknowledges every control message and keeps its lease, but never acknowledges the snapshot.
    auto& stalled = room.AddScriptedPeer("guest1");
    // Without heartbeats the lease could remove the peer first, and the test would no longer show
    // that the watchdog did it.
    stalled.SendHeartbeats = true;
    room.Start();
    room.StepUntil([&] { return room.HostReady(); }, 10.0);
    ASSERT_TRUE(
        stalled.Send(WireMessageKind::Hello,
                     stalled.MakeHello(RouterRoom::BuildVersion, RouterRoom::CatalogVersion, RouterRoom::CatalogHash)));
    ASSERT_TRUE(room.StepUntil(
        [&] {
            const auto* peer = FindPeer(host, "guest1");
            return peer != nullptr && peer->State == AuthorityPeerSyncState::WaitingSnapshotAck;
        },
        10.0));
    // The state is seen only between frames, so the real progress may lie up to a frame earlier.
    // That is why the limits below allow 0.125 s on either side of the timeout.
    const double lastProgress = room.Bench().Now();
    const double timeout = host.Options->SynchronizationProgressTimeoutSeconds;

    ASSERT_TRUE(room.StepUntil([&] { return FindPeer(host, "guest1") == nullptr; }, timeout + 5.0));
    EXPECT_GE(room.Bench().Now() - lastProgress, timeout - ExactFrameSeconds);
    EXPECT_LE(room.Bench().Now() - lastProgress, timeout + ExactFrameSeconds);
    EXPECT_EQ(host.Router().LastProtocolError(), "Peer synchronization exceeded its progress or overall deadline.");
    EXPECT_TRUE(host.IsReady());
}

TEST(RouterLiveness, AHostWhoseRoomTransportStopsFreezesItsSimulation) {
    RouterRoom room;
    auto& host = room.AddHost();
    room.AddGuest("guest1");
    room.Start();
    room.Join("guest1");
    room.StartGameplay();
    ASSERT_TRUE(room.StepUntil([&] { return room.AllReady() && host.Router().AuthoritySimulationAllowed(); }, 10.0));
    const auto& server = *host.Composition->Server();
    // The tick must first be seen to advance; otherwise an unchanged tick after the stop would
    // prove nothing.
    const auto running = server.ServerTick();
    room.StepFor(0.5);
    ASSERT_GT(server.ServerTick(), running);

    host.Tap->StopInner();
    room.Bench().Step();
    EXPECT_EQ(host.State(), NetworkSessionState::Frozen);
    EXPECT_FALSE(server.SessionActive());
    EXPECT_EQ(host.Router().LastProtocolError(), "The host room transport stopped; authority simulation is frozen.");
    const auto frozen = server.ServerTick();
    // Whether the submission is taken or refused does not matter here: over the next 5 s neither
    // the tick nor the authority value may move.
    room.Submit("host", 1);
    room.StepFor(5.0);
    EXPECT_EQ(server.ServerTick(), frozen);
    EXPECT_EQ(host.Authority.Value, 0);
    EXPECT_EQ(host.State(), NetworkSessionState::Frozen);
    // Freezing ends the session's simulation but not the runtime: the module host keeps running.
    EXPECT_EQ(host.Composition->Kernel()->Modules().State(), Foundation::Lifecycle::RuntimeModuleHostState::Running);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime::Testing
