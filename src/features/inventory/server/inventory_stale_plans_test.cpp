// Plans made in one tick and committed in the next: a commit whose lane or box moved on since its plan is refused
// as stale before it changes anything, and the processor drops it instead of faulting.

#include <gtest/gtest.h>

#include <functional>

#include "core/server/commands/authority_stale_plan_error.hpp"
#include "features/inventory/server/testing/inventory_service_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server::Testing {
namespace {

using Commands::AuthorityStalePlanError;
using Slot = InventoryAuthorityRuntime::BoxStorageSlot;

class StalePlansTest : public InventoryServiceFixture {
public:
    void SetUp() override {
        InventoryServiceFixture::SetUp();
        positions->Positions["p1"] = {4.0f, 0.0f, 0.0f};  // at shelf.1
    }
    // The employee's take below aims at the same lane, so whichever of the two plans commits first
    // makes the other stale.
    ServicePlan PlayerOrderTake() {
        return authority->PlanExternalOrderTake("p1", "order.1.take", "shelf.1", "lane.a", "milk");
    }
    ServicePlan EmployeeOrderTake() {
        return authority->PlanEmployeeOrderTake("employee.1", "order.2.take", "shelf.1", "lane.a", "milk",
                                                InventoryPositionDto{4.0f, 0.0f, 1.0f});
    }
    // Only the drone id varies. Box and position stay the same, so two pickups planned in one tick
    // compete for box.loose.
    ServicePlan DronePickup(const std::string& drone) {
        return authority->PlanDronePickup(drone, "box.loose", InventoryPositionDto{1.0f, 0.0f, 0.0f});
    }
};

// Each case plans both actions against the same state and only then commits them, First before
// Second. The lane quantity, the holder or the capacity afterwards shows that the first plan alone
// took effect.
TEST_F(StalePlansTest, TheSecondOfTwoPlansOnOneLaneOrBoxIsDroppedAndChangesNothing) {
    struct Case {
        const char* Name;
        std::function<ServicePlan(StalePlansTest&)> First;
        std::function<ServicePlan(StalePlansTest&)> Second;
        std::function<void(StalePlansTest&)> ExpectAfter;
    };
    const Case cases[] = {
        {"two order takes of one lane: one unit each, not one for both", [](auto& t) { return t.PlayerOrderTake(); },
         [](auto& t) { return t.EmployeeOrderTake(); },
         [](auto& t) {
             // A second take on top of the first would leave 1 unit here, not 2.
             EXPECT_EQ(t.Lane("shelf.1", "lane.a"), (Shared::ShelfLaneStateDto{"lane.a", "milk", 2, 12, 3}));
         }},
        {"two drones grabbing one box: the first keeps it", [](auto& t) { return t.DronePickup("drone.1"); },
         [](auto& t) { return t.DronePickup("drone.2"); },
         [](auto& t) { EXPECT_EQ(t.FindBox("box.loose")->HeldByDroneId, "drone.1"); }},
        {"a capacity upgrade planned before a take: the taken unit does not come back",
         [](auto& t) { return t.PlayerOrderTake(); }, [](auto& t) { return t.authority->PlanShelfCapacity(150); },
         [](auto& t) {
             EXPECT_EQ(t.Lane("shelf.1", "lane.a").Quantity, 2);
             // The percentage has to stay behind together with the lane. Raising it to 150 while
             // refusing the lane change would be a half-applied plan.
             EXPECT_EQ(t.authority->ShelfCapacityPercent(), 100);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The dropped-plan count is expected to be 1 in every case, so each case needs a freshly
        // built world.
        Rebuild(SmallWorld());
        // Both plans must exist before either commits. Planning the second one later would let it
        // see the new state, and nothing would be stale.
        const auto first = c.First(*this);
        const auto second = c.Second(*this);
        const auto commits = CommitTogether({first, second});
        EXPECT_EQ(commits.size(), 1u);
        EXPECT_FALSE(server->Commands().IsFaulted());
        EXPECT_EQ(server->Commands().DroppedStaleSystemPlanCount(), 1);
        c.ExpectAfter(*this);
        // Commit() yields the action and the second pair of parentheses runs it. Run directly,
        // without the processor that drops stale plans, the action throws.
        EXPECT_THROW(second.Commit()(), AuthorityStalePlanError);
        c.ExpectAfter(*this);  // the refused action changed nothing
    }
}

TEST_F(StalePlansTest, AJoinedPlanChecksEveryPartBeforeChangingAny) {
    auto world = WithSlottedBox(SmallWorld(), "box.r1", "rack.1.slot.1");
    Rebuild(WithSlottedBox(world, "box.r2", "rack.1.slot.2"));
    // The callback gives every slot the same new pose. Its x of 9 is far from the boxes' own, so a
    // box that had moved would show it.
    const auto move = authority->PlanMoveRack("construction", "rack.1", [](std::string_view) {
        return std::optional<Slot>(Slot{{9.0f, 0.0f, 2.0f}, {9.0f, 0.0f, 1.0f}, {}});
    });
    // The second box leaves its slot after the move was planned.
    Commit(authority->PlanEmployeePickup("employee.1", "box.r2", InventoryPositionDto{3.0f, 0.0f, 1.0f}, 3));

    EXPECT_TRUE(CommitTogether({move}).empty());
    EXPECT_EQ(server->Commands().DroppedStaleSystemPlanCount(), 1);
    const auto first = FindBox("box.r1");
    EXPECT_EQ(first->Revision, 1u) << "its own revision still matched, but the whole move is refused";
    EXPECT_FLOAT_EQ(first->Position().X, 0.0f);
    EXPECT_EQ(FindBox("box.r2")->HeldByEmployeeId, "employee.1");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Server::Testing
