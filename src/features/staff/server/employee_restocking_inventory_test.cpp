// A restocker's trips committed through the real inventory authority, mirrored by a client's inventory replica.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/protocol/mapping/record_json.hpp"
#include "features/economy/server/economy_authority_for_tests.hpp"
#include "features/inventory/server/testing/inventory_service_fixture_for_tests.hpp"
#include "features/staff/server/employee_authority.hpp"
#include "features/staff/server/employee_restock_rules.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server {
namespace {

using Inventory::Server::InventoryAuthorityRuntime;
using Inventory::Shared::InventoryPositionDto;
using Shared::EmployeeState;

InventoryPositionDto At(const EmployeePoint& p) { return {p.X, p.Y, p.Z}; }

// The inventory's plans and storage access points on an open floor; the shelf is stocked from 1 m in front.
class InventoryWorld final : public IEmployeeWorld {
public:
    // The world borrows the authority without owning it, so the authority must outlive it.
    explicit InventoryWorld(InventoryAuthorityRuntime& inventory) : _inventory(inventory) {}
    bool Ready() const override { return true; }
    bool TrySpawn(EmployeePoint& point) const override {
        point = {};
        return true;
    }
    // Every path succeeds as a straight line of two corners, so no trip fails for want of a route.
    bool TryPath(const EmployeePoint& from, const EmployeePoint& to, std::vector<EmployeePoint>& corners) const override {
        corners = {from, to};
        return true;
    }
    bool CanWalk(const EmployeePoint&, const EmployeePoint&) const override { return true; }
    // Captured anew on each call, so committed pickups and restocks show up at once.
    InventorySnapshotDto Inventory() const override { return _inventory.CaptureEmployeeInventory(); }
    // Only boxes in a slot whose id starts with rack. may be taken, which the box placed by Start
    // satisfies.
    bool CanTakeBox(const ProductBoxStateDto& box) const override { return box.BoxStorageSlotId.starts_with("rack."); }
    bool TryBoxStoragePoint(std::string_view boxId, EmployeePoint& point) const override {
        InventoryPositionDto access;
        if (!_inventory.TryGetBoxStorageAccess(boxId, access)) {
            return false;
        }
        point = {access.X, access.Y, access.Z};
        return true;
    }
    bool TryShelf(std::string_view shelfId, std::string_view laneId, EmployeePoint& point) const override {
        // Kept in a named variable because the shelf and lane pointers point into it.
        const auto store = Inventory();
        const auto* shelf = EmployeeRestockRules::FindShelf(store, shelfId);
        if (shelf == nullptr || EmployeeRestockRules::FindLane(*shelf, laneId) == nullptr) {
            return false;
        }
        // A shelf at Z 2 is stocked from Z 3, at floor height. An unknown shelf or lane is refused
        // above, which makes the restocker pick another target.
        point = {shelf->Position.X, 0.0f, shelf->Position.Z + 1.0f};
        return true;
    }
    bool TryBin(const EmployeePoint&, std::string& id, EmployeePoint& point) const override {
        id = "bin.1";
        // One fixed bin for every caller. From the origin it is 5 m away, or 1.25 seconds at the
        // walking speed set in Row.
        point = {0.0f, 0.0f, 5.0f};
        return true;
    }
    AuthorityCommandPlan Pickup(const EmployeeState& e) override {
        return _inventory.PlanEmployeePickup(e.Id, e.BoxId, At(e.Position), 1);
    }
    AuthorityCommandPlan Restock(const EmployeeState& e) override {
        // Takes the lane from the employee's task, so ShelfId and LaneId must still be set when
        // the plan is made.
        return _inventory.PlanEmployeeRestock(e.Id, e.BoxId, e.ShelfId, e.LaneId, At(e.Position));
    }
    AuthorityCommandPlan Drop(const EmployeeState& e, const EmployeePoint& point) override {
        // Dropping here means putting the box back into storage, which is why the second test can
        // expect it in its rack again.
        return _inventory.PlanEmployeeReturnToStorage(e.Id, e.BoxId, At(point));
    }
    AuthorityCommandPlan DisposeBox(const EmployeeState& e) override {
        return _inventory.PlanEmployeeDispose(e.Id, e.BoxId, e.BinId, At(e.Position));
    }

private:
    InventoryAuthorityRuntime& _inventory;
};

// Both roles share the same figures, with short work and retry times so that a whole trip fits
// into one Run.
Shared::EmployeeRuleData Row(EmployeeRole role, std::string id) {
    Shared::EmployeeRuleData row;
    row.DefinitionId = std::move(id);
    row.Role = static_cast<std::int32_t>(role);
    row.HirePriceCents = 100;
    row.DailyWageCents = 200;
    row.RequiredLevel = 1;
    row.AdditionalHireLevels = {1, 1, 1};
    row.MaximumCount = 4;
    row.WalkSpeedMillimetersPerSecond = 4000;
    row.ScanMilliseconds = row.PaymentMilliseconds = row.RestockMilliseconds = 500;
    row.RetryMilliseconds = 200;
    row.CleanMilliseconds = 400;
    return row;
}

class EmployeeRestockingInventory : public Inventory::Server::Testing::InventoryServiceFixture {
public:
    // Builds the world in dependency order: stock first, then the economy, then the employees,
    // whose world refers to the inventory authority. The hire request comes last, once the
    // employee runtime is registered to receive it. The quantity is what box.r1 holds at the
    // start.
    void Start(std::int32_t quantity) {
        Rebuild(WithSlottedBox(Inventory::Server::Testing::SmallWorld(), "box.r1", "rack.1.slot.1", quantity));
        economy = std::make_unique<Economy::Server::EconomyAuthorityRuntime>(Economy::Server::Testing::EconomyState(5000));
        economy->Register(*server);
        employees = std::make_unique<EmployeeAuthorityRuntime>(
            std::vector<Shared::EmployeeRuleData>{Row(EmployeeRole::Cashier, "employee.cashier"),
                                                  Row(EmployeeRole::Restocker, "employee.restocker")},
            std::make_shared<InventoryWorld>(*authority), [this] { return economy.get(); });
        employees->Register(*server);
        Shared::EmployeeRequest request;
        request.RequestId = "0123456789abcdef0123456789abcdef";
        request.Action = Shared::EmployeeAction::Hire;
        request.Role = EmployeeRole::Restocker;
        // A failed assertion here leaves only Start; the test body carries on and fails at its own
        // checks.
        ASSERT_TRUE(driver->Send("p1", 260, 11, Networking::Protocol::Mapping::RecordJson::Write(request)).Accepted());
    }
    // Steps the store; inventory commits reach the client replica as they are published.
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) {
            employees->Tick(50);
            for (const auto& commit : driver->Tick().Commits) {
                for (const auto& event : commit.Events) {
                    // Other events are passed over, so the replica is built from inventory commits
                    // alone, as a client would build it.
                    if (event && event->TypeId == Inventory::Shared::InventoryWireContract::CommitEventTypeId) {
                        replica->Apply(event->Payload.value_or(""));
                    }
                }
            }
            const auto roster = employees->Capture();
            // Records a reason only when it differs from the last one, so a long walk gives one
            // entry. A reason that is set and replaced within a single step does not appear.
            if (!roster.Employees.empty() && (statuses.empty() || statuses.back() != roster.Employees[0].Reason)) {
                statuses.push_back(roster.Employees[0].Reason);
            }
        }
    }
    // Looks for the expected reasons as a subsequence: recorded A, B, C matches expected A, C but
    // not C, A. Each search starts at the previous match, so the same text twice in a row would
    // match a single entry.
    bool SawInOrder(const std::vector<std::string>& expected) const {
        auto at = statuses.begin();
        for (const auto& s : expected) {
            at = std::find(at, statuses.end(), s);
            if (at == statuses.end()) {
                return false;
            }
        }
        return true;
    }
    std::int32_t ReplicaLane() const {
        for (const auto& shelf : replica->Capture().Shelves) {
            for (const auto& lane : shelf.Lanes) {
                if (shelf.ShelfEntityId == "shelf.1" && lane.LaneId == "lane.a") {
                    return lane.Quantity;
                }
            }
        }
        // Tells a lane missing from the replica apart from one that is present with 0 units.
        return -1;
    }

    // Declared before the employees and therefore destroyed after them, since they reach the
    // economy through this member.
    std::unique_ptr<Economy::Server::EconomyAuthorityRuntime> economy;
    std::unique_ptr<EmployeeAuthorityRuntime> employees;
    std::vector<std::string> statuses;
};

// Follows a box that fits exactly: 3 + 9 = 12 fills the lane and leaves 0 in the box, which sends
// the restocker to the bin instead of back to the rack.
TEST_F(EmployeeRestockingInventory, AnEmptiedBoxIsThrownAwayAndTheLaneRisesOnHostAndClient) {
    Start(9);  // lane.a holds 3 of 12: the box empties into it
    Run(300);
    EXPECT_TRUE(SawInOrder({"前往取货", "搬运货箱", "前往货架", "补货中", "处理空箱"})) << statuses.size();
    EXPECT_EQ(Lane("shelf.1", "lane.a").Quantity, 12);
    EXPECT_EQ(ReplicaLane(), 12);
    const auto store = authority->Capture();
    // Disposal removes the box from the inventory altogether, not just its contents.
    EXPECT_EQ(EmployeeRestockRules::FindBox(store, "box.r1"), nullptr);
    // With no second box to take over, the accepted disposal leaves the employee without a task.
    EXPECT_TRUE(employees->Capture().Employees.at(0).BoxId.empty());
    ExpectReplicaAgrees();
}

// Covers the other ending: the lane takes 12 - 3 = 9 of the 12 units, so the box keeps 12 - 9 = 3
// and no lane is left for them.
TEST_F(EmployeeRestockingInventory, AHalfUsedBoxGoesBackToItsRack) {
    Start(12);  // nine units fit; three go back
    Run(300);
    EXPECT_TRUE(SawInOrder({"前往取货", "搬运货箱", "前往货架", "补货中", "归还余箱"}));
    EXPECT_EQ(Lane("shelf.1", "lane.a").Quantity, 12);
    EXPECT_EQ(ReplicaLane(), 12);
    // The snapshot has to stay in scope, as the box pointer checked below refers to it.
    const auto store = authority->Capture();
    const auto* box = EmployeeRestockRules::FindBox(store, "box.r1");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->RemainingQuantity, 3);
    EXPECT_TRUE(box->IsInBoxStorage());
    // Shows that the restocker chose again after the return and found every labelled lane full.
    // The 3 units in the rack do not change the reason, because shortages are tested before stored
    // stock.
    EXPECT_EQ(employees->Capture().Employees.at(0).Reason, "货架库存充足");
    ExpectReplicaAgrees();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::Server
