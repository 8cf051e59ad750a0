// The router's frame: construction checks, the topology and state rules of
// the session calls, the session state a guest shows before its handshake,
// stopping, and what suspend and resume do to a running room.

#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/foundation/errors.hpp"
#include "core/runtime/testing/router_room_for_tests.hpp"

namespace Quorvane::Pellowick::Runtime::Testing {
namespace {

using Foundation::ArgumentError;
using Foundation::ArgumentNullError;
using Foundation::InvalidOperationError;
using Networking::Multiplayer::MultiplayerSessionRouter;
using Networking::Multiplayer::NetworkSessionState;
using Networking::Protocol::HelloMessage;
using Networking::Protocol::WireMessageKind;

// Runs routers inside an in-process room and compares their states, ids and error texts at chosen
// moments. The session tests add their members before starting the room, then join guests and step
// until a state is reached or the time limit runs out. The construction test needs no room and
// hands its own parts straight to the constructor. Refusals are compared word for word, so a
// changed message in the router fails here. The pause tests share a fixture that owns the room and
// the suspend sequence.
template <class F>
std::string ErrorText(F&& action) {
    // Only exceptions derived from std::exception are turned into text; any other type passes
    // through to the test framework.
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    // An empty result means that nothing was thrown, so a comparison with an expected message
    // fails in that case too.
    return "";
}

TEST(RouterConstruction, RefusesMissingPartsAndTopologyMismatches) {
    auto clock = std::make_shared<Foundation::Scheduling::FakeMonotonicClock>();
    auto codec = std::make_shared<Networking::Protocol::JsonWireCodec>();
    // The host options, the registry and the client get the same instance id and catalog hash,
    // which leaves the part under test as the thing that varies between attempts.
    auto registry = std::make_shared<Client::Replication::ClientReplicaRegistry>(codec, "catalog-a");
    auto client = std::make_shared<Client::Entry::ClientEntry>("instance", registry, registry, "catalog-a");
    Networking::Loopback::SerializedLoopbackPair loopback("host", "host", clock);
    auto server = std::make_shared<Server::Entry::AuthorityServerEntry>(std::nullopt, 4, 15.0, 16, 65536);
    auto host = std::make_shared<RuntimeLaunchOptions>(
        RuntimeLaunchOptions::CreateHost("host", "instance", "1.0.0", "1", "catalog-a"));
    // The topology is what decides the guest case below; beyond it only the instance id is filled
    // in.
    auto guest = std::make_shared<RuntimeLaunchOptions>();
    guest->Topology = RuntimeTopology::Guest;
    guest->ClientInstanceId = "instance";

    // A plain try block is used because the parameter name is checked as well as the exception
    // type. FAIL covers the path on which the constructor returns normally.
    try {
        MultiplayerSessionRouter(host, clock, codec, nullptr, registry, loopback.First(), server, loopback.Second());
        FAIL();
    } catch (const ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "client");
    }
    try {
        MultiplayerSessionRouter(host, clock, codec, client, nullptr, loopback.First(), server, loopback.Second());
        FAIL();
    } catch (const ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "replicaRegistry");
    }
    // A server entry alone is enough to refuse a guest; its loopback is left out here.
    EXPECT_EQ(
        ErrorText([&] { MultiplayerSessionRouter(guest, clock, codec, client, registry, loopback.First(), server); }),
        "Guest topology cannot own an authority server entry.");
    // The server is given but its loopback is not, which shows that a host needs both.
    EXPECT_EQ(
        ErrorText([&] { MultiplayerSessionRouter(host, clock, codec, client, registry, loopback.First(), server); }),
        "Host topology requires authority and server loopback entries.");
}

TEST(RouterSession, TopologyAndModuleStateGuardTheSessionCalls) {
    RouterRoom room;
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    // Before Start the topology is right for both calls, so the module state alone is what refuses
    // them.
    EXPECT_EQ(ErrorText([&] { host.Router().BeginHostSession(RouterRoom::HostId); }),
              "The host session can activate only while the runtime is starting or running.");
    EXPECT_EQ(ErrorText([&] { room.Join("guest1"); }),
              "A guest handshake can start only while the runtime is starting or running.");
    room.Start();
    // After Start the state no longer stands in the way. Each call now goes to the wrong kind of
    // runtime and fails on topology.
    EXPECT_EQ(ErrorText([&] { guest.Router().BeginHostSession(RouterRoom::HostId); }),
              "Only a host runtime can activate an authority session.");
    EXPECT_EQ(ErrorText([&] { host.Router().BeginGuestHandshake(RouterRoom::HostId, "", 0); }),
              "Only a guest runtime starts a remote handshake.");
    EXPECT_THROW(guest.Router().BeginGuestHandshake(" ", "", 0), ArgumentError);
    // The host id is good this time; the 129-character session id is what gets refused.
    EXPECT_THROW(guest.Router().BeginGuestHandshake(RouterRoom::HostId, std::string(129, 's'), 1), ArgumentError);
    // Starting gameplay reports a refusal through its return value and the reason text, not
    // through an exception.
    std::string reason;
    EXPECT_FALSE(guest.Router().TryStartGameplay("StorePrototype", reason));
    EXPECT_EQ(reason, "Only the game authority can start gameplay.");

    // A guest without a handshake has no session; the handshake starts it.
    EXPECT_EQ(guest.State(), NetworkSessionState::Lobby);
    // Start alone leaves the guest showing Lobby; it takes one step for the state to become
    // Disconnected.
    room.Bench().Step();
    EXPECT_EQ(guest.State(), NetworkSessionState::Disconnected);
    room.Join("guest1");
    // Joining changes the state at once, with no step in between.
    EXPECT_EQ(guest.State(), NetworkSessionState::Handshaking);
    ASSERT_TRUE(room.StepUntil([&] { return guest.IsReady(); }, 10.0));
    // These values are compared only after the guest is ready, when it holds the same session id
    // and epoch as the host.
    EXPECT_EQ(guest.Router().SessionId(), host.Router().SessionId());
    EXPECT_EQ(guest.Router().AuthorityEpoch(), host.Router().AuthorityEpoch());
    EXPECT_EQ(guest.Router().LocalPlayerId(), "guest1");
    EXPECT_EQ(guest.Router().AuthorityPlayerId(), RouterRoom::HostId);
    // The host room is running, and the call answers false instead of throwing.
    EXPECT_FALSE(host.Router().ResumeFrozenHostRoom(RouterRoom::HostId, false));

    // No step follows the stop, so the state has to change within the Stop call itself.
    guest.Composition->Kernel()->Stop(Foundation::Lifecycle::RuntimeStopReason::Requested);
    EXPECT_EQ(guest.State(), NetworkSessionState::Disconnected);
}

TEST(RouterSession, AHelloUnderAnotherSessionIsDroppedAndTheGuestGivesUp) {
    RouterRoom room;
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    room.Start();
    // The router is called directly, not through Join, so that the test can choose a session id
    // and epoch that differ from the host's.
    guest.Router().BeginGuestHandshake(RouterRoom::HostId, "another-session", 7);
    ASSERT_TRUE(room.StepUntil([&] { return guest.State() == NetworkSessionState::Reconnecting; }, 30.0));
    // Both ends record the failure differently: the guest only learns that its Hello attempts ran
    // out, while the host knows why it dropped them.
    EXPECT_EQ(guest.Router().LastProtocolError(), "Hello delivery failed: AttemptsExhausted.");
    EXPECT_EQ(host.Router().LastProtocolError(), "Authority rejected a Hello from a stale session or epoch.");
    EXPECT_EQ(host.Tap->DistinctSent(WireMessageKind::Welcome, "guest1"), 0u);
}

class RouterResume : public ::testing::Test {
protected:
    // Pauses and resumes one runtime as the application losing and regaining the foreground.
    void Suspend(RoomMember& member) {
        member.Composition->Kernel()->NotifyApplicationPause(true);
        // The whole room goes on stepping while this member is paused, so time passes for the
        // other members too.
        room.StepFor(3.0);
        member.Composition->Kernel()->NotifyApplicationPause(false);
        // This step gives the resumed runtime a turn before the caller checks it. The guest test
        // below reads its Hello count straight after this method returns.
        room.Bench().Step();
    }

    RouterRoom room;
};

TEST_F(RouterResume, ASinglePlayerRoomKeepsItsSessionAcrossAPause) {
    auto& host = room.AddHost(Networking::Loopback::DevelopmentNetworkConditions::Direct(), {},
                              [](RuntimeLaunchOptions& options) {
                                  // The room has one player and is told to preserve the local
                                  // session; the host test below leaves both options alone and
                                  // does lose its ready state.
                                  options.MaxPlayers = 1;
                                  options.PreserveLocalSessionOnResume = true;
                              });
    room.Start();
    room.StartGameplay();
    ASSERT_TRUE(room.StepUntil([&] { return host.Router().ClientGameplayStarted(); }, 5.0));
    // An unchanged start id after the pause shows that gameplay was carried on and not started
    // afresh.
    const auto startId = host.Router().StartId();
    Suspend(host);
    EXPECT_EQ(host.State(), NetworkSessionState::Ready);
    EXPECT_EQ(host.Router().StartId(), startId);
    EXPECT_TRUE(host.Router().AuthoritySimulationAllowed());
}

TEST_F(RouterResume, ARoomHostRecoversLocallyAndAGuestShakesHandsAgain) {
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    room.Start();
    room.Join("guest1");
    room.StartGameplay();
    ASSERT_TRUE(room.StepUntil([&] { return guest.Router().ClientGameplayStarted(); }, 10.0));
    const auto guestHellos = [&] { return guest.Tap->SentPayloads<HelloMessage>(WireMessageKind::Hello).size(); };
    // Counted after gameplay has started, so the Hellos of the first handshake are already
    // included and only new ones can raise the number.
    const auto before = guestHellos();

    Suspend(guest);
    EXPECT_GT(guestHellos(), before);
    ASSERT_TRUE(room.StepUntil([&] { return guest.Router().ClientGameplayStarted(); }, 10.0));
    // Two in total: one from joining and one from the handshake after the pause.
    EXPECT_EQ(guest.Replica.SnapshotsApplied, 2);

    Suspend(host);
    // Checked before any further stepping, because the host recovers by itself within the wait
    // that follows.
    EXPECT_FALSE(host.Router().ClientGameplayStarted());
    EXPECT_NE(host.State(), NetworkSessionState::Ready);
    ASSERT_TRUE(room.StepUntil([&] { return host.Router().ClientGameplayStarted() && host.IsReady(); }, 10.0));
    EXPECT_TRUE(host.Router().AuthoritySimulationAllowed());
    // The guest ends up ready without the test joining it a second time.
    EXPECT_TRUE(guest.IsReady());
}

TEST_F(RouterResume, APauseBeforeGameplayRequestsNothing) {
    room.AddHost();
    auto& guest = room.AddGuest("guest1");
    room.Start();
    room.Join("guest1");
    ASSERT_TRUE(room.StepUntil([&] { return guest.IsReady(); }, 10.0));
    const auto hellos = guest.Tap->SentPayloads<HelloMessage>(WireMessageKind::Hello).size();
    Suspend(guest);
    // The extra stepping gives a delayed Hello time to show up before the counts are compared.
    room.StepFor(1.0);
    EXPECT_EQ(guest.Tap->SentPayloads<HelloMessage>(WireMessageKind::Hello).size(), hellos);
    EXPECT_TRUE(guest.IsReady());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime::Testing
