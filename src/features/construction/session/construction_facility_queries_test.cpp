// The store day's questions to construction over a real authority: a worker's standing point at a turned checkout,
// the opened store's cells, the equipment's electricity, whether a facility works on a device (never under a move
// lease), the purchase block reasons and the rescue costs of a product.

#include "features/construction/session/construction_facility_queries.hpp"

#include <gtest/gtest.h>

#include "features/construction/server/testing/construction_authority_for_tests.hpp"

namespace Quorvane::Pellowick::Construction::Session {
namespace {

using Shared::GridPoseDto;

constexpr const char* Checkout = "buildable.checkout.basic";

// One real authority and one replica filled from it a single time. The replica does not follow the
// room afterwards, so a test that needs another device state applies a changed snapshot itself.
class ConstructionFacilityQueriesTest : public ::testing::Test {
protected:
    // The checkout stands at cell (0, 4), which is (0, 2) in metres, with one quarter turn, so a
    // missing rotation shows up in the expected points.
    ConstructionFacilityQueriesTest()
        : room(Server::Testing::ConstructionRoomOptions{
              .Initial = std::vector<Shared::BuildableInstanceDto>{{"co.1", Checkout, GridPoseDto("store.main", 0, 4, 1)}}}) {
        queries.BindAuthority(room.Authority.get());
        auto snapshot = room.Authority->CaptureSnapshot();
        replica.ApplySnapshot(&snapshot);
    }

    // The order matters: queries takes the catalog from room and the address of replica, and
    // members are built from top to bottom.
    Server::Testing::ConstructionRoom room;
    Client::ConstructionReplica replica;
    ConstructionFacilityQueries queries{room.Catalog.get(), &replica};
};

// From the building's point (0, 2) the expected stand is half a metre along +X, which is a local
// offset along +Z turned once. The facing of -X is three turns in all, one from the building and
// two from the service area.
TEST_F(ConstructionFacilityQueriesTest, TheCashierStandsAtTheTurnedServicePoint) {
    const auto cashier = queries.StandingPose("co.1", 1);
    ASSERT_TRUE(cashier.has_value());
    EXPECT_FLOAT_EQ(cashier->X, 0.5f);
    EXPECT_FLOAT_EQ(cashier->Z, 2.0f);
    EXPECT_NEAR(cashier->FacingX, -1.0f, 1e-6f);
    EXPECT_NEAR(cashier->FacingZ, 0.0f, 1e-6f);
    // The checkout has two service areas, so index 2 is the first one past the end.
    EXPECT_FALSE(queries.StandingPose("co.1", 2).has_value());
    EXPECT_FALSE(queries.StandingPose("co.1", -1).has_value());
    EXPECT_FALSE(queries.StandingPose("co.none", 0).has_value());
}

TEST_F(ConstructionFacilityQueriesTest, HostAnswersAndTheirFallbacksWithoutAnAuthority) {
    EXPECT_TRUE(queries.OpenedStoreContains(0.0f, 0.0f));
    EXPECT_FALSE(queries.OpenedStoreContains(400.0f, 0.0f));
    // Infinity has no cell and must be refused before any rounding.
    EXPECT_FALSE(queries.OpenedStoreContains(std::numeric_limits<float>::infinity(), 0.0f));
    std::int64_t electricity = 0;
    for (const auto& instance : room.Authority->CaptureSnapshot().Instances) {
        std::shared_ptr<Shared::BuildableDefinition> definition;
        ASSERT_TRUE(room.Catalog->TryGet(instance.DefinitionId, definition));
        electricity += definition->Data().DailyElectricityCents;
    }
    // Makes sure the equality that follows is not met by two zeros.
    EXPECT_GT(electricity, 0);
    EXPECT_EQ(queries.EquipmentElectricityCents(), electricity);
    EXPECT_EQ(queries.OpenedExpansionCount(), 0);
    EXPECT_TRUE(queries.AuthorityOperational("co.1"));

    // Shares the catalog and replica but is given no authority, so these answers are the
    // fallbacks: closed for a point, working for a facility, and empty, zero or -1 for the rest.
    ConstructionFacilityQueries guest(room.Catalog.get(), &replica);
    EXPECT_FALSE(guest.OpenedStoreContains(0.0f, 0.0f));
    EXPECT_TRUE(guest.AuthorityOperational("co.1"));
    EXPECT_EQ(guest.EquipmentElectricityCents(), 0);
    EXPECT_TRUE(guest.BeggingStallSites().empty());
    EXPECT_EQ(guest.Rescue(nullptr).MissingCents, -1);
}

TEST_F(ConstructionFacilityQueriesTest, AFacilityUnderAMoveLeaseStopsWorkingOnTheDevice) {
    EXPECT_TRUE(queries.ReplicaOperational("co.1"));
    auto snapshot = room.Authority->CaptureSnapshot();
    snapshot.Revision += 1;
    snapshot.MovePreviews = {{"co.1", "guest", "lease.1"}};
    replica.ApplySnapshot(&snapshot);
    // The lease alone decides this answer; the building itself is still in the snapshot.
    EXPECT_FALSE(queries.ReplicaOperational("co.1"));
    snapshot.Revision += 1;
    snapshot.MovePreviews.clear();
    replica.ApplySnapshot(&snapshot);
    // With the lease gone the facility works again at the same place, so the refusal was not
    // remembered.
    EXPECT_TRUE(queries.ReplicaOperational("co.1"));
}

TEST_F(ConstructionFacilityQueriesTest, PurchaseBlockReasons) {
    std::shared_ptr<Shared::BuildableDefinition> checkout;
    ASSERT_TRUE(room.Catalog->TryGet(Checkout, checkout));
    const std::int64_t price = checkout->PurchasePriceCents();
    EXPECT_EQ(ConstructionFacilityQueries::PurchaseBlockReason(false, price, *checkout), "连接中，请稍后重试");
    // One cent short is refused and the exact price passes, which pins the comparison as strictly
    // below. The unknown balance in the next check is handled like 0.
    EXPECT_EQ(ConstructionFacilityQueries::PurchaseBlockReason(true, price - 1, *checkout), "金币不足");
    EXPECT_EQ(ConstructionFacilityQueries::PurchaseBlockReason(true, std::nullopt, *checkout), "金币不足");
    EXPECT_EQ(ConstructionFacilityQueries::PurchaseBlockReason(true, price, *checkout), "");
}

TEST_F(ConstructionFacilityQueriesTest, RescueBuysTheCheapestMissingShelfAndRefundsTheRest) {
    // The checkout is owned, yet the answer is -1, because no shelf passes the test either among
    // the buildings or in the catalog.
    EXPECT_EQ(queries.Rescue([](const Shared::BuildableDefinition&) { return false; }).MissingCents, -1)
        << "no shelf can hold the product";
    // Starts at the largest value so that the first shelf seen replaces it.
    std::int64_t cheapest = std::numeric_limits<std::int64_t>::max();
    for (const auto& definition : room.Catalog->Definitions()) {
        if (definition->Category() == Shared::BuildableCategory::Shelf && !definition->Data().Retired) {
            cheapest = std::min(cheapest, definition->PurchasePriceCents());
        }
    }
    // With the packaged counter (no building) the built checkout is not needed and counts as refundable.
    for (const std::int32_t fixed : {0, 1}) {
        SCOPED_TRACE("counters that are no buildings: " + std::to_string(fixed));
        // Every shelf passes the test, so only the checkout side differs between the two rounds.
        const auto costs = queries.Rescue([](const Shared::BuildableDefinition&) { return true; }, fixed);
        EXPECT_EQ(costs.MissingCents, cheapest) << "a checkout is there, a shelf must be bought";
        std::int64_t refundable = 0;
        for (const auto& instance : room.Authority->CaptureSnapshot().Instances) {
            std::shared_ptr<Shared::BuildableDefinition> definition;
            ASSERT_TRUE(room.Catalog->TryGet(instance.DefinitionId, definition));
            // Without a fixed counter co.1 is the checkout the store must keep, so its refund
            // stays out of the sum. With one, no built checkout is set aside and co.1 counts. The
            // division is made for each instance, as in Rescue, so the rounding agrees.
            if (instance.InstanceId != "co.1" || fixed > 0) {
                refundable += definition->PurchasePriceCents() * definition->RefundPercent() / 100;
            }
        }
        EXPECT_EQ(costs.RefundableCents, refundable);
    }
    // A product asked by id goes through the store's shelves; without them nothing can be bought for it.
    EXPECT_EQ(queries.RescueFor("product.cola", 1).MissingCents, -1);
    // The test looks only at the product id, so any shelf holds cola and none holds bread. The
    // fixed counter passed in these calls covers the checkout, which leaves the shelf as the only
    // thing to buy.
    queries.SetProductShelves(
        [](const Shared::BuildableDefinition&, std::string_view product) { return product == "product.cola"; });
    EXPECT_EQ(queries.RescueFor("product.cola", 1).MissingCents, cheapest);
    EXPECT_EQ(queries.RescueFor("product.bread", 1).MissingCents, -1);
}

TEST(ConstructionDronePadSiteTest, TheFirstPadIsFoundAgainByDefinitionAndTheSecondOnlyByItsId) {
    // The pad keeps its definition but gets another id, so the lookup by the starter id misses and
    // the search by definition has to find it.
    auto pad = Shared::StockroomConstruction::CreateStarterDrone();
    pad.InstanceId = "pad.moved";
    pad.Pose.QuarterTurns = 1;
    Server::Testing::ConstructionRoom room(
        Server::Testing::ConstructionRoomOptions{.Initial = std::vector<Shared::BuildableInstanceDto>{pad}});
    Client::ConstructionReplica replica;
    ConstructionFacilityQueries queries(room.Catalog.get(), &replica);
    // The home is one metre along the pad's local +X and a quarter metre up. One turn takes (1, 0)
    // to (0, -1), so the expected X is the pad's own and the expected Z is one metre less.
    const auto home = [](const Shared::BuildableDefinition&) {
        return std::optional<std::array<float, 3>>(std::array<float, 3>{1.0f, 0.25f, 0.0f});
    };
    EXPECT_FALSE(queries.DronePad(false, home).has_value()) << "no authority";
    queries.BindAuthority(room.Authority.get());
    const auto first = queries.DronePad(false, home);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->Id, "pad.moved");
    EXPECT_FLOAT_EQ(first->X, static_cast<float>(pad.Pose.CellX) * 0.5f);
    EXPECT_FLOAT_EQ(first->Y, 0.25f);
    EXPECT_FLOAT_EQ(first->Z, static_cast<float>(pad.Pose.CellZ) * 0.5f - 1.0f) << "the home turns with the pad";
    // Compared with the authority's own answer, so the test does not depend on whether the pad
    // works in this room.
    EXPECT_EQ(first->Operational, room.Authority->IsFacilityOperational("pad.moved"));
    EXPECT_FALSE(queries.DronePad(true, home).has_value()) << "the second pad is only ever drone.pad.second";
    // The pad itself can be found at this point; the empty home function alone leaves no site to
    // return.
    EXPECT_FALSE(queries.DronePad(false, nullptr).has_value());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Session
