// The scripted players of a store room on one in-process bench over the real router: the host player gives the
// selling right again to a guest back under a new join and to a join it saw Ready whose sync restarts before the
// host plays, and an opener whose session began anew opens the day that its last session never opened.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/runtime/loopback/development_wire_network.hpp"
#include "core/server/replication/authority_peer_registry.hpp"
#include "session/store_bots/store_bot_driver.hpp"
#include "session/store_room/store_room_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreBots::Testing {
namespace {

using Features::StoreDay::Shared::StoreDayPhase;
using StoreRoom::StoreRoomDevice;
using StoreRoom::StoreRoomSettings;
using namespace StoreRoom::Testing;

// A host and one guest, each with its driver; the guest plays the bots given.
struct DriverRoom {
    DriverRoom(bool grantGuests, std::set<std::string> guestBots, std::int32_t level = 0) {
        StoreRoomSettings settings;
        settings.BossCalls = false;
        settings.NewStore.Level = level;
        settings.SaveDirectory = scratch.Path();
        settings.SaveProtection = TestSaveProtection();
        Host = std::make_unique<StoreRoomDevice>(Packaged(), settings);
        StoreBotDriverOptions hostOptions;
        hostOptions.GrantGuests = grantGuests;
        HostDriver = std::make_shared<StoreBotDriver>(hostOptions, nullptr, *Host, nullptr);
        HostComposition = Host->Compose(BenchRoom::Endpoint(Bench, BenchRoom::HostId), Bench.Clock(), {HostDriver});
        HostDriver->Bind(*HostComposition);
        Bench.AddKernel(BenchRoom::HostId, HostComposition->Kernel());

        StoreRoomSettings guest;
        guest.Host = false;
        guest.PlayerId = Guest;
        GuestDevice = std::make_unique<StoreRoomDevice>(Packaged(), guest);
        StoreBotDriverOptions guestOptions;
        guestOptions.PlayerId = Guest;
        guestOptions.Bots = std::move(guestBots);
        GuestDriver = std::make_shared<StoreBotDriver>(guestOptions, nullptr, *GuestDevice, nullptr);
        GuestEndpoint = Bench.DevelopmentNetwork()->CreateEndpoint(
            Guest, std::string("network.development.") + Guest,
            Networking::Loopback::DevelopmentNetworkConditions::Direct());
        GuestComposition = GuestDevice->Compose(GuestEndpoint, Bench.Clock(), {GuestDriver});
        GuestDriver->Bind(*GuestComposition);
        Bench.AddKernel(Guest, GuestComposition->Kernel());
        Bench.StartAll();
        BenchRoom::BeginHandshake(*GuestComposition);
    }

    bool StepUntil(const std::function<bool()>& condition, double seconds = 20.0) {
        return Bench.StepUntil(condition, static_cast<std::int32_t>(seconds / FrameSeconds) + 1);
    }
    // The guest's current join on the host ("" while it has none), and whether it is Ready there.
    std::string Join() const {
        const Server::Replication::AuthorityPeer* peer = nullptr;
        return HostComposition->Server()->Peers().TryGet(Guest, peer) && peer != nullptr ? peer->HandshakeId : "";
    }
    bool GuestReady() const {
        const Server::Replication::AuthorityPeer* peer = nullptr;
        return HostComposition->Server()->Peers().TryGet(Guest, peer) && peer != nullptr &&
               HostComposition->Server()->Peers().IsReady(Guest, peer->ClientInstanceId) &&
               GuestComposition->Router()->ClientGameplayStarted();
    }
    bool CanManage() const { return Host->Store()->Social().CanManage(Guest); }
    StoreDayPhase Phase() const { return Host->Store()->Replica()->Capture().Phase; }
    // The host's player gives the guest the selling right by hand.
    void Grant() {
        const auto payload = Networking::Protocol::Mapping::RecordJson::Write(
            Features::RoomPlayers::Shared::RoomPlayerRequest{Guest, true, false});
        ASSERT_TRUE(HostComposition->Client()->TrySubmitIntent(
            Client::Entry::ClientIntent{Features::RoomPlayers::Shared::RoomPlayerRules::Command, 1, payload}));
        ASSERT_TRUE(StepUntil([&] { return CanManage(); }));
    }
    // A new handshake of the guest's device (as after a lost session), Ready again under a new join.
    void Rejoin() {
        const auto before = Join();
        GuestComposition->Router()->BeginGuestHandshake(BenchRoom::HostId, "", 0);
        ASSERT_TRUE(StepUntil([&] { return Join() != before && GuestReady(); }));
    }

    Persistence::Testing::ScratchDirectory scratch;
    std::unique_ptr<StoreRoomDevice> Host;
    std::unique_ptr<StoreRoomDevice> GuestDevice;
    std::shared_ptr<StoreBotDriver> HostDriver;
    std::shared_ptr<StoreBotDriver> GuestDriver;
    std::shared_ptr<Runtime::RuntimeComposition> HostComposition;
    std::shared_ptr<Runtime::RuntimeComposition> GuestComposition;
    std::shared_ptr<Networking::Loopback::DevelopmentWireEndpoint> GuestEndpoint;
    Runtime::Testing::RuntimeTestBench Bench{Runtime::Testing::BenchNetwork::Development, FrameSeconds};
};

TEST(StoreBotDriverRights, TheHostGrantsAGuestAgainOnEachNewJoin) {
    DriverRoom room(true, {});
    ASSERT_TRUE(room.StepUntil([&] { return room.GuestReady() && room.CanManage(); }))
        << "the host's player grants a Ready guest the right";
    for (int rejoin = 1; rejoin <= 2; ++rejoin) {
        room.Rejoin();
        // The room withdraws the right of the departed join (identities here are not verified); the host's player
        // gives it to the new one.
        EXPECT_TRUE(room.StepUntil([&] { return room.CanManage(); }, 10.0)) << "rejoin " << rejoin;
        room.Bench.StepFor(1.0);
        EXPECT_TRUE(room.CanManage()) << "rejoin " << rejoin << ": no withdrawal came after the new grant";
    }
}

TEST(StoreBotDriverRights, AGuestSeenReadyIsGrantedWhileItsJoinResynchronises) {
    DriverRoom room(true, {});
    const auto ready = [&] {
        const Server::Replication::AuthorityPeer* peer = nullptr;
        return room.HostComposition->Server()->Peers().TryGet(Guest, peer) && peer != nullptr &&
               peer->State == Server::Replication::AuthorityPeerSyncState::Ready;
    };
    ASSERT_TRUE(room.StepUntil(ready));
    ASSERT_FALSE(room.CanManage());
    // Seen Ready by the host's player, then taking a new snapshot in the same join before the host plays.
    const auto join = room.Join();
    room.HostComposition->Server()->Peers().Transition(Guest, Server::Replication::AuthorityPeerSyncState::Ready,
                                                       Server::Replication::AuthorityPeerSyncState::CatchingUp);
    EXPECT_TRUE(room.StepUntil([&] { return room.CanManage(); }, 10.0))
        << "the host's player grants the join it saw Ready";
    EXPECT_EQ(room.Join(), join);
}

TEST(StoreBotDriverOpener, AnOpeningLostWithItsSessionIsSentAgain) {
    // The host's player gives the right by hand here, so the opener's first tries are refused.
    DriverRoom room(false, {"opener"});
    ASSERT_TRUE(room.StepUntil([&] { return room.GuestReady(); }));
    room.Bench.StepFor(1.0);
    ASSERT_EQ(room.Phase(), StoreDayPhase::Preparation);
    // The guest's link goes down; the right comes meanwhile, and the opener's next try never reaches the host.
    room.GuestEndpoint->SetConnected(false);
    room.Grant();
    room.Bench.StepFor(3.0);
    ASSERT_EQ(room.Phase(), StoreDayPhase::Preparation);
    // A new session: what the old one had on its way is gone, and the store is still in its preparation.
    room.GuestEndpoint->SetConnected(true);
    room.Rejoin();
    room.Grant();
    EXPECT_TRUE(room.StepUntil([&] { return room.Phase() == StoreDayPhase::Open; }, 15.0))
        << "the opener opens the day its lost session never opened";
}

TEST(StoreBotDriverGrower, TheGrowerBuysTheExpansionBuildsACounterAndARackAndLeavesItsLeaseToRunOut) {
    // A new store at the first level that allows an expansion: the guest with the right grows it before opening.
    DriverRoom room(true, {"grower"}, 2);
    const auto* authority = room.Host->Construction().Authority();
    const auto standing = [&](std::string_view definitionId) {
        std::int32_t count = 0;
        for (const auto& building : authority->Buildings()) {
            count += building.DefinitionId == definitionId ? 1 : 0;
        }
        return count;
    };
    ASSERT_TRUE(room.StepUntil([&] { return authority->LeaseCount() == 1; }, 90.0));
    EXPECT_EQ(authority->Expansion()->OpenedCount, 1);
    EXPECT_EQ(standing("buildable.checkout.basic"), 1);
    EXPECT_EQ(standing("buildable.storage.box_rack"), 1);
    // The grower never renews: the host ends the lease after its 30 s.
    const double taken = room.Bench.Now();
    ASSERT_TRUE(room.StepUntil([&] { return authority->LeaseCount() == 0; }, 40.0));
    EXPECT_GE(room.Bench.Now() - taken, 29.5);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreBots::Testing
