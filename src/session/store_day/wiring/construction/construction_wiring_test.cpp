// The store day asking construction through its wiring: a checkout's working state on host and device, the
// cashier's standing point, the equipment's electricity and the opened store.

#include <gtest/gtest.h>

#include "features/construction/server/testing/construction_authority_for_tests.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/testing/store_day_fixtures_for_tests.hpp"
#include "session/store_day/wiring/construction/construction_wiring.hpp"

namespace Quorvane::Pellowick::Construction::Session {
namespace {

namespace StoreDay = Pellowick::Session::StoreDay;
using Shared::GridPoseDto;

// Authority and replica are made to disagree about one checkout, so a callback wired to the wrong
// side fails one of the first two expectations. The remaining checks compare what the session
// returns with fixed positions, or with the queries' own answer.
TEST(ConstructionStoreDayWiringTest, TheStoreDayAsksConstructionAboutItsFacilities) {
    Server::Testing::ConstructionRoom room(Server::Testing::ConstructionRoomOptions{
        .Initial = std::vector<Shared::BuildableInstanceDto>{
            {"co.1", "buildable.checkout.basic", GridPoseDto("store.main", 0, 4, 1)}}});
    Client::ConstructionReplica replica;
    auto snapshot = room.Authority->CaptureSnapshot();
    // The preview goes into the captured copy only. The authority never hears of the move, while
    // the replica is told that a guest is moving co.1.
    snapshot.MovePreviews = {{"co.1", "guest", "lease.1"}};
    replica.ApplySnapshot(&snapshot);
    ConstructionFacilityQueries queries(room.Catalog.get(), &replica);
    // Binding the authority gives the queries a host's view beside the replica's. The wardrobe
    // test below leaves this out to stand for a guest.
    queries.BindAuthority(room.Authority.get());

    // Declared after the queries and therefore destroyed before them, which matters because the
    // wiring's callbacks keep a plain pointer to the queries.
    StoreDay::StoreDayRuntimeSession session(
        StoreDay::Testing::CustomerBalance(), StoreDay::Testing::Products(),
        std::make_shared<Pellowick::Session::Inventory::InventoryRuntimeSession>(StoreDay::Testing::PackagedWorld()),
        StoreDay::Testing::StoreBalance());
    StoreDay::ConstructionWiring::Configure(session, queries);

    EXPECT_TRUE(session.FacilityOperational("co.1"));
    EXPECT_FALSE(session.ReplicaFacilityOperational("co.1")) << "the device sees the checkout being moved";
    const auto cashier = session.FacilityStandingPose("co.1", 1);
    // Must be an ASSERT, since the lines below dereference the optional.
    ASSERT_TRUE(cashier.has_value());
    EXPECT_FLOAT_EQ(cashier->first.x, 0.5f);
    EXPECT_FLOAT_EQ(cashier->first.z, 2.0f);
    EXPECT_NEAR(cashier->second.x, -1.0f, 1e-6f);
    // An unknown facility has no pose, and the wiring passes that on as an empty optional instead
    // of a zero position.
    EXPECT_FALSE(session.FacilityStandingPose("co.none", 0).has_value());
    // Compared with the queries' own answer, so this checks the forwarding and not the amount.
    EXPECT_EQ(session.EquipmentElectricityCents(), queries.EquipmentElectricityCents());
    EXPECT_EQ(session.OpenedExpansionCount(), 0);
    // The opened store: the base room's floor, not the first expansion's beyond it.
    EXPECT_TRUE(session.Services().InsideOpenedStore(0.0f, 0.0f, 1.0f));
    // Only z differs from the point above: 1 is on the base room's floor, 6 is beyond it.
    EXPECT_FALSE(session.Services().InsideOpenedStore(0.0f, 0.0f, 6.0f));
}

// A guest's wardrobe knows no construction authority: its outfits that need expansions read the expansions the
// device's replica shows opened, following the replica.
TEST(ConstructionStoreDayWiringTest, TheWardrobeCountsTheExpansionsTheReplicaShowsOpened) {
    Server::Testing::ConstructionRoom room;
    Client::ConstructionReplica replica;
    auto snapshot = room.Authority->CaptureSnapshot();
    // An explicit progress with nothing opened; the lines that raise the counts below dereference
    // this optional.
    snapshot.Expansion = Shared::StoreExpansionProgress{};
    replica.ApplySnapshot(&snapshot);
    ConstructionFacilityQueries queries(room.Catalog.get(), &replica);

    StoreDay::StoreDayRuntimeSession session(
        StoreDay::Testing::CustomerBalance(), StoreDay::Testing::Products(),
        std::make_shared<Pellowick::Session::Inventory::InventoryRuntimeSession>(StoreDay::Testing::PackagedWorld()),
        StoreDay::Testing::StoreBalance());
    StoreDay::ConstructionWiring::Configure(session, queries);
    // Held by reference and called twice without a second Configure, so the later count can only
    // come from asking the replica again.
    const auto& opened = session.Services().OpenedExpansionCount;
    ASSERT_TRUE(opened) << "the wardrobe's receiver is given";
    EXPECT_EQ(opened(), 0);
    snapshot.Expansion->OpenedCount = 2;
    snapshot.Expansion->PurchasedCount = 2;
    replica.ApplySnapshot(&snapshot);
    EXPECT_EQ(opened(), 2) << "the expansions opened since";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Session
