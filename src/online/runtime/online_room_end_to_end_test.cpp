/*
 * Plays one complete online session between a host and a guest on a shared bench: room creation,
 * directory search, join, handshake, a replicated command and a kick. Requests only start work, so
 * the test steps the bench until a condition holds or a step limit runs out. Each stage builds on
 * the state left by the one before, so the order of the blocks cannot change.
 */
#include <gtest/gtest.h>

#include "core/runtime/testing/room_counter_feature_for_tests.hpp"
#include "online/runtime/testing/online_room_bench_for_tests.hpp"

namespace Quorvane::Pellowick::Runtime::Online {
namespace {

using Networking::Multiplayer::NetworkSessionState;
using Networking::Transport::WireTransportEventKind;
using Networking::ZadEzi::ZadEziControlEnqueueError;
using Networking::ZadEzi::ZadEziTransportEvent;
using Networking::ZadEzi::ZadEziTransportEventKind;
using Runtime::Testing::BenchRoom;

// Reads the whole queue even after a match and discards the other kinds, so a second call sees
// just later events.
bool SawSessionEvent(OnlineRuntimeHandle& handle, ZadEziTransportEventKind kind) {
    bool seen = false;
    ZadEziTransportEvent event;
    while (handle.Session().TryDequeueEvent(event)) {
        seen = seen || event.Kind == kind;
    }
    return seen;
}

TEST(OnlineRoom, HostAndGuestPlayOverTheRoomServiceUntilTheHostKicksTheGuest) {
    Testing::OnlineRoomBench room;
    Runtime::Testing::AuthorityCounter counter;
    Runtime::Testing::ReplicaCounter hostReplica;
    Runtime::Testing::ReplicaCounter guestReplica;
    // The host takes two callbacks because it runs the authority and also keeps a replica of its
    // own.
    auto host = room.AddHost(
        "host",
        [&](Server::Entry::AuthorityServerEntry& server) {
            Runtime::Testing::ConfigureCounterAuthority(server, counter);
        },
        [&](Client::Replication::ClientReplicaRegistry& registry) {
            Runtime::Testing::ConfigureCounterReplica(registry, hostReplica);
        });
    auto guest = room.AddGuest("guest", [&](Client::Replication::ClientReplicaRegistry& registry) {
        Runtime::Testing::ConfigureCounterReplica(registry, guestReplica);
    });
    room.Bench.StartAll();

    // The host creates a public room, then activates itself as the room's authority.
    ASSERT_TRUE(room.Connect(*host));
    // Set before the room is created, since the guest later has to find the room in the listing.
    host->PublicRoom = true;
    ZadEziControlEnqueueError error = ZadEziControlEnqueueError::None;
    ASSERT_TRUE(host->TryCreateGameRoom("store", "Store", error));
    ASSERT_TRUE(room.StepUntilInRoom(*host));
    std::string preparing;
    // Subscribed before activation because the event is raised during that call: the id is checked
    // right after it, with no step in between.
    auto subscription = host->PreparingHostSession().Subscribe([&](const std::string& id) { preparing = id; });
    host->ActivateGameSessionFromCurrentRoom();
    EXPECT_EQ(preparing, "host");
    auto& hostComposition = *host->Composition();
    BenchRoom::StartHostGameplay(
        hostComposition, [&] { return hostComposition.Router()->SessionState() == NetworkSessionState::Ready; },
        [&](const std::function<bool()>& condition) { return room.Bench.StepUntil(condition, 300); });

    // The guest finds the room in the directory, joins it and completes the handshake with its authority.
    ASSERT_TRUE(room.Connect(*guest));
    ASSERT_TRUE(guest->Rooms().TryList("store", 0, error));
    // TryList just queues the query; the page appears while the bench steps.
    ASSERT_TRUE(room.Bench.StepUntil([&] { return guest->Rooms().DirectoryPage().has_value(); }, 60));
    ASSERT_EQ(guest->Rooms().DirectoryPage()->Rooms.size(), 1U);
    // Copied, so the listing does not depend on the page staying in place during the join.
    const auto listing = guest->Rooms().DirectoryPage()->Rooms.front();
    EXPECT_TRUE(guest->IsDiscoverable(&listing));
    ASSERT_TRUE(guest->TryJoinGameRoom(listing.Id, error));
    ASSERT_TRUE(room.StepUntilInRoom(*guest));
    EXPECT_TRUE(guest->IsAuthorityPeerOnline());
    guest->ActivateGameSessionFromCurrentRoom();
    auto& guestRouter = *guest->Composition()->Router();
    // The handshake travels through the room, so both sides need steps before the guest is ready.
    ASSERT_TRUE(room.Bench.StepUntil([&] { return guestRouter.SessionState() == NetworkSessionState::Ready; }, 600));
    // A guest's launch options start without an authority, session id or epoch, so matching values
    // here show that they were learned from the host.
    EXPECT_EQ(guest->Composition()->Options()->AuthorityPlayerId, "host");
    EXPECT_EQ(guestRouter.SessionId(), hostComposition.Router()->SessionId());
    EXPECT_EQ(guestRouter.AuthorityEpoch(), hostComposition.Options()->AuthorityEpoch);

    // A guest command commits on the host and replicates to both replicas.
    ASSERT_TRUE(guest->Composition()->Client()->TrySubmitIntent(Development::MakeDevelopmentCounterIntent(3)));
    ASSERT_TRUE(room.Bench.StepUntil(
        [&] { return counter.Value == 3 && hostReplica.Value == 3 && guestReplica.Value == 3; }, 600));
    // One entry of 3 shows that the delta was applied once; the total alone would not reveal how
    // it was reached.
    EXPECT_EQ(guestReplica.AppliedDeltas, (std::vector<std::int64_t>{3}));

    // The host kicks the guest: the guest's room is gone and its router sees the room wire stop.
    ASSERT_TRUE(host->Rooms().TryKickPlayer("guest", error));
    // Passing false waits for the guest to be out of the room.
    ASSERT_TRUE(room.StepUntilInRoom(*guest, false));
    EXPECT_TRUE(SawSessionEvent(*guest, ZadEziTransportEventKind::PlayerKicked));
    EXPECT_FALSE(guest->Rooms().Current().has_value());
    // The extra steps give the router time to read the stop event from the transport.
    room.Bench.Step(2);
    EXPECT_EQ(guestRouter.LastTransportEvent().Kind(), WireTransportEventKind::Stopped);
    // The kick must leave the host's room, transport and session running.
    EXPECT_EQ(host->Rooms().Current()->Players().size(), 1U);
    EXPECT_EQ(host->Transport()->State(), Networking::Transport::WireTransportState::Running);
    EXPECT_EQ(hostComposition.Router()->SessionState(), NetworkSessionState::Ready);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime::Online
