/*
 * Exercises moving units between a box and a shelf lane in both directions, along with lane labels
 * and the stocking ledger behind them. Many tests build a world, let a player pick up a box, send
 * an encoded command with the current revisions, and compare the answer, the world and the ledger
 * with exact values. Box, lane and carry revisions tie a request to the state it was written
 * against, so a request is made after the steps that change them. The ledger holds a net count and
 * a high-water mark per product, and labour is credited from the rise of that mark. Other tests
 * call the runtime directly, without a command.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "core/foundation/errors.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "features/inventory/server/testing/inventory_authority_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server::Testing {
namespace {

using Shared::InventoryStockingLedgerDto;
using Shared::InventoryStockingProfile;
using Shared::RestockInventoryRequestDto;
using Shared::ShelfLaneStateDto;
// Restock and return commands are sent with the same payload layout, so the type id alone decides
// which way the units go.
constexpr auto RestockType = InventoryWireContract::RestockCommandTypeId;
constexpr auto ReturnType = InventoryWireContract::ReturnToBoxCommandTypeId;
constexpr auto ClearType = InventoryWireContract::ClearLaneLabelCommandTypeId;

// SmallWorld plus tea (ambient, 10), a full box, an ice box, and lanes: c (tea, empty), d (tea, 2), full (milk, 12).
InventorySnapshotDto StockingWorld() {
    auto world = SmallWorld();
    world.Products.push_back({"tea", Shared::InventoryStorageType::Ambient, 10});
    world.Boxes.push_back(MilkBox("box.full", {0.5f, 0.0f, 0.5f}, 12));
    // Starts out as a milk box, so product, storage type and capacity are all replaced before it
    // is added.
    auto ice = MilkBox("box.ice", {0.5f, 0.0f, -0.5f}, 6);
    ice.ProductId = "ice";
    ice.StorageType = Shared::InventoryStorageType::Frozen;
    ice.Capacity = 6;
    world.Boxes.push_back(ice);
    // The extra lanes are appended, so Lanes[0] is still lane.a, which later tests edit by index.
    auto& lanes = world.Shelves[0].Lanes;
    lanes.push_back({"lane.c", "tea", 0, 10, 1});
    lanes.push_back({"lane.d", "tea", 2, 10, 1});
    lanes.push_back({"lane.full", "milk", 12, 12, 1});
    return world;
}

class InventoryStockingTest : public InventoryAuthorityFixture {
public:
    void SetUp() override { Build(StockingWorld()); }

    ShelfLaneStateDto Lane(const std::string& laneId) const {
        for (const auto& shelf : authority->Capture().Shelves) {
            for (const auto& lane : shelf.Lanes) {
                if (shelf.ShelfEntityId == "shelf.1" && lane.LaneId == laneId) {
                    return lane;
                }
            }
        }
        // An unknown lane gives a default-constructed value, so a wrong id shows up as a failed
        // comparison.
        return {};
    }
    // A fatal assertion in here leaves only this helper. The calling test carries on without the
    // box, so look at the first failure reported.
    void Hold(const std::string& player, const std::string& boxId) {
        const auto answer = Pickup(player, boxId);
        ASSERT_TRUE(answer.Accepted()) << answer.Result.Reason;
    }
    // Reads the box, lane and carry revisions at the moment of the call, so it must run after any
    // pickup or rebuild. Each call also uses up one request id, which the labour test relies on
    // when it expects "req-2" and "req-5".
    RestockInventoryRequestDto Request(const std::string& player, const std::string& boxId, const std::string& laneId) {
        return {NextRequestId(),      boxId, "shelf.1", laneId, Revision(boxId), Lane(laneId).Revision,
                CarryRevision(player)};
    }
    // The time is in seconds and is what the pacing rule compares. Passing ReturnType turns the
    // same request into a return.
    Answer Restock(const std::string& player, const std::string& boxId, const std::string& laneId, double at,
                   std::uint16_t type = RestockType) {
        return Send(player, type, Encode(Request(player, boxId, laneId)), at);
    }
    // The profile applies to whichever player asks. It holds the units per click, the interval in
    // milliseconds (220 is 0.22 s) and the bonus chance in percent.
    void SetProfile(std::int32_t units, std::int32_t interval, std::int32_t chance) {
        authority->SetStockingProfileForPlayer(
            [=](std::string_view) { return InventoryStockingProfile(units, interval, chance); });
    }
};

// With no profile set, one click moves one unit: the lane goes from 3 to 4 and the box from 5 to
// 4. The commit must carry the same box and lane that the world holds afterwards.
TEST_F(InventoryStockingTest, RestockMovesUnitsIntoTheLaneAndRecordsTheLedger) {
    Hold("p1", "box.loose");
    const auto carry = authority->GetCarry("p1");
    const auto answer = Restock("p1", "box.loose", "lane.a", 10.0);
    ASSERT_TRUE(answer.Accepted()) << answer.Result.Reason;
    const auto commits = answer.Inventory();
    ASSERT_EQ(commits.size(), 1u);
    const auto& commit = commits[0];
    EXPECT_EQ(commit.Operation, InventoryOperationKind::Restock);
    EXPECT_EQ(commit.ActorPlayerId, "p1");
    EXPECT_EQ(commit.CarrySlot, carry);
    EXPECT_EQ(commit.ShelfEntityId, "shelf.1");
    EXPECT_EQ(commit.TransferredQuantity, 1);
    ASSERT_TRUE(commit.Box && commit.Lane);
    EXPECT_EQ(commit.Box->RemainingQuantity, 4);
    EXPECT_TRUE(commit.Box->IsOpen);
    EXPECT_EQ(commit.Box->Revision, 3u);
    EXPECT_EQ(*commit.Lane, (ShelfLaneStateDto{"lane.a", "milk", 4, 12, 3}));
    EXPECT_EQ(FindBox("box.loose"), commit.Box);
    EXPECT_EQ(Lane("lane.a"), *commit.Lane);
    // Stocking leaves the carry slot as it was, revision included, so the next click is not
    // refused over a changed carry revision.
    EXPECT_EQ(authority->GetCarry("p1"), carry);
    // The entry reads product, net units stocked, high-water mark. The first unit raises both
    // numbers to 1.
    EXPECT_EQ(authority->CaptureStockingLedger(), (std::vector<InventoryStockingLedgerDto>{{"milk", 1, 1}}));
}

// A click passes when its time plus 0.080001 s reaches the next allowed time, which the first
// click sets to 10.0 + 0.22 = 10.22.
TEST_F(InventoryStockingTest, RestocksArePacedByTheProfileInterval) {
    Hold("p1", "box.full");
    ASSERT_TRUE(Restock("p1", "box.full", "lane.a", 10.0).Accepted());
    // 10.10 + 0.080001 is still short of 10.22. The refusal does not push the allowed time back,
    // or the click at 10.14 would fail as well.
    ExpectRejected(Restock("p1", "box.full", "lane.a", 10.10), AuthorityCommandRejection::Conflict, "请稍后继续上货。");
    // 10.14 + 0.080001 reaches 10.22; the next allowed time becomes 10.22 + 0.22.
    ASSERT_TRUE(Restock("p1", "box.full", "lane.a", 10.14).Accepted());
    // The window runs from 10.22 and not from the early click, so the next allowed time is 10.44.
    // 10.35 gives 10.430001 and is refused, while 10.36 gives 10.440001 and passes. Early clicks
    // therefore cannot add up to a faster pace.
    ExpectRejected(Restock("p1", "box.full", "lane.a", 10.35), AuthorityCommandRejection::Conflict, "请稍后继续上货。");
    EXPECT_TRUE(Restock("p1", "box.full", "lane.a", 10.36).Accepted());
    // A time that runs backwards is still before the allowed time, so it gets the same refusal.
    ExpectRejected(Restock("p1", "box.full", "lane.a", -1.0), AuthorityCommandRejection::Conflict, "请稍后继续上货。");
}

// The units moved are the smallest of three numbers: units per click plus bonus, units in the box,
// and room in the lane. A lane with 10 of 12 units has room for 2, so a click worth 4 moves 2.
TEST_F(InventoryStockingTest, UnitsMovedFollowTheProfileBonusAndRoom) {
    struct Case {
        const char* Name;
        std::int32_t Units;
        std::int32_t Chance;
        std::int32_t BoxUnits;
        std::int32_t LaneUnits;
        std::int32_t Moved;
    };
    const std::vector<Case> cases{
        {"limited by the lane's room", 4, 0, 10, 10, 2},
        {"limited by the box", 8, 0, 3, 0, 3},
        {"the whole click", 4, 0, 10, 0, 4},
        {"a certain bonus unit", 2, 100, 10, 0, 3},
        {"no bonus without a chance", 2, 0, 10, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto world = StockingWorld();
        world.Boxes[0].RemainingQuantity = c.BoxUnits;
        world.Shelves[0].Lanes[0].Quantity = c.LaneUnits;
        Build(world);
        // Profile and pickup follow Build because they act on the world it has just set up.
        SetProfile(c.Units, 220, c.Chance);
        Hold("p1", "box.loose");
        const auto answer = Restock("p1", "box.loose", "lane.a", 1.0);
        ASSERT_TRUE(answer.Accepted()) << answer.Result.Reason;
        EXPECT_EQ(answer.Inventory().at(0).TransferredQuantity, c.Moved);
        EXPECT_EQ(Lane("lane.a").Quantity, c.LaneUnits + c.Moved);
    }
}

// The bonus is computed from the box and not drawn at random, so the same box state gives the same
// answer each time. A unit is added when the hash modulo 100 is strictly below the chance.
TEST_F(InventoryStockingTest, StockingBonusIsTheSharedHashBelowTheChance) {
    auto box = MilkBox("box.loose", {}, 5);
    // The hash of this box modulo 100 is 96.
    EXPECT_EQ(InventoryAuthorityRuntime::StockingBonus(box, 96), 0);
    // 96 is not below 96 but is below 97. By the same test a chance of 0 can add nothing and a
    // chance of 100 adds a unit for any box.
    EXPECT_EQ(InventoryAuthorityRuntime::StockingBonus(box, 97), 1);
    EXPECT_EQ(InventoryAuthorityRuntime::StockingBonus(box, 0), 0);
    EXPECT_EQ(InventoryAuthorityRuntime::StockingBonus(box, 100), 1);
    // The remaining quantity feeds the hash, so the threshold moves although the box id is
    // unchanged. A negative count pins down how the number is widened before hashing.
    box.RemainingQuantity = -3;  // sign-extended: 1
    EXPECT_EQ(InventoryAuthorityRuntime::StockingBonus(box, 1), 0);
    EXPECT_EQ(InventoryAuthorityRuntime::StockingBonus(box, 2), 1);
    box.BoxEntityId = "箱\xF0\x9D\x84\x9E";  // a supplementary code point hashes as two UTF-16 units: 38
    box.RemainingQuantity = 7;
    EXPECT_EQ(InventoryAuthorityRuntime::StockingBonus(box, 38), 0);
    EXPECT_EQ(InventoryAuthorityRuntime::StockingBonus(box, 39), 1);
}

// An empty lane takes over the product of the box, and its capacity follows: lane.c goes from tea
// with room for 10 to milk with room for 12. Its revision rises from 1 to 2.
TEST_F(InventoryStockingTest, AnEmptyLaneOfAnotherProductIsRelabelled) {
    Hold("p1", "box.loose");
    const auto answer = Restock("p1", "box.loose", "lane.c", 1.0);
    ASSERT_TRUE(answer.Accepted()) << answer.Result.Reason;
    EXPECT_EQ(Lane("lane.c"), (ShelfLaneStateDto{"lane.c", "milk", 1, 12, 2}));
    // The full second between the clicks keeps the pacing rule out of this test.
    const auto unlabelled = Restock("p1", "box.loose", "lane.b", 2.0);
    ASSERT_TRUE(unlabelled.Accepted()) << unlabelled.Result.Reason;
    EXPECT_EQ(Lane("lane.b"), (ShelfLaneStateDto{"lane.b", "milk", 1, 12, 1}));
}

// Each case spoils one condition of a request that would otherwise pass, so the expected text also
// shows which check answered.
TEST_F(InventoryStockingTest, RefusedRestocksChangeNothing) {
    struct Case {
        const char* Name;
        std::function<void(InventoryStockingTest&)> Arrange;
        std::function<std::string(InventoryStockingTest&)> Payload;
        AuthorityCommandRejection Reason;
        std::string Text;
    };
    // Yields a payload builder instead of a payload, because the request has to read its revisions
    // after Arrange has run. The inner lambda copies box, lane and edit, since these parameters
    // are gone by the time it is called.
    const auto request = [](std::string box, std::string lane,
                            std::function<void(RestockInventoryRequestDto&)> edit = nullptr) {
        return [=](InventoryStockingTest& t) {
            auto dto = t.Request("p1", box, lane);
            // An omitted edit is an empty std::function, and calling one would throw.
            if (edit) {
                edit(dto);
            }
            return Encode(dto);
        };
    };
    const auto hold = [](std::string box) { return [=](InventoryStockingTest& t) { t.Hold("p1", box); }; };
    const auto holdLoose = hold("box.loose");
    const auto invalid = AuthorityCommandRejection::InvalidPayload;
    const auto conflict = AuthorityCommandRejection::Conflict;
    const auto denied = AuthorityCommandRejection::PermissionDenied;
    // The lanes are picked so that only the named condition fails. The ice box goes to lane.b,
    // which has no label, so the storage type is what refuses it. lane.d holds 2 units of tea,
    // whereas the empty tea lane would have accepted milk.
    const std::vector<Case> cases{
        {"not JSON", holdLoose, [](auto&) { return std::string("{"); }, invalid, "Inventory request JSON is invalid."},
        {"no box id", holdLoose, request("box.loose", "lane.a", [](auto& r) { r.BoxEntityId.reset(); }), invalid,
         "Inventory request is invalid."},
        {"blank request id", holdLoose, request("box.loose", "lane.a", [](auto& r) { r.RequestId = " "; }), invalid,
         "Inventory request is invalid."},
        {"unknown box", holdLoose, request("box.loose", "lane.a", [](auto& r) { r.BoxEntityId = "box.none"; }), invalid,
         "Inventory entity does not exist."},
        {"unknown shelf", holdLoose, request("box.loose", "lane.a", [](auto& r) { r.ShelfEntityId = "shelf.9"; }),
         invalid, "Inventory entity does not exist."},
        {"unknown lane", holdLoose, request("box.loose", "lane.a", [](auto& r) { r.LaneId = "lane.z"; }), invalid,
         "Inventory entity does not exist."},
        {"stale lane revision", holdLoose, request("box.loose", "lane.a", [](auto& r) { ++r.ExpectedLaneRevision; }),
         conflict, "Carry slot, box, or lane revision changed."},
        {"stale carry revision", holdLoose, request("box.loose", "lane.a", [](auto& r) { ++r.ExpectedCarryRevision; }),
         conflict, "Carry slot, box, or lane revision changed."},
        {"box not held", hold("box.full"), request("box.loose", "lane.a"), denied,
         "Player does not hold the requested box."},
        {"too far from the shelf",
         [](auto& t) {
             // The pickup comes before the walk away, so the distance to the shelf is the only
             // thing that can fail.
             t.Hold("p1", "box.loose");
             t.positions->Positions["p1"] = {20.0f, 0.0f, 0.0f};
         },
         request("box.loose", "lane.a"), denied, "Player is too far from the shelf."},
        {"shelf refuses the product",
         [](auto& t) {
             t.Hold("p1", "box.loose");
             t.authority->ConfigureShelfProductAcceptance([](auto, auto) { return false; });
         },
         request("box.loose", "lane.a"), denied, "该货架不支持此类商品。"},
        {"frozen box on an ambient shelf", hold("box.ice"), request("box.ice", "lane.b"), denied,
         "Product storage type is incompatible with the shelf."},
        {"customer take pending",
         [](auto& t) {
             t.Hold("p1", "box.loose");
             t.authority->SetPendingCustomerTakes("shelf.1", "lane.a", 1);
         },
         request("box.loose", "lane.a"), conflict, "Shelf lane is processing a customer take."},
        {"lane stocked with another product", holdLoose, request("box.loose", "lane.d"), conflict,
         "Shelf lane is bound to another product."},
        {"lane full", holdLoose, request("box.loose", "lane.full"), conflict,
         "Source is empty or destination is full."},
        {"box empty",
         [](auto& t) {
             auto world = StockingWorld();
             world.Boxes[0].RemainingQuantity = 0;
             // Replaces the world the loop has just built, so the pickup has to be made again in
             // the new one.
             t.Build(world);
             t.Hold("p1", "box.loose");
         },
         request("box.loose", "lane.a"), conflict, "Source is empty or destination is full."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Build(StockingWorld());
        c.Arrange(*this);
        // Taken after Arrange, whose pickup changes the world too. Taken any earlier, the
        // comparison would fail on that pickup.
        const auto before = authority->Capture();
        ExpectRejected(Send("p1", RestockType, c.Payload(*this), 5.0), c.Reason, c.Text);
        EXPECT_EQ(authority->Capture(), before);
        // The ledger is compared separately from the captured world, so that a refused click
        // cannot count as stocked units.
        EXPECT_TRUE(authority->CaptureStockingLedger().empty());
    }
}

// A box on the driven cart can be stocked without being carried, but only into a lane that already
// has its product. lane.b has no label and is refused, although a carried box may label it.
TEST_F(InventoryStockingTest, StockingFromThePushedCartNeedsALaneOfTheProduct) {
    Build(WithSlottedBox(StockingWorld(), "cart.0", InventoryWireContract::CartSlot(0)));
    authority->SetDrivenCartCapacity([](std::string_view player) { return player == "p1" ? 6 : 0; });
    ExpectRejected(Restock("p1", "cart.0", "lane.b", 1.0), AuthorityCommandRejection::PermissionDenied,
                   "Player does not hold the requested box.");
    const auto answer = Restock("p1", "cart.0", "lane.a", 1.0);
    ASSERT_TRUE(answer.Accepted()) << answer.Result.Reason;
    const auto commit = answer.Inventory().at(0);
    // The hands are not involved, so the commit names no carry slot, and the box keeps its place
    // on the cart after giving up one unit.
    EXPECT_FALSE(commit.CarrySlot);
    EXPECT_EQ(commit.Box->BoxStorageSlotId, InventoryWireContract::CartSlot(0));
    EXPECT_EQ(commit.Box->RemainingQuantity, 11);
}

TEST_F(InventoryStockingTest, ReturnMovesOneUnitBackUnlessReservedForCarOrders) {
    auto world = StockingWorld();
    world.Boxes[0].RemainingQuantity = 4;
    Build(world);
    // In a restock this profile would be worth 4 units plus a certain bonus unit. The return below
    // still moves exactly 1, so neither number applies to returns.
    SetProfile(4, 220, 100);
    Hold("p1", "box.loose");
    const auto answer = Restock("p1", "box.loose", "lane.a", 1.0, ReturnType);
    ASSERT_TRUE(answer.Accepted()) << answer.Result.Reason;
    const auto commit = answer.Inventory().at(0);
    EXPECT_EQ(commit.Operation, InventoryOperationKind::ReturnToBox);
    EXPECT_EQ(commit.TransferredQuantity, 1);
    EXPECT_EQ(FindBox("box.loose")->RemainingQuantity, 5);
    EXPECT_EQ(Lane("lane.a").Quantity, 2);
    // Returns are not paced.
    ASSERT_TRUE(Restock("p1", "box.loose", "lane.a", 1.0, ReturnType).Accepted());

    // Two returns have brought lane.a from 3 units to 1. With the 12 on lane.full that makes 13
    // units of milk, all of them reserved, so not one more may leave the shelf.
    authority->SetExternalOrderReservedUnits([](std::string_view product) { return product == "milk" ? 13 : 0; });
    EXPECT_EQ(authority->UnreservedShelfUnits("milk"), 0);  // 1 + 12 on the lanes
    // A product without a reservation reports the largest 32-bit value, meaning no limit, and not
    // the 2 units of tea on lane.d.
    EXPECT_EQ(authority->UnreservedShelfUnits("tea"), 2147483647);
    ExpectRejected(Restock("p1", "box.loose", "lane.a", 2.0, ReturnType), AuthorityCommandRejection::Conflict,
                   "商品已为汽车订单预留。");
    // No milk is free at this point either, so this text shows that the lane's product is checked
    // before the reservation.
    ExpectRejected(Restock("p1", "box.loose", "lane.b", 2.0, ReturnType), AuthorityCommandRejection::Conflict,
                   "Shelf lane is bound to another product.");
}

// Taking units out and putting them back earns nothing twice. Stocking 5 sets net and mark to 5,
// two returns lower the net to 3, and stocking 4 lifts the net to 7. Only the 2 units above the
// old mark of 5 count as labour.
TEST_F(InventoryStockingTest, LabourCountsOnlyUnitsAboveTheHighWaterMark) {
    std::vector<CareerLaborRecord> labour;
    authority->SetCareerSignal([&](const CareerLaborRecord& record) {
        labour.push_back(record);
        return Protocol::DomainEventRecord{900, 1, std::string("{}")};
    });
    authority->SetCareerBusinessDay([] { return 7; });
    Hold("p1", "box.full");
    SetProfile(5, 220, 0);
    const auto first = Restock("p1", "box.full", "lane.a", 1.0);
    ASSERT_TRUE(first.Accepted()) << first.Result.Reason;
    ASSERT_EQ(first.Commits.size(), 1u);
    // The first event belongs to the inventory change. The second is the record that the career
    // signal returned, published in the same commit.
    ASSERT_EQ(first.Commits[0].Events.size(), 2u);
    EXPECT_EQ(first.Commits[0].Events[1]->TypeId, 900);
    ASSERT_TRUE(Restock("p1", "box.full", "lane.a", 2.0, ReturnType).Accepted());
    ASSERT_TRUE(Restock("p1", "box.full", "lane.a", 3.0, ReturnType).Accepted());
    EXPECT_EQ(authority->CaptureStockingLedger(), (std::vector<InventoryStockingLedgerDto>{{"milk", 3, 5}}));
    SetProfile(4, 220, 0);
    ASSERT_TRUE(Restock("p1", "box.full", "lane.a", 4.0).Accepted());
    EXPECT_EQ(authority->CaptureStockingLedger(), (std::vector<InventoryStockingLedgerDto>{{"milk", 7, 7}}));
    ASSERT_EQ(labour.size(), 2u);
    // The source id is the id of the restock request. The pickup used the first id and the two
    // returns used the third and fourth, which makes the later restock "req-5".
    EXPECT_EQ(labour[0], (CareerLaborRecord{"p1", std::nullopt, "req-2", 7, CareerActionKind::Restock, 5, true}));
    EXPECT_EQ(labour[1].Units, 2);
    EXPECT_EQ(labour[1].SourceId, "req-5");

    auto world = StockingWorld();
    // Units from a box without this flag can still be stocked, but they credit no labour and add
    // no second event.
    world.Boxes[0].CareerNatural = false;
    Build(world);
    labour.clear();
    // The signal has to be registered here, or the empty list at the end would prove nothing.
    authority->SetCareerSignal([&](const CareerLaborRecord& record) {
        labour.push_back(record);
        return Protocol::DomainEventRecord{900, 1, std::string("{}")};
    });
    Hold("p1", "box.loose");
    const auto unnatural = Restock("p1", "box.loose", "lane.a", 1.0);
    ASSERT_TRUE(unnatural.Accepted());
    EXPECT_EQ(unnatural.Commits.at(0).Events.size(), 1u);
    EXPECT_TRUE(labour.empty());
}

TEST_F(InventoryStockingTest, EmployeeRestocksFeedEmployeeGrowth) {
    std::vector<EmployeeLaborRecord> labour;
    authority->SetEmployeeGrowthSignal([&](const EmployeeLaborRecord& record) {
        // The signal is called while the plan is being made, so a record is present before Commit.
        // Returning no event leaves the plan with the inventory event alone.
        labour.push_back(record);
        return std::nullopt;
    });
    authority->SetEmployeeGrowthBusinessDay([] { return 3; });
    // Built by hand, with an employee as the actor and no carry slot. The units moved must be
    // filled in before the call, because both the ledger and the labour record take their count
    // from it.
    auto commit = InventoryAuthorityRuntime::NewCommit("emp-req", InventoryOperationKind::EmployeeRestock, "emp.1",
                                                       std::nullopt, *FindBox("box.loose"));
    commit.TransferredQuantity = 4;
    bool ran = false;
    const auto plan = authority->AcceptStocking(
        commit, [&] { ran = true; }, -1.0);
    ASSERT_TRUE(plan.Accepted());
    EXPECT_EQ(plan.Events().size(), 1u);
    ASSERT_EQ(labour.size(), 1u);
    EXPECT_EQ(labour[0], (EmployeeLaborRecord{"emp.1", "restock:emp-req", EmployeeWorkKind::Restock, 4, 3, true}));
    plan.Commit()();
    EXPECT_TRUE(ran);
    EXPECT_EQ(authority->CaptureStockingLedger(), (std::vector<InventoryStockingLedgerDto>{{"milk", 4, 4}}));
    // A plan made before another commit changed the ledger is stale.
    const auto stale = authority->AcceptStocking(commit, nullptr, -1.0);
    // Both plans start from the same ledger of 4 units. This one commits at once and changes it,
    // so the plan made just before no longer matches.
    authority->AcceptStocking(commit, nullptr, -1.0).Commit()();
    EXPECT_THROW(stale.Commit()(), Commands::AuthorityStalePlanError);
}

// Wraps a plan from elsewhere so that its action and the ledger change happen together or not at
// all. The events of the inner plan pass through unchanged.
TEST_F(InventoryStockingTest, OtherPlansChangeTheLedgerWhenTheyCommit) {
    using Entries = std::vector<InventoryStockingLedgerDto>;
    authority->RestoreStockingLedger(Entries{{"milk", 4, 4}});
    int ran = 0;
    const auto inner = Commands::AuthorityCommandPlan::Accept([&] { ++ran; }, {Protocol::DomainEventRecord{1, 1}});
    const auto plan = authority->WithStockingLedgerChanges(inner, {{"milk", -3}, {"ice", 2}});
    ASSERT_TRUE(plan.Accepted());
    EXPECT_EQ(plan.Events(), inner.Events());
    EXPECT_EQ(authority->CaptureStockingLedger(), (Entries{{"milk", 4, 4}}));  // planning changes nothing
    plan.Commit()();
    EXPECT_EQ(ran, 1);
    // A negative change lowers the net but not the mark: milk goes from 4 and 4 to 1 and 4. Ice
    // had no entry and starts from zero. The result is in order of product id, not in the order
    // given.
    EXPECT_EQ(authority->CaptureStockingLedger(), (Entries{{"ice", 2, 2}, {"milk", 1, 4}}));
    // The ledger check comes before the inner action, which is why the run count stays at 1.
    EXPECT_THROW(plan.Commit()(), Commands::AuthorityStalePlanError);  // stale now
    EXPECT_EQ(ran, 1);

    const auto rejected = Commands::AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, "no");
    // A rejected plan keeps its own reason and gets no ledger change.
    EXPECT_EQ(authority->WithStockingLedgerChanges(rejected, {{"milk", 1}}).Detail(), "no");
    authority->RestoreStockingLedger(
        Entries{{"milk", std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()}});
    // The overflow is raised while planning and not in the commit, so nothing has been applied
    // when it happens.
    EXPECT_THROW(authority->WithStockingLedgerChanges(inner, {{"milk", 1}}), Foundation::OverflowError);
}

TEST_F(InventoryStockingTest, ClearingALabelNeedsThePricingGunAndAnEmptyLane) {
    ExpectRejected(Send("p1", ClearType, Encode(Shared::ClearLaneLabelRequestDto{"c1", "shelf.1", "lane.c", 1, 0})),
                   AuthorityCommandRejection::PermissionDenied, "A nearby player must hold the pricing gun.");
    Hold("p1", "tool.gun");
    // Reads the lane and carry revisions on each call, so a refusal below cannot come from a stale
    // request.
    const auto clear = [&](const std::string& laneId) {
        return Send("p1", ClearType,
                    Encode(Shared::ClearLaneLabelRequestDto{NextRequestId(), "shelf.1", laneId, Lane(laneId).Revision,
                                                            CarryRevision("p1")}));
    };
    // lane.d has a label but still holds 2 units, and lane.b is empty but has no label. Both
    // conditions are needed, and both failures give the same text.
    ExpectRejected(clear("lane.d"), AuthorityCommandRejection::Conflict, "Only a labelled empty lane can be cleared.");
    ExpectRejected(clear("lane.b"), AuthorityCommandRejection::Conflict, "Only a labelled empty lane can be cleared.");
    authority->SetPendingCustomerTakes("shelf.1", "lane.c", 2);
    ExpectRejected(clear("lane.c"), AuthorityCommandRejection::Conflict, "Shelf lane or carry state changed.");
    // Dropping the count to zero lifts the block. Neither change of the count raises the lane
    // revision, which is still 1 until the clear below makes it 2.
    authority->SetPendingCustomerTakes("shelf.1", "lane.c", 0);
    const auto answer = clear("lane.c");
    ASSERT_TRUE(answer.Accepted()) << answer.Result.Reason;
    const auto commit = answer.Inventory().at(0);
    EXPECT_EQ(commit.Operation, InventoryOperationKind::LaneLabelCleared);
    EXPECT_EQ(commit.ShelfEntityId, "shelf.1");
    EXPECT_EQ(commit.Lane, (ShelfLaneStateDto{"lane.c", "", 0, 0, 2}));
    EXPECT_EQ(Lane("lane.c"), *commit.Lane);
}

// A restore takes the whole list or none of it. The ledger set before the loop must come through
// every refused list unchanged.
TEST_F(InventoryStockingTest, LedgerRestoreRefusesInvalidEntries) {
    using Entries = std::vector<InventoryStockingLedgerDto>;
    struct Case {
        const char* Name;
        std::optional<Entries> List;
        std::string Text;
    };
    // The size is checked before the entries: four entries against three products give the list
    // message, although "x" is unknown as well. In the negative case -1 is above the net of -2, so
    // only the rule that the mark may not be below zero refuses it.
    const std::vector<Case> cases{
        {"missing list", std::nullopt, "Invalid stocking progress ledger."},
        {"more entries than products", Entries{{"milk", 0, 0}, {"ice", 0, 0}, {"tea", 0, 0}, {"x", 0, 0}},
         "Invalid stocking progress ledger."},
        {"unknown product", Entries{{"bread", 1, 1}}, "Invalid stocking progress ledger entry."},
        {"high water below net", Entries{{"milk", 5, 4}}, "Invalid stocking progress ledger entry."},
        {"negative high water", Entries{{"milk", -2, -1}}, "Invalid stocking progress ledger entry."},
        {"repeated product", Entries{{"milk", 1, 1}, {"milk", 1, 1}}, "Invalid stocking progress ledger entry."},
    };
    // A net below zero is valid as long as the mark is not, since units that were never counted as
    // stocked can still leave a lane.
    authority->RestoreStockingLedger(Entries{{"milk", -3, 2}, {"ice", 0, 0}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Caught by hand because the message matters as well as the type. Without the added
        // failure, a list that was accepted would go unnoticed here.
        try {
            authority->RestoreStockingLedger(c.List);
            ADD_FAILURE() << "accepted";
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_EQ(error.Message(), c.Text);
        }
        EXPECT_EQ(authority->CaptureStockingLedger(), (Entries{{"ice", 0, 0}, {"milk", -3, 2}}));
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Server::Testing
