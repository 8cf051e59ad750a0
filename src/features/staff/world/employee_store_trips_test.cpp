// Employees working the navmesh store: a restocker's trip through the real inventory authority and a picker
// packing a car order of the real curbside authority.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/protocol/mapping/record_json.hpp"
#include "features/economy/server/economy_authority_for_tests.hpp"
#include "features/staff/server/employee_authority.hpp"
#include "features/staff/world/testing/employee_car_store_for_tests.hpp"
#include "features/staff/world/testing/employee_store_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Employees::World {
namespace {

using Curbside::Shared::CurbsidePhase;
using Curbside::Shared::CurbsideState;
using Server::EmployeeAuthorityRuntime;
using Shared::EmployeeRole;
using Testing::CarStore;
using Testing::Row;

// Helpers build on each other: Stock, then optionally a curbside authority, then Staff, then a
// hire, then Run. The tests judge the trip by what Run collects in statuses and onFloor.
class EmployeeStoreTrips : public Testing::EmployeeStoreFixture {
public:
    // The store with a nine-unit box in rack.1.slot.1 and an economy.
    void Stock() {
        // Nine units on top of the 3 already in lane.a make 3 + 9 = 12, so the lane is exactly
        // full and the box exactly empty. Without an empty box the trip would have no disposal
        // leg.
        Rebuild(WithSlottedBox(Inventory::Server::Testing::SmallWorld(), "box.r1", "rack.1.slot.1", 9));
        economy = std::make_unique<Economy::Server::EconomyAuthorityRuntime>(Economy::Server::Testing::EconomyState(5000));
        economy->Register(*server);
    }
    // The employee authority over the adapter (and the curbside authority when there is one).
    void Staff() {
        // The pointer is null unless the test has already built curbside, and the adapter keeps it
        // as given. A test with car orders must therefore create the authority before calling
        // Staff.
        MakeWorld(curbside.get());
        employees = std::make_unique<EmployeeAuthorityRuntime>(
            std::vector<Shared::EmployeeRuleData>{Row(EmployeeRole::Cashier, "employee.cashier"),
                                                  Row(EmployeeRole::Restocker, "employee.restocker"),
                                                  Row(EmployeeRole::Picker, "employee.picker")},
            world, [this] { return economy.get(); });
        employees->Register(*server);
    }
    void HireRestocker() {
        Shared::EmployeeRequest request;
        request.RequestId = "0123456789abcdef0123456789abcdef";
        request.Action = Shared::EmployeeAction::Hire;
        request.Role = EmployeeRole::Restocker;
        // A failed ASSERT leaves only this helper, not the test. Run would then find an empty
        // roster, statuses would stay empty and SawInOrder would report the failure.
        ASSERT_TRUE(driver->Send("p1", 260, 11, Networking::Protocol::Mapping::RecordJson::Write(request)).Accepted());
    }
    // Steps the store; inventory commits reach the replica; every new status of the first employee is kept.
    void Run(int steps, const std::function<void()>& alsoEachStep = {}) {
        for (int i = 0; i < steps; ++i) {
            employees->Tick(50);
            if (alsoEachStep) {
                alsoEachStep();
            }
            // The roster is sampled after this tick, so it shows the state once the step's commits
            // are in. Only inventory commit events go to the replica; events of other types are
            // skipped.
            for (const auto& commit : driver->Tick().Commits) {
                for (const auto& event : commit.Events) {
                    if (event && event->TypeId == Inventory::Shared::InventoryWireContract::CommitEventTypeId) {
                        replica->Apply(event->Payload.value_or(""));
                    }
                }
            }
            const auto roster = employees->Capture();
            // Records changes only: the reasons A A B B A become A B A. A reason that comes and
            // goes between two samples is not seen.
            if (!roster.Employees.empty() && (statuses.empty() || statuses.back() != roster.Employees[0].Reason)) {
                statuses.push_back(roster.Employees[0].Reason);
            }
            for (const auto& e : roster.Employees) {
                // Latches: after one position off the mesh it stays false for the rest of the
                // test.
                onFloor = onFloor && world->IsStandingPositionValid(e.Position);
            }
        }
    }
    // Checks for a subsequence, so other statuses may lie between the expected ones. Each search
    // resumes at the previous match; the expected texts are distinct, so the same entry cannot
    // match twice.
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
    // The found employee belongs to the local roster, so its position is copied out. The car store
    // gets a callback to this before employees exists, so nothing may ask for a position until
    // Staff has run.
    std::optional<EmployeePoint> EmployeeAt(std::string_view id) const {
        const auto roster = employees->Capture();
        const auto* e = roster.Find(id);
        return e != nullptr ? std::optional<EmployeePoint>(e->Position) : std::nullopt;
    }

    // Members are destroyed in reverse order, so the employee authority goes before the curbside
    // authority and the economy it works with.
    std::unique_ptr<Economy::Server::EconomyAuthorityRuntime> economy;
    std::unique_ptr<Curbside::Server::CurbsideAuthority> curbside;
    std::unique_ptr<EmployeeAuthorityRuntime> employees;
    std::vector<std::string> statuses;
    bool onFloor = true;
};

TEST_F(EmployeeStoreTrips, ARestockerWalksTheMeshFromTheRackToTheShelfAndTheBin) {
    Stock();  // lane.a holds 3 of 12: the box empties into it
    Staff();
    HireRestocker();
    Run(400);
    EXPECT_TRUE(SawInOrder({"前往取货", "搬运货箱", "前往货架", "补货中", "处理空箱"}));
    EXPECT_EQ(Lane("shelf.1", "lane.a").Quantity, 12);
    EXPECT_EQ(authority->Capture().Boxes.size(), Inventory::Server::Testing::SmallWorld().Boxes.size());  // thrown away
    EXPECT_TRUE(onFloor);  // every step stayed on the navmesh
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "路径受阻"), 0);
    ExpectReplicaAgrees();
}

TEST_F(EmployeeStoreTrips, APickerPacksTheCarOrderFromTheShelfAndHandsItOver) {
    Stock();
    auto car = std::make_shared<CarStore>(*authority, *economy, [this](std::string_view id) { return EmployeeAt(id); });
    const auto rules = Testing::CarRules();
    curbside = std::make_unique<Curbside::Server::CurbsideAuthority>(&rules, car);
    curbside->Register(server.get());
    // Must be set before Staff, because the adapter holds its own copy of the places.
    places.OrderPoint = [](const CurbsideState& order, bool pickup) -> std::optional<EmployeePoint> {
        return pickup ? EmployeePoint{order.BoxX, 0.0f, order.BoxZ} : CarStore::Car;
    };
    Staff();
    // Gives the car at most 60 steps of 1000 to arrive; the ASSERT after the loop tells arrival
    // from running out of steps.
    for (int i = 0; i < 60 && curbside->Capture().Phase != CurbsidePhase::Waiting; ++i) {
        car->Elapsed += 1000;
        curbside->Tick(1000);
        driver->Tick();
    }
    ASSERT_EQ(curbside->Capture().Phase, CurbsidePhase::Waiting);
    const auto required = curbside->Capture().Lines.at(0).Required;
    // The hire is only a plan until the driver's next tick commits it, hence the roster check
    // after that tick.
    server->Commands().EnqueueSystemPlan("hire-picker", employees->PlanCouponHire(EmployeeRole::Picker, false));
    driver->Tick();
    ASSERT_EQ(employees->Capture().Employees.size(), 1u);

    Run(600, [&] {
        car->Elapsed += 50;
        curbside->Tick(50);
    });
    EXPECT_TRUE(SawInOrder({"前往接单", "前往拣货", "拣货装箱", "送往汽车"}));
    // Nobody restocks in this test, so the lane's 3 units drop by exactly what the order required.
    EXPECT_EQ(Lane("shelf.1", "lane.a").Quantity, 3 - required);
    EXPECT_NE(curbside->Capture().Phase, CurbsidePhase::Waiting);  // delivered: the car has left
    EXPECT_TRUE(onFloor);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "路径受阻"), 0);  // corners on mesh edges are walkable
    ExpectReplicaAgrees();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::World
