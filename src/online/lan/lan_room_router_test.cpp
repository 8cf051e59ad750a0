/*
 * Runs a host and two guests through the whole online stack over loopback sockets, from connecting
 * to a counter value that everyone shares. The fixture ties the LAN facades to the runtime bench:
 * both use the bench's clock, and StepUntil pumps the facades in each frame before it tests its
 * condition. Requests are merely queued when made, so each one is followed by stepping until its
 * effect is visible. The order is fixed: connect, enter a room, activate the game session, then
 * wait for Ready.
 */
#include <gtest/gtest.h>

#include "core/runtime/testing/room_counter_feature_for_tests.hpp"
#include "online/lan/testing/lan_room_bench_for_tests.hpp"
#include "online/runtime/testing/online_room_bench_for_tests.hpp"

namespace Quorvane::Pellowick::Runtime::Online {
namespace {

using Networking::Lan::LanRoomFacade;
using Networking::Multiplayer::NetworkSessionState;
using Networking::ZadEzi::ZadEziControlEnqueueError;
using Runtime::Testing::BenchRoom;

// Host and guests over real sockets on 127.0.0.1; the facades are pumped once a frame.
struct LanRouterRoom {
    Runtime::Testing::RuntimeTestBench Bench{Runtime::Testing::BenchNetwork::Loopback};
    Networking::Lan::Testing::LanRoomBench Network;
    // Non-owning: each facade belongs to the runtime handle it was given to. Stepping the room
    // after a handle has gone would pump a dangling pointer.
    std::vector<LanRoomFacade*> Facades;

    std::unique_ptr<LanRoomFacade> Facade(const std::string& playerId) {
        Networking::ZadEzi::ZadEziAccountInfo account("open-" + playerId, "", playerId, {}, "");
        auto options = Network.Network();
        // Replaces the network bench's own clock, so that LAN timeouts and the runtime advance
        // together. The lambda keeps a pointer to this struct, which must therefore stay in place
        // and outlive the facades; the test declares it first, so it is destroyed last.
        options.Clock = [this] { return Bench.Now(); };
        options.AwaitSessionHello = true;  // the guests speak the session
        auto facade = std::make_unique<LanRoomFacade>(account, playerId, "v1", Network.Port, options);
        Facades.push_back(facade.get());
        return facade;
    }

    bool StepUntil(const std::function<bool()>& condition, int frames = 600) {
        return Bench.StepUntil(
            [&] {
                for (auto* facade : Facades) {
                    facade->Pump();
                }
                return condition();
            },
            frames);
    }

    bool Connect(OnlineRuntimeHandle& handle) {
        ZadEziControlEnqueueError error;
        // A successful TryConnect means the request was accepted, not that it is done. The
        // connection counts once a player id is known and no operation is running; if the request
        // is refused, no frame is stepped.
        return handle.Session().TryConnect(error) && StepUntil([&] {
                   return !handle.Session().LocalPlayerId().empty() && !handle.Session().HasActiveOperation();
               });
    }
};

TEST(LanRoomRouter, HostAndTwoGuestsReachReadyAndAgreeOnTheState) {
    LanRouterRoom room;
    Runtime::Testing::AuthorityCounter counter;
    std::vector<std::unique_ptr<Runtime::Testing::ReplicaCounter>> replicas;
    auto replicaFor = [&] {
        // Held by pointer so that a replica keeps its address while the vector grows; the returned
        // callback captures that address and may run later.
        replicas.push_back(std::make_unique<Runtime::Testing::ReplicaCounter>());
        auto* replica = replicas.back().get();
        return [replica](Client::Replication::ClientReplicaRegistry& registry) {
            Runtime::Testing::ConfigureCounterReplica(registry, *replica);
        };
    };
    const auto& options = Testing::RoomPlatformOptions();
    auto host = OnlineRuntimeFactory::CreateHostLobby(
        options, BenchRoom::HostOptions(), room.Facade("host"),
        [&](Server::Entry::AuthorityServerEntry& server) {
            Runtime::Testing::ConfigureCounterAuthority(server, counter);
        },
        replicaFor(), {}, {}, nullptr, room.Bench.Clock());
    // The kernels of host and guests are all registered before StartAll, which starts them
    // together.
    room.Bench.AddKernel("host", host->Composition()->Kernel());
    std::vector<std::unique_ptr<OnlineRuntimeHandle>> guests;
    for (const char* name : {"first", "second"}) {
        guests.push_back(OnlineRuntimeFactory::CreateGuestLobby(options, BenchRoom::GuestOptions(name),
                                                                room.Facade(name), replicaFor(), {}, {}, nullptr,
                                                                room.Bench.Clock()));
        room.Bench.AddKernel(name, guests.back()->Composition()->Kernel());
    }
    room.Bench.StartAll();

    ASSERT_TRUE(room.Connect(*host));
    ZadEziControlEnqueueError error = ZadEziControlEnqueueError::None;
    ASSERT_TRUE(host->TryCreateGameRoom("store", "Store", error));
    ASSERT_TRUE(room.StepUntil([&] { return host->Rooms().IsInRoom(); }));
    host->ActivateGameSessionFromCurrentRoom();
    auto& hostComposition = *host->Composition();
    // The host's session must be Ready before a guest joins, because the guests compare their
    // session id with the host's.
    BenchRoom::StartHostGameplay(
        hostComposition, [&] { return hostComposition.Router()->SessionState() == NetworkSessionState::Ready; },
        [&](const std::function<bool()>& condition) { return room.StepUntil(condition, 300); });

    // The guests go one after the other, so the second enters a session that is already running
    // with the first in it.
    for (auto& guest : guests) {
        ASSERT_TRUE(room.Connect(*guest));
        ASSERT_TRUE(guest->Rooms().TryList("store", 0, error));
        ASSERT_TRUE(room.StepUntil([&] { return guest->Rooms().DirectoryPage().has_value(); }));
        ASSERT_EQ(guest->Rooms().DirectoryPage()->Rooms.size(), 1U);
        // The id listed in the directory is all a guest needs to join; no address is passed by
        // hand.
        ASSERT_TRUE(guest->TryJoinGameRoom(guest->Rooms().DirectoryPage()->Rooms.front().Id, error));
        ASSERT_TRUE(room.StepUntil([&] { return guest->Rooms().IsInRoom(); }));
        guest->ActivateGameSessionFromCurrentRoom();
        auto& router = *guest->Composition()->Router();
        ASSERT_TRUE(room.StepUntil([&] { return router.SessionState() == NetworkSessionState::Ready; }));
        EXPECT_EQ(router.SessionId(), hostComposition.Router()->SessionId());
    }

    // The intent comes from the second guest, so the 5 has to reach the authority and return to
    // three replicas: the host's own, the first guest's and the sender's.
    ASSERT_TRUE(guests[1]->Composition()->Client()->TrySubmitIntent(Development::MakeDevelopmentCounterIntent(5)));
    ASSERT_TRUE(room.StepUntil([&] {
        return counter.Value == 5 && std::ranges::all_of(replicas, [](const auto& r) { return r->Value == 5; });
    }));
    EXPECT_EQ(host->Rooms().Current()->Players().size(), 3U);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime::Online
