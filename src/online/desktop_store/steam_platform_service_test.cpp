/*
 * Exercises the platform service over a fake store network, so that several users can meet in one
 * process. The fixture tests cover a single user: the lease rule, behaviour before Start, and
 * disposal in the middle of a room. The last test joins two applications through the full online
 * runtime and follows one command from the guest to the authority and back to both replicas.
 * Nothing moves by itself: requests advance only when a test pumps the services.
 */
#include "online/desktop_store/steam_platform_service.hpp"

#include <gtest/gtest.h>

#include "core/foundation/error_message_for_tests.hpp"
#include "core/runtime/testing/room_counter_feature_for_tests.hpp"
#include "online/desktop_store/testing/steam_session_bench_for_tests.hpp"
#include "online/runtime/testing/online_room_bench_for_tests.hpp"

namespace Quorvane::Pellowick::Networking::Steam {
namespace {

using Foundation::Testing::MessageOf;
using Testing::FakeSteamNetwork;
using Testing::FakeSteamUser;

constexpr std::uint64_t HostId = 8001;
constexpr std::uint64_t GuestId = 8002;

Platform::OnlineRuntimeProfile BenchProfile() {
    return Platform::OnlineRuntimeProfile(Transport::TransportLimits(), 10.0, 0.0, 0.2);
}

// One desktop-store user's application platform over the shared fake network.
struct StoreApplication {
    // Shared with the session, so a test can read what reached the store, such as start counts and
    // lobbies left, even after the service is disposed.
    std::shared_ptr<FakeSteamUser> User;
    std::unique_ptr<SteamOnlinePlatformService> Service;
    int CompatibilitySteps = 0;

    StoreApplication(FakeSteamNetwork& network, std::uint64_t id,
                     std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock)
        : User(network.AddUser(id)) {
        const auto configuration = SteamPlatformConfiguration(Testing::BenchAppId);
        // The session takes its product key from the same configuration the service receives, so
        // the two agree.
        auto session = std::make_unique<SteamOnlineSession>(SteamSessionOptions::ForProduct(configuration.ProductKey()),
                                                            User, std::move(clock), SteamOnlineSession::CommandLine{});
        Service = std::make_unique<SteamOnlinePlatformService>(
            configuration, BenchProfile(),
            [this](SteamOnlineSession& s) {
                // The callback holds this object's address, so a StoreApplication has to stay
                // where it was built; a moved or copied one would leave the service counting into
                // the old object.
                ++CompatibilitySteps;
                s.ConfigureCompatibility("", "", "");
            },
            std::move(session));
    }
};

struct SteamPlatform : ::testing::Test {
    // The order of these members matters: App's initializer uses Network and Clock, so both must
    // be built before it, and they are destroyed after it.
    FakeSteamNetwork Network;
    std::shared_ptr<Foundation::Scheduling::FakeMonotonicClock> Clock =
        std::make_shared<Foundation::Scheduling::FakeMonotonicClock>();
    StoreApplication App{Network, HostId, Clock};
};

TEST_F(SteamPlatform, HandsOutOneFacadeAtATime) {
    EXPECT_EQ(MessageOf([&] { App.Service->CreateRoomFacade(); }),
              "Start the application platform before creating a room.");
    App.Service->Start();
    // The repeated call must return without reaching the session, which the start count of 1
    // confirms.
    App.Service->Start();
    EXPECT_EQ(App.User->StartCount(), 1);
    auto first = App.Service->CreateRoomFacade();
    EXPECT_EQ(MessageOf([&] { App.Service->CreateRoomFacade(); }), "Release the current room before creating another.");
    // Releasing the lease frees the slot, so the next call succeeds although the first facade
    // object is still alive.
    first->Dispose();
    auto second = App.Service->CreateRoomFacade();
    EXPECT_NE(second, nullptr);
    // Four calls were made but only two got this far. The one before Start and the one during the
    // first lease are refused before the compatibility step runs.
    EXPECT_EQ(App.CompatibilitySteps, 2);
    // The facade handed out has to expose response timing as well, for callers that look for it by
    // a cast.
    EXPECT_NE(dynamic_cast<Transport::IWireResponseTiming*>(second.get()), nullptr);
}

TEST_F(SteamPlatform, InvitationsWaitForStartAndBuildsWithoutThePlatformRefuseToStart) {
    std::string roomId;
    // Asking too early is an ordinary "no invitation", not an error.
    EXPECT_FALSE(App.Service->TryTakeInvitation(roomId));
    // No session is passed, so the service builds its own from the product key, and that one has
    // no platform interface. Construction succeeds and only Start raises.
    SteamOnlinePlatformService unsupported(SteamPlatformConfiguration(Testing::BenchAppId), BenchProfile(),
                                           [](SteamOnlineSession&) {});
    EXPECT_EQ(MessageOf([&] { unsupported.Start(); }), "Steam is enabled only for Windows builds.");
    // Runtime options still work after the failed Start, since they need only a service that is
    // not disposed.
    EXPECT_EQ(unsupported.CreateRuntimeOptions(false, false).Platform(), ZadEzi::OnlinePlatform::Steam);
}

TEST_F(SteamPlatform, DisposingWhileInARoomLeavesTheLobbyAndEndsTheSession) {
    App.Service->Start();
    auto facade = App.Service->CreateRoomFacade();
    auto created = facade->CreateRoomAsync(ZadEzi::ZadEziCreateRoomRequest("store", "Store", 4, "{}", 0, "{}"));
    // The request stays open until the platform is pumped; over the fake network one pump is
    // enough to answer it.
    App.Service->Pump();
    // An assertion rather than an expectation, because the next line reads the result and needs a
    // finished request.
    ASSERT_TRUE(created.IsCompletedSuccessfully());
    // The room id is the lobby id in decimal, so it can be compared with the ids the fake user
    // recorded.
    const auto lobby = std::stoull(created.Result().RoomId());
    // The facade is still held here, so the service itself has to release the lease before it
    // shuts the session down.
    App.Service->Dispose();
    // Comparing the whole list shows that this lobby was left exactly once and no other was.
    EXPECT_EQ(App.User->LeftLobbies(), std::vector<std::uint64_t>{lobby});
    EXPECT_TRUE(App.User->IsShutDown());
    EXPECT_EQ(App.User->OpenHandleCount(), 0U);
    // The test still owns the facade object; disposing the service has made it refuse further use.
    EXPECT_THROW(facade->LoginAsync(), Foundation::ObjectDisposedError);
}

TEST(SteamPlatformRoom, HostAndGuestReachReadyAndAGuestCommandCommits) {
    using Networking::Multiplayer::NetworkSessionState;
    using Runtime::Online::OnlineRuntimeFactory;
    using Runtime::Testing::BenchRoom;
    using ZadEzi::ZadEziControlEnqueueError;

    // Both applications and both runtimes take their time from this bench's clock, so their
    // time-outs advance together.
    Runtime::Testing::RuntimeTestBench bench;
    FakeSteamNetwork network;
    StoreApplication hostApp(network, HostId, bench.Clock());
    StoreApplication guestApp(network, GuestId, bench.Clock());
    hostApp.Service->Start();
    guestApp.Service->Start();
    // Pumps both stores on each check before testing the condition, since an answer for one side
    // can depend on work done by the other. It gives up after 600 frames unless told otherwise.
    const auto stepUntil = [&](const std::function<bool()>& condition, int frames = 600) {
        return bench.StepUntil(
            [&] {
                hostApp.Service->Pump();
                guestApp.Service->Pump();
                return condition();
            },
            frames);
    };
    const auto connect = [&](Runtime::Online::OnlineRuntimeHandle& handle) {
        ZadEziControlEnqueueError error;
        // TryConnect only starts the work. The connection counts as made once a local player id is
        // known and no operation is still running.
        return handle.Session().TryConnect(error) && stepUntil([&] {
                   return !handle.Session().LocalPlayerId().empty() && !handle.Session().HasActiveOperation();
               });
    };

    // Declared before the runtimes because their callbacks hold references to these counters,
    // which must therefore outlive host and guest.
    Runtime::Testing::AuthorityCounter counter;
    Runtime::Testing::ReplicaCounter hostReplica;
    Runtime::Testing::ReplicaCounter guestReplica;
    const auto replicaOf = [](Runtime::Testing::ReplicaCounter& replica) {
        // Captures the caller's counter and not the parameter itself, so the returned callback
        // stays valid after replicaOf has returned.
        return [&replica](Client::Replication::ClientReplicaRegistry& registry) {
            Runtime::Testing::ConfigureCounterReplica(registry, replica);
        };
    };
    const auto hostOptions = hostApp.Service->CreateRuntimeOptions(false, false);
    // The host plays under its store user id.
    const auto hostPlayer = std::to_string(HostId);
    auto hostLaunch = std::make_shared<Runtime::RuntimeLaunchOptions>(
        Runtime::RuntimeLaunchOptions::CreateHost(hostPlayer, BenchRoom::HostInstanceId, BenchRoom::BuildVersion,
                                                  BenchRoom::CatalogVersion, BenchRoom::CatalogHash));
    auto host = OnlineRuntimeFactory::CreateHostLobby(
        &hostOptions, hostLaunch, hostApp.Service->CreateRoomFacade(),
        [&](Server::Entry::AuthorityServerEntry& server) {
            Runtime::Testing::ConfigureCounterAuthority(server, counter);
        },
        replicaOf(hostReplica), {}, {}, nullptr, bench.Clock());
    bench.AddKernel("host", host->Composition()->Kernel());
    const auto guestOptions = guestApp.Service->CreateRuntimeOptions(false, false);
    auto guest = OnlineRuntimeFactory::CreateGuestLobby(&guestOptions, BenchRoom::GuestOptions("guest"),
                                                        guestApp.Service->CreateRoomFacade(), replicaOf(guestReplica),
                                                        {}, {}, nullptr, bench.Clock());
    bench.AddKernel("guest", guest->Composition()->Kernel());
    bench.StartAll();

    ASSERT_TRUE(connect(*host));
    // Set before the room is created, as the guest later finds the room through the directory
    // instead of being handed its id.
    host->PublicRoom = true;
    ZadEziControlEnqueueError error = ZadEziControlEnqueueError::None;
    ASSERT_TRUE(host->TryCreateGameRoom("store", "Store", error));
    ASSERT_TRUE(stepUntil([&] { return host->Rooms().IsInRoom(); }));
    host->ActivateGameSessionFromCurrentRoom();
    auto& hostComposition = *host->Composition();
    // Waits for two things: the host's router being ready, and the server counting the host's own
    // player as a ready peer.
    ASSERT_TRUE(stepUntil(
        [&] {
            return hostComposition.Router()->SessionState() == NetworkSessionState::Ready &&
                   hostComposition.Server()->Peers().IsReady(hostPlayer, BenchRoom::HostInstanceId);
        },
        300));
    std::string reason;
    // Gameplay starts before the guest even connects, so the guest joins a session already under
    // way.
    ASSERT_TRUE(hostComposition.Router()->TryStartGameplay(BenchRoom::Scene, reason)) << reason;

    ASSERT_TRUE(connect(*guest));
    ASSERT_TRUE(guest->Rooms().TryList("store", 0, error));
    ASSERT_TRUE(stepUntil([&] { return guest->Rooms().DirectoryPage().has_value(); }));
    // Exactly one room must be listed before front() is used; on an empty page that call would be
    // undefined.
    ASSERT_EQ(guest->Rooms().DirectoryPage()->Rooms.size(), 1U);
    ASSERT_TRUE(guest->TryJoinGameRoom(guest->Rooms().DirectoryPage()->Rooms.front().Id, error));
    ASSERT_TRUE(stepUntil([&] { return guest->Rooms().IsInRoom(); }));
    guest->ActivateGameSessionFromCurrentRoom();
    auto& guestRouter = *guest->Composition()->Router();
    ASSERT_TRUE(stepUntil([&] { return guestRouter.SessionState() == NetworkSessionState::Ready; }));
    // Being ready on both sides is not enough; equal ids show that the guest is in the host's
    // session.
    EXPECT_EQ(guestRouter.SessionId(), hostComposition.Router()->SessionId());

    ASSERT_TRUE(guest->Composition()->Client()->TrySubmitIntent(Runtime::Development::MakeDevelopmentCounterIntent(5)));
    // The authority's counter shows that the command was committed, and the two replicas show that
    // the result reached host and guest alike.
    ASSERT_TRUE(stepUntil([&] { return counter.Value == 5 && hostReplica.Value == 5 && guestReplica.Value == 5; }));
    EXPECT_EQ(host->Rooms().Current()->Players().size(), 2U);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Steam
