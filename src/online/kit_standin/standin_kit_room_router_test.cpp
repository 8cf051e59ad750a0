// Two players' online runtimes over the ZadEzi room facade and the stand-in kit, the daemon a child process: the
// host's room is listed and joined, both routers reach Ready, chat goes through the host, and the guest's lost
// connection leaves the host's room.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/protocol/mapping/record_json.hpp"
#include "core/runtime/testing/bench_room_for_tests.hpp"
#include "features/player/shared/player_display_name.hpp"
#include "features/social/client/chat_replica.hpp"
#include "features/social/server/chat_authority.hpp"
#include "online/kit_standin/standin_kit_world_for_tests.hpp"
#include "online/runtime/testing/online_room_bench_for_tests.hpp"
#include "online/zadezi/compliance_service.hpp"
#include "online/zadezi/online_battle_facade.hpp"
#include "standin_service.hpp"

namespace Quorvane::Pellowick::Runtime::Online {
namespace {

using Networking::Multiplayer::NetworkSessionState;
using Networking::ZadEzi::ZadEziControlEnqueueError;
using Networking::ZadEzi::ZadEziTransportEvent;
using Networking::ZadEzi::ZadEziTransportEventKind;
using Runtime::Testing::BenchRoom;
namespace Chat = Features::Chat;

// One player: its stand-in kit, compliance service and chat replica.
struct Seat {
    // Members are initialised in their declared order, so Player has to stay declared before
    // Compliance, whose service is built from Player->Context.
    Seat(Networking::Kit::Testing::StandinWorld& world, const std::string& account, const std::string& token)
        : Player(world.Player(account, token)),
          Compliance(std::make_shared<Networking::ZadEzi::ZadEziComplianceService>(
              Player->Context, [] { return Networking::Kit::Testing::StandinWorld::Now(); })),
          Id(Pellowick::Online::Standin::StandinService::OpenIdOf(account)) {}
    // Runs before the members go, so the service is disposed while the player it was built over
    // still exists.
    ~Seat() { Compliance->Dispose(); }

    // Makes a new facade on each call, but over the seat's one context and one compliance service;
    // the service pumped in the frame loop is thus the one the runtime's log-in uses.
    std::unique_ptr<Networking::ZadEzi::IOnlineRoomFacade> Facade() {
        return std::make_unique<Networking::ZadEzi::ZadEziOnlineBattleFacade>(Player->Context, Compliance);
    }

    std::unique_ptr<Networking::Kit::Testing::StandinPlayer> Player;
    std::shared_ptr<Networking::ZadEzi::ZadEziComplianceService> Compliance;
    std::shared_ptr<Chat::Client::ChatReplica> Replica = Chat::Client::ChatReplica::Create();
    std::string Id;
};

// The session's events so far, as text, for a failure's message.
std::string Events(OnlineRuntimeHandle& handle) {
    std::string text;
    ZadEziTransportEvent event;
    // Reading takes the events out of the queue. The callers stream this into an assertion, which
    // evaluates it only on failure, so a passing run loses no events here.
    while (handle.Session().TryDequeueEvent(event)) {
        text += Networking::ZadEzi::ToString(event.Kind) + " " + event.Message +
                (event.Error ? " " + event.Error->ToString() : std::string()) + "; ";
    }
    return text;
}

// Empties the queue even after a match, so events of other kinds are dropped and the next call
// sees only what arrived since.
bool SawSessionEvent(OnlineRuntimeHandle& handle, ZadEziTransportEventKind kind) {
    bool seen = false;
    ZadEziTransportEvent event;
    while (handle.Session().TryDequeueEvent(event)) seen = seen || event.Kind == kind;
    return seen;
}

TEST(StandinKitRoomRouter, HostAndGuestMeetThroughTheStandinReachReadyAndChat) {
    // Declared first and so destroyed last: the seats and runtimes below all reach into this
    // world.
    Networking::Kit::Testing::StandinWorld world("standin-kit-router");
    Runtime::Testing::RuntimeTestBench bench{Runtime::Testing::BenchNetwork::Loopback};
    Seat host(world, "alice", "t-a");
    Seat guest(world, "bob", "t-b");
    Chat::Server::ChatAuthority chat{
        [](std::string_view) { return std::string("Alice"); },
        [](std::string_view name) { return Features::Player::Shared::PlayerDisplayName::Normalize(name); }};
    // Kit answers come from other threads in real time: each frame pumps the compliance codes and waits a little.
    auto stepUntil = [&](const std::function<bool()>& condition, int frames = 1200) {
        // The pumps and the dispatcher run before the condition, so it judges the state they have
        // just brought up to date. With a sleep of 1 ms per check, 1200 checks leave the other
        // threads at least 1.2 seconds of real time.
        return bench.StepUntil(
            [&] {
                host.Compliance->Pump();
                guest.Compliance->Pump();
                world.Dispatcher.RunPending();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return condition();
            },
            frames);
    };
    // Log-in (the kit's account, then the play-time check) before the battle service.
    auto connect = [&](OnlineRuntimeHandle& handle) {
        ZadEziControlEnqueueError error;
        // The Try calls only start an operation, so each is followed by a wait until none is
        // active; && stops the chain at the first step that fails or times out.
        return handle.Session().TryLogin(error) && stepUntil([&] { return !handle.Session().HasActiveOperation(); }) &&
               handle.Session().TryConnect(error) && stepUntil([&] {
                   // Both parts are needed: the id shows that the connection gave the player an
                   // identity, the other that the operation has finished.
                   return !handle.Session().LocalPlayerId().empty() && !handle.Session().HasActiveOperation();
               });
    };

    const auto& options = Testing::RoomPlatformOptions();
    // The launch names host.Id, worked out from the account name before any log-in; the check
    // after connecting proves that the session really received this same id.
    auto hostLaunch = std::make_shared<RuntimeLaunchOptions>(
        RuntimeLaunchOptions::CreateHost(host.Id, BenchRoom::HostInstanceId, BenchRoom::BuildVersion,
                                         BenchRoom::CatalogVersion, BenchRoom::CatalogHash));
    auto hostRuntime = OnlineRuntimeFactory::CreateHostLobby(
        options, hostLaunch, host.Facade(),
        [&](Server::Entry::AuthorityServerEntry& server) { chat.Register(&server); },
        [&](Client::Replication::ClientReplicaRegistry& registry) { host.Replica->Register(&registry); }, {}, {},
        nullptr, bench.Clock());
    bench.AddKernel("host", hostRuntime->Composition()->Kernel());
    auto guestRuntime = OnlineRuntimeFactory::CreateGuestLobby(
        options, BenchRoom::GuestOptions("guest"), guest.Facade(),
        [&](Client::Replication::ClientReplicaRegistry& registry) { guest.Replica->Register(&registry); }, {}, {},
        nullptr, bench.Clock());
    bench.AddKernel("guest", guestRuntime->Composition()->Kernel());
    // Started only once both kernels are on the bench, so host and guest step together from the
    // first frame.
    bench.StartAll();

    ASSERT_TRUE(connect(*hostRuntime)) << Events(*hostRuntime);
    EXPECT_EQ(hostRuntime->Session().LocalPlayerId(), host.Id);
    // Set before the room is created, since the guest below finds the room through the list and is
    // never handed its id.
    hostRuntime->PublicRoom = true;
    ZadEziControlEnqueueError error = ZadEziControlEnqueueError::None;
    ASSERT_TRUE(hostRuntime->TryCreateGameRoom("store", "Store", error));
    ASSERT_TRUE(stepUntil([&] { return hostRuntime->Rooms().IsInRoom(); }));
    // Works from the current room, hence the wait for IsInRoom just before; the guest follows the
    // same order.
    hostRuntime->ActivateGameSessionFromCurrentRoom();
    auto& hostComposition = *hostRuntime->Composition();
    // The host is also a peer of its own server, so its router being Ready is not enough: the
    // server must have marked that peer ready as well.
    ASSERT_TRUE(stepUntil([&] {
        return hostComposition.Router()->SessionState() == NetworkSessionState::Ready &&
               hostComposition.Server()->Peers().IsReady(host.Id, BenchRoom::HostInstanceId);
    }));
    std::string reason;
    // Play starts before the guest has even logged in, so the guest joins a room whose game is
    // already running.
    ASSERT_TRUE(hostComposition.Router()->TryStartGameplay(BenchRoom::Scene, reason)) << reason;

    ASSERT_TRUE(connect(*guestRuntime)) << Events(*guestRuntime);
    // Asks for the same "store" type the host created its room with. The page arrives later, hence
    // the wait for it to hold a value.
    ASSERT_TRUE(guestRuntime->Rooms().TryList("store", 0, error));
    ASSERT_TRUE(stepUntil([&] { return guestRuntime->Rooms().DirectoryPage().has_value(); }));
    // Exactly one room must be listed, which makes front() below certainly the host's.
    ASSERT_EQ(guestRuntime->Rooms().DirectoryPage()->Rooms.size(), 1U);
    ASSERT_TRUE(guestRuntime->TryJoinGameRoom(guestRuntime->Rooms().DirectoryPage()->Rooms.front().Id, error));
    ASSERT_TRUE(stepUntil([&] { return guestRuntime->Rooms().IsInRoom(); }));
    guestRuntime->ActivateGameSessionFromCurrentRoom();
    auto& guestRouter = *guestRuntime->Composition()->Router();
    ASSERT_TRUE(stepUntil([&] { return guestRouter.SessionState() == NetworkSessionState::Ready; }));
    // Two routers could each be Ready in sessions of their own; the authority id and the shared
    // session id show that they are in the same one.
    EXPECT_EQ(guestRuntime->Composition()->Options()->AuthorityPlayerId, host.Id);
    EXPECT_EQ(guestRouter.SessionId(), hostComposition.Router()->SessionId());

    // A chat line from the guest goes through the host's authority to both replicas.
    const auto request =
        Networking::Protocol::Mapping::RecordJson::Write(Chat::Shared::ChatRequest{std::string(31, 'a') + "1", "你好"});
    ASSERT_TRUE(guestRuntime->Composition()->Client()->TrySubmitIntent(Client::Entry::ClientIntent{640, 1, request}));
    ASSERT_TRUE(stepUntil([&] { return host.Replica->Capture().size() == 1 && guest.Replica->Capture().size() == 1; }));
    // The text is not ASCII, so this also checks that its UTF-8 bytes survive the trip from guest
    // to host.
    EXPECT_EQ(host.Replica->Capture().front().Text, "你好");

    // The guest's connection goes as a killed process's would: the host's room hears it left.
    (void)SawSessionEvent(*hostRuntime, ZadEziTransportEventKind::PlayerLeft);
    // The guest's runtime is not asked to leave first; only its connection drops. The host's queue
    // was emptied just before, so an older PlayerLeft cannot satisfy the wait below.
    guest.Player->Kit.Close();
    bool left = false;
    ASSERT_TRUE(stepUntil([&] {
        // The call stands before || so that the queue is read on each check, and `left` keeps a
        // hit, because an event once read is not seen again.
        left = SawSessionEvent(*hostRuntime, ZadEziTransportEventKind::PlayerLeft) || left;
        return left;
    }));
    // Polled separately from the event, as the player list need not change in the same frame; the
    // one player remaining is the host.
    EXPECT_TRUE(stepUntil([&] { return hostRuntime->Rooms().Current()->Players().size() == 1U; }));
    // Called while the runtimes that own the kernels are still alive.
    bench.ShutdownAll();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime::Online
