#include <gtest/gtest.h>

#include "features/construction/server/testing/construction_authority_for_tests.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"

namespace Quorvane::Pellowick::Construction::Server {
namespace {

using Commands::AuthorityCommandRejection;
using Shared::GridPoseDto;
using Shared::StockroomConstruction;
using Testing::ConstructionRoom;
using Testing::ConstructionRoomOptions;
using Texts = ConstructionAuthorityTexts;

constexpr const char* Shelf = "buildable.shelf.ambient.basic";

GridPoseDto Store(std::int32_t x, std::int32_t z, std::int32_t turns = 0) {
    return GridPoseDto("store.main", x, z, turns);
}

class PlacedShelves : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::int32_t i = 0; i < 7; ++i) {
            const auto placed = room.Place(Shelf, Store(-20 + 6 * i, 0));
            ASSERT_TRUE(placed.Accepted()) << placed.Result.Reason;
            ids.push_back(ConstructionRoom::PlacedInstance(placed).InstanceId);
        }
        room.Driver.Ready("p3");
        room.Driver.Ready("p4");
    }

    ConstructionRoom room;
    std::vector<std::string> ids;
};

TEST_F(PlacedShelves, LeasesKeepOthersOffABuilding) {
    ASSERT_TRUE(room.Lease(ids[0], "lease.h", true, false).Accepted());
    EXPECT_FALSE(room.Authority->IsFacilityOperational(ids[0]));
    // Taking it again with the same lease id changes nothing; another lease id, or another player, is refused.
    const auto again = room.Lease(ids[0], "lease.h", true, false);
    EXPECT_TRUE(again.Accepted());
    EXPECT_TRUE(again.Commits.empty());
    EXPECT_EQ(room.Lease(ids[0], "lease.x", true, false).Result.Reason, Texts::PreviewOtherPlayer);
    EXPECT_EQ(room.Lease(ids[0], "lease.g", true, false, ConstructionRoom::Guest).Result.Reason,
              Texts::PreviewOtherPlayer);
    EXPECT_EQ(room.Move(ids[0], Store(-20, 2), {}, ConstructionRoom::Guest).Result.Reason, Texts::LeasedByOther);
    EXPECT_EQ(room.Sell(ids[0], "lease.g", ConstructionRoom::Guest).Result.Reason, Texts::LeasedByOther);
    // One lease per player.
    EXPECT_EQ(room.Lease(ids[1], "lease.h2", true, false).Result.Reason, Texts::PreviewFinishCurrent);
    // The owner's move with the lease ends it in the same commit.
    const auto moved = room.Move(ids[0], Store(-20, 2), "lease.h");
    ASSERT_TRUE(moved.Accepted()) << moved.Result.Reason;
    EXPECT_EQ(room.Authority->LeaseCount(), 0u);
    EXPECT_TRUE(room.Authority->IsFacilityOperational(ids[0]));
    // A release without a lease is accepted without change.
    const auto release = room.Lease(ids[0], "lease.h", false, false);
    EXPECT_TRUE(release.Accepted());
    EXPECT_TRUE(release.Commits.empty());
    EXPECT_EQ(room.Lease("buildable.none", "lease.h", true, false).Result.Reason, Texts::PreviewExpired);
}

TEST_F(PlacedShelves, AtMostFiveLeasesInTheStore) {
    const std::vector<std::string> players = {ConstructionRoom::Host, ConstructionRoom::Guest, "p3", "p4"};
    for (std::size_t i = 0; i < players.size(); ++i) {
        ASSERT_TRUE(room.Lease(ids[i], "lease." + players[i], true, false, players[i]).Accepted());
    }
    room.Driver.Ready("p5");
    ASSERT_TRUE(room.Lease(ids[4], "lease.p5", true, false, "p5").Accepted());
    // A player who left keeps the lease until the next tick releases it; a newcomer finds the store busy.
    room.Server.Commands().RemovePlayer("p5");
    room.Driver.Ready("p6");
    EXPECT_EQ(room.Lease(ids[5], "lease.p6", true, false, "p6").Result.Reason, Texts::PreviewBusy);
    // The snapshot lists the leases by instance id; a new lease is announced after the existing ones.
    const auto snapshot = room.Authority->CaptureSnapshot();
    ASSERT_EQ(snapshot.MovePreviews.size(), 5u);
    EXPECT_TRUE(std::is_sorted(snapshot.MovePreviews.begin(), snapshot.MovePreviews.end(),
                               [](const auto& a, const auto& b) { return *a.InstanceId < *b.InstanceId; }));
}

TEST_F(PlacedShelves, LeasesRunOutAndFollowTheirOwners) {
    ASSERT_TRUE(room.Lease(ids[0], "lease.h", true, false).Accepted());
    room.Authority->TickMovePreviews(29'999);
    ASSERT_TRUE(room.Lease(ids[0], "lease.h", true, true).Accepted());  // renewed 1 ms before it ran out
    room.Authority->TickMovePreviews(30'000);
    EXPECT_EQ(room.Server.Commands().QueuedSystemPlanCount(), 1);  // the renewal counted from its commit
    room.Driver.Tick();
    EXPECT_EQ(room.Authority->LeaseCount(), 0u);
    EXPECT_EQ(room.Lease(ids[0], "lease.h", true, true).Result.Reason, Texts::PreviewRenewExpired);

    // Two leases over at once go one per tick; a departed owner's lease goes too.
    ASSERT_TRUE(room.Lease(ids[1], "lease.h", true, false).Accepted());
    ASSERT_TRUE(room.Lease(ids[2], "lease.g", true, false, ConstructionRoom::Guest).Accepted());
    room.Server.Commands().RemovePlayer(ConstructionRoom::Guest);
    room.Authority->TickMovePreviews(0);
    room.Authority->TickMovePreviews(0);  // nothing more while a release is queued
    EXPECT_EQ(room.Server.Commands().QueuedSystemPlanCount(), 1);
    room.Driver.Tick();
    EXPECT_EQ(room.Authority->CaptureMovePreviews().size(), 1u);
    EXPECT_EQ(*room.Authority->CaptureMovePreviews().front().InstanceId, ids[1]);
    room.Authority->TickMovePreviews(30'000);
    room.Driver.Tick();
    EXPECT_EQ(room.Authority->LeaseCount(), 0u);
    EXPECT_EQ(room.Authority->PreviewClock(), 29'999 + 30'000 + 30'000);
}

TEST(ConstructionAuthorityStateTest, ExpansionsOpenInOrder) {
    ConstructionRoom room(ConstructionRoomOptions{.Cash = 400000});
    std::int32_t level = 0;
    room.Authority->BindExpansionProgression([&] { return level; });
    EXPECT_EQ(room.Expand(2).Result.Reason, Texts::ExpansionNotNext);
    EXPECT_EQ(room.Expand(1).Result.Reason, Texts::ExpansionLevel);
    level = 8;
    EXPECT_EQ(room.SendText(ConstructionRoom::Host, Shared::ConstructionWireTypeIds::PurchaseExpansionCommand,
                            R"({"RequestId":null,"Number":1})")
                  .Result.Reason,
              Texts::ExpansionInvalid);
    EXPECT_EQ(room.Place(Shelf, Store(0, 10)).Result.Reason, "OutOfBounds");
    const auto bought = room.Expand(1);
    ASSERT_TRUE(bought.Accepted()) << bought.Result.Reason;
    EXPECT_EQ(room.Cash(), 100000);
    EXPECT_EQ(room.Authority->Expansion()->OpenedCount, 1);
    EXPECT_EQ(room.Authority->Expansion()->GeometrySignature, "0:-23,23,-19,7;1:-23,23,8,19;");
    EXPECT_TRUE(room.Authority->IsInOpenedStore(0, 10));
    EXPECT_TRUE(room.Place(Shelf, Store(0, 10)).Accepted());  // the new room takes buildings
    EXPECT_EQ(room.Expand(2).Result.Reason, Texts::ExpansionFunds);
    // The daily rent follows the opened expansions.
    EXPECT_EQ(Shared::StoreExpansionRules::DailyRentCents(20000, 8000, room.Authority->Expansion()->OpenedCount),
              28000);
}

// Only a short balance reads "资金不足"; another spend refusal keeps its own reason, and nothing is bought.
TEST(ConstructionAuthorityStateTest, ExpansionSpendRefusalKeepsItsReason) {
    ConstructionRoom room(ConstructionRoomOptions{.Cash = 400000});
    room.Authority->BindExpansionProgression([] { return 8; });
    std::string longId;
    for (int i = 0; i < 50; ++i) {
        longId += "扩";  // 50 UTF-16 units (a request id) but 150 bytes (too long for a transaction id)
    }
    const auto refused = room.Send(ConstructionRoom::Host, Shared::ConstructionWireTypeIds::PurchaseExpansionCommand,
                                   Shared::PurchaseExpansionRequest{longId, 1});
    EXPECT_FALSE(refused.Accepted());
    EXPECT_NE(refused.Result.Reason, Texts::ExpansionFunds);
    EXPECT_EQ(refused.Result.Reason, "Economy transaction is invalid.");
    EXPECT_EQ(room.Cash(), 400000);
    EXPECT_EQ(room.Authority->Expansion()->OpenedCount, 0);
}

// An expansion behind a licence opens once the store owns it; the host asks the same test as every device.
TEST(ConstructionAuthorityStateTest, ExpansionWithUnlockIdOpensOnceUnlocked) {
    ConstructionRoom room(ConstructionRoomOptions{
        .Cash = 400000, .ExpansionRows = [](auto& rows) { rows.at(1).UnlockId = "license.expansion.one"; }});
    room.Authority->BindExpansionProgression([] { return 8; });
    EXPECT_EQ(room.Expand(1).Result.Reason, Texts::ExpansionUnlock);  // no unlock test bound
    bool owned = false;
    room.Authority->BindExpansionUnlocks([&](std::string_view id) { return owned && id == "license.expansion.one"; });
    EXPECT_EQ(room.Expand(1).Result.Reason, Texts::ExpansionUnlock);
    owned = true;
    const auto bought = room.Expand(1);
    EXPECT_TRUE(bought.Accepted()) << bought.Result.Reason;
    EXPECT_EQ(room.Authority->Expansion()->OpenedCount, 1);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Server
