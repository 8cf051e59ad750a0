// Ingress rules that guard the room against packets from the wrong sender, of
// the wrong kind or out of the sender window, and transport events that do
// not mean the transport is gone.

#include <gtest/gtest.h>

#include <string>

#include "core/runtime/testing/router_room_for_tests.hpp"

namespace Quorvane::Pellowick::Runtime::Testing {
namespace {

using Networking::Multiplayer::MultiplayerSessionRouter;
using Networking::Multiplayer::NetworkSessionState;
using Networking::Protocol::CommitBatchMessage;
using Networking::Protocol::CommitMessage;
using Networking::Protocol::HeartbeatMessage;
using Networking::Protocol::HelloMessage;
using Networking::Protocol::JsonWireCodec;
using Networking::Protocol::SdkResponseSample;
using Networking::Protocol::SnapshotBeginMessage;
using Networking::Protocol::WelcomeMessage;
using Networking::Protocol::WireEnvelope;
using Networking::Protocol::WireFlags;
using Networking::Protocol::WireMessageKind;
using Networking::Transport::WireTransportEvent;
using Networking::Transport::WireTransportEventKind;

// The wire text of one envelope in a router's session.
template <class T>
std::string WireText(const MultiplayerSessionRouter& session, WireMessageKind kind, std::uint64_t messageId,
                     const T& payload) {
    const JsonWireCodec codec;
    // The session id and epoch are taken from the router passed in, so a text built from the
    // host's router belongs to the room's current session. A refusal in the tests below then rests
    // on the sender, the kind or the message id, not on a foreign session.
    return codec.Encode(WireEnvelope(session.SessionId(), session.AuthorityEpoch(), messageId, kind,
                                     static_cast<std::uint16_t>(kind), 1, WireFlags::None,
                                     codec.EncodePayload(payload)));
}

bool IsKnownPeer(RoomMember& host, const std::string& playerId) {
    // TryGet needs somewhere to put the peer; the helper drops it and keeps the yes or no.
    const Server::Replication::AuthorityPeer* peer = nullptr;
    return host.Composition->Server()->Peers().TryGet(playerId, peer);
}

// Starts each test with a host and "guest1" that are both ready and in gameplay, so a test changes
// one thing in a working room and can check afterwards that the room still works.
class ReadyRoom : public ::testing::Test {
protected:
    void SetUp() override {
        room.AddHost();
        room.AddGuest("guest1");
        room.Start();
        room.Join("guest1");
        room.StartGameplay();
        // A fatal failure in SetUp keeps the test body from running, so a room that is not ready
        // within the limit shows up here and not as a misleading failure in the test.
        ASSERT_TRUE(room.StepUntil([&] { return room.AllReady() && Guest().Router().ClientGameplayStarted(); }, 10.0));
    }

    RoomMember& Host() { return room.Host(); }
    RoomMember& Guest() { return room.Member("guest1"); }

    RouterRoom room;
};

TEST_F(ReadyRoom, AResentHeartbeatBelowTheWindowIsStillTakenButARepeatInsideItIsNot) {
    // Each heartbeat has its own nonce and its own response time. The time that can be read back
    // from the guest therefore tells which of the injected messages was handled last.
    const auto heartbeat = [](std::uint64_t nonce, std::int32_t milliseconds) {
        HeartbeatMessage message;
        message.Nonce = nonce;
        message.SdkResponses.emplace();
        (*message.SdkResponses)[RouterRoom::HostId] = SdkResponseSample{milliseconds, 0};
        return message;
    };
    auto& tap = *Guest().Tap;
    // Id 1000000 moves the window's upper end far ahead, which leaves id 5 of the next message
    // 999995 below it.
    tap.InjectInbound(RouterRoom::HostId,
                      WireText(Host().Router(), WireMessageKind::Heartbeat, 1000000, heartbeat(1000000, 20)));
    // Far below the window: a resend after a failed send, which the heartbeat nonce makes harmless.
    tap.InjectInbound(RouterRoom::HostId,
                      WireText(Host().Router(), WireMessageKind::Heartbeat, 5, heartbeat(1000001, 33)));
    room.Bench().Step();
    std::int32_t milliseconds = 0;
    ASSERT_TRUE(Guest().Router().TryGetSdkResponseMilliseconds(RouterRoom::HostId, milliseconds));
    // The value is 33 and not 20, so the message with id 5 was handled after the one with id
    // 1000000.
    EXPECT_EQ(milliseconds, 33);

    // The nonce 1000002 is new, so the nonce cannot be what stops this heartbeat; the repeated
    // message id 1000000 is. Had it been taken, the reading would change to 44.
    tap.InjectInbound(RouterRoom::HostId,
                      WireText(Host().Router(), WireMessageKind::Heartbeat, 1000000, heartbeat(1000002, 44)));
    room.Bench().Step();
    ASSERT_TRUE(Guest().Router().TryGetSdkResponseMilliseconds(RouterRoom::HostId, milliseconds));
    EXPECT_EQ(milliseconds, 33);
}

TEST_F(ReadyRoom, ARoomPacketClaimingTheHostsIdentityIsDropped) {
    HelloMessage hello;
    hello.HandshakeId = "intruder-handshake";
    hello.ClientInstanceId = "intruder-instance";
    hello.BuildVersion = RouterRoom::BuildVersion;
    hello.AssetCatalogVersion = RouterRoom::CatalogVersion;
    hello.AssetCatalogHash = RouterRoom::CatalogHash;
    // The tap delivers the Hello under the host's own player id. Version, catalog and hash match
    // the room's, so these fields give no other ground for refusing it.
    Host().Tap->InjectInbound(RouterRoom::HostId, WireText(Host().Router(), WireMessageKind::Hello, 1, hello));
    room.Bench().Step();
    EXPECT_EQ(Host().Router().LastProtocolError(), "Authority rejected a room packet that claims the host's identity.");
    const Server::Replication::AuthorityPeer* self = nullptr;
    ASSERT_TRUE(Host().Composition->Server()->Peers().TryGet(RouterRoom::HostId, self));
    // The host's peer entry still names its first client instance; a Hello that had been taken
    // would have tried to bind "intruder-instance" to it.
    EXPECT_EQ(self->ClientInstanceId, "host-instance");
    // The extra second lets a delayed effect, such as a restarted handshake, show before the
    // host's readiness is checked.
    room.StepFor(1.0);
    EXPECT_TRUE(Host().IsReady());
}

TEST_F(ReadyRoom, PacketsOfPlayersThatAreNotPeersNeverReachTheAuthority) {
    Networking::Protocol::CommandMessage command{"stranger-instance", 1, 0, CounterCommand, 1, DeltaPayload(5)};
    // Session and epoch are right and the kind is one that clients may send. What is wrong is the
    // sender, who never joined. If the command ran, the counter would stand at 5.
    Host().Tap->InjectInbound("stranger", WireText(Host().Router(), WireMessageKind::Command, 1, command));
    room.StepFor(1.0);
    EXPECT_EQ(Host().Authority.Value, 0);
    // The stranger gets no answer either, not even a refusal of the command.
    EXPECT_EQ(Host().Tap->DistinctSent(WireMessageKind::CommandResult, "stranger"), 0u);
    EXPECT_FALSE(IsKnownPeer(Host(), "stranger"));
}

TEST_F(ReadyRoom, AuthorityKindsFromAPeerAreDroppedBeforeTheSenderWindow) {
    // Were it windowed, this id would push the guest's own later messages out of its window.
    CommitBatchMessage batch{1, {CommitMessage{0, 1, 1, "", 0, {{{CounterEvent, 1, DeltaPayload(100)}}}}}};
    Host().Tap->InjectInbound("guest1", WireText(Host().Router(), WireMessageKind::CommitBatch, 1000000, batch));
    room.Bench().Step();
    EXPECT_EQ(Host().Router().LastProtocolError(), "Authority rejected client message kind CommitBatch.");

    // This is the proof that the dropped batch left the window alone: the guest's next command,
    // with a much lower message id than 1000000, must still arrive. The total must be exactly 3;
    // had the batch's 100 been applied as well, it would differ.
    ASSERT_TRUE(room.Submit("guest1", 3));
    EXPECT_TRUE(room.StepUntil(
        [&] { return Host().Authority.Value == 3 && Guest().Replica.Value == 3 && Host().Replica.Value == 3; }, 5.0));
}

TEST_F(ReadyRoom, TheGuestTakesAuthorityStateOnlyFromTheAuthority) {
    CommitBatchMessage batch{1, {CommitMessage{1, 2, 1, "", 0, {{{CounterEvent, 1, DeltaPayload(100)}}}}}};
    SnapshotBeginMessage begin{1, "forged", 0, 0, 1, RouterRoom::CatalogHash, 1, 10, false, 10, std::string(64, 'a')};
    auto& tap = *Guest().Tap;
    // Both texts carry the host's session and epoch but arrive from "guest2", so the transport
    // sender is the one thing that gives them away. Their ids 7 and 8 differ, so neither is a
    // repeat of the other.
    tap.InjectInbound("guest2", WireText(Host().Router(), WireMessageKind::CommitBatch, 7, batch));
    tap.InjectInbound("guest2", WireText(Host().Router(), WireMessageKind::SnapshotBegin, 8, begin));
    room.Bench().Step();
    EXPECT_EQ(Guest().Router().LastProtocolError(), "Client rejected state from a non-authority transport sender.");
    // A Begin that had been taken would have opened a transfer here, and the batch would have
    // moved the replica from 0 to 100.
    EXPECT_FALSE(Guest().Client().Snapshots().IsActive());
    room.StepFor(1.0);
    EXPECT_EQ(Guest().Replica.Value, 0);
    EXPECT_TRUE(Guest().IsReady());
}

TEST_F(ReadyRoom, AFaultReportOfARunningTransportDoesNotFreezeTheHost) {
    // What a transport reports for one refused oversized inbound text.
    Host().Tap->InjectEvent(WireTransportEvent(WireTransportEventKind::Faulted, 0, 0,
                                               "Inbound wire exceeded the hard UTF-8 byte limit.", 0));
    room.Bench().Step();
    // The fault is still recorded as the last error, while the session and the simulation go on,
    // because the transport itself keeps running.
    EXPECT_EQ(Host().Router().LastProtocolError(), "Inbound wire exceeded the hard UTF-8 byte limit.");
    EXPECT_TRUE(Host().Composition->Server()->SessionActive());
    room.StepFor(1.0);
    EXPECT_TRUE(Host().IsReady());
    EXPECT_TRUE(Host().Router().AuthoritySimulationAllowed());
}

TEST(RouterRouting, AWelcomeNamingASessionTheWireCannotCarryIsIgnored) {
    RouterRoom room;
    auto& guest = room.AddGuest("guest1");  // no host: the test plays it
    room.Start();
    room.Join("guest1");
    room.Bench().Step();
    const auto hellos = guest.Tap->SentPayloads<HelloMessage>(WireMessageKind::Hello);
    // The check has to be fatal, since the next lines read element 0 of the list.
    ASSERT_EQ(hellos.size(), 1u);

    WelcomeMessage welcome;
    // Echoing the guest's own handshake id makes this an answer to its Hello; otherwise the
    // Welcome could be ignored as belonging to another handshake and the test would prove nothing
    // about the session id.
    welcome.HandshakeId = hellos[0].HandshakeId;
    welcome.SyncGeneration = 1;
    welcome.AuthorityPlayerId = RouterRoom::HostId;
    // The 200 characters are the fault under test. Build, catalog version and hash all match what
    // the guest expects.
    welcome.SessionId = std::string(200, 's');
    welcome.AuthorityEpoch = 9;
    welcome.BuildVersion = RouterRoom::BuildVersion;
    welcome.AssetCatalogVersion = RouterRoom::CatalogVersion;
    welcome.AssetCatalogHash = RouterRoom::CatalogHash;
    const JsonWireCodec codec;
    guest.Tap->InjectInbound(RouterRoom::HostId,
                             codec.Encode(WireEnvelope("", 0, 1, WireMessageKind::Welcome, 2, 1, WireFlags::None,
                                                       codec.EncodePayload(welcome))));
    room.StepFor(0.5);
    // The modules must still be running: the bad id is to be ignored, not to surface as an error
    // that stops the runtime.
    EXPECT_EQ(guest.Composition->Kernel()->Modules().State(), Foundation::Lifecycle::RuntimeModuleHostState::Running);
    EXPECT_EQ(guest.State(), NetworkSessionState::Handshaking);
    EXPECT_EQ(guest.Router().SessionId(), "");
    // No receipt went out, so the guest did not confirm a Welcome it had not taken.
    EXPECT_EQ(guest.Tap->DistinctSent(WireMessageKind::ControlReceipt, RouterRoom::HostId), 0u);
}

// A host assembled by hand so that the test can speak on the authority's loopback end.
TEST(RouterRouting, TheAuthorityLoopbackCarriesOnlyTheHostsOwnClient) {
    RuntimeTestBench bench(BenchNetwork::Loopback);
    auto options = std::make_shared<RuntimeLaunchOptions>(RuntimeLaunchOptions::CreateHost(
        "host", "host-instance", RouterRoom::BuildVersion, RouterRoom::CatalogVersion, RouterRoom::CatalogHash));
    auto codec = std::make_shared<JsonWireCodec>();
    auto registry = std::make_shared<Client::Replication::ClientReplicaRegistry>(codec, RouterRoom::CatalogHash);
    registry->FreezeRegistrations();
    Networking::Loopback::SerializedLoopbackPair loopback("host", "host", bench.Clock(), std::nullopt,
                                                          "network.loopback.host-client",
                                                          "network.loopback.authority-server");
    // The authority's end is wrapped in a tap so that a text can be injected there under any
    // sender name; the client's end stays as it is.
    auto authorityEnd = std::make_shared<WireTapTransport>(loopback.Second());
    auto server = std::make_shared<Server::Entry::AuthorityServerEntry>(std::nullopt, 4, 15.0, 2048, 4194304);
    auto client =
        std::make_shared<Client::Entry::ClientEntry>("host-instance", registry, registry, RouterRoom::CatalogHash);
    auto router = std::make_shared<MultiplayerSessionRouter>(options, bench.Clock(), codec, client, registry,
                                                             loopback.First(), server, authorityEnd);
    // The runtime gets the wrapped end, the same object the router holds, and not the bare second
    // end of the pair.
    bench.AddRuntime("host", {loopback.First(), authorityEnd, server, client, router});
    bench.StartAll();

    HelloMessage hello;
    hello.HandshakeId = "intruder-handshake";
    hello.ClientInstanceId = "intruder-instance";
    hello.BuildVersion = RouterRoom::BuildVersion;
    hello.AssetCatalogVersion = RouterRoom::CatalogVersion;
    hello.AssetCatalogHash = RouterRoom::CatalogHash;
    authorityEnd->InjectInbound("intruder", WireText(*router, WireMessageKind::Hello, 1, hello));
    bench.Step();
    EXPECT_EQ(router->LastProtocolError(), "Authority rejected a loopback packet from another player.");
    const Server::Replication::AuthorityPeer* peer = nullptr;
    EXPECT_FALSE(server->Peers().TryGet("intruder", peer));
    // After the refusal the host's own client still completes its handshake over the same
    // loopback, so the rule does not shut out the rightful sender.
    ASSERT_TRUE(bench.StepUntil([&] { return router->SessionState() == NetworkSessionState::Ready; }, 60));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime::Testing
