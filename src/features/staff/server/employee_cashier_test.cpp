/*
 * Runs the cashier duty through the employee and economy runtimes on a fake floor, with hires sent
 * as player commands. The room's step loop alternates a simulation step with a server tick,
 * because planned work takes effect at the tick. Tests alter the fake world through a shared
 * pointer between steps and judge the result from captured rosters and a count of committed
 * checkouts. They cover station choice, giving way to a player and the length limit on a refusal
 * text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/protocol/mapping/record_json.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/economy/server/economy_authority_for_tests.hpp"
#include "features/staff/server/employee_authority.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server {
namespace {

using Shared::EmployeeActivity;
using Shared::EmployeeState;

// Straight paths on an open floor, with two checkout stations listed in ordinal id order.
class CounterWorld final : public IEmployeeWorld {
public:
    // Ordinal comparison goes character by character, so "checkout.10" precedes "checkout.9"
    // because '1' sorts before '9'. Numeric order would swap the expected assignments.
    std::vector<EmployeeStation> Counters = {
        {"checkout.10", {3.0f, 0.0f, 0.0f}, {3.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1.0f}, false, false},
        {"checkout.9", {6.0f, 0.0f, 0.0f}, {6.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1.0f}, false, false},
    };
    int Served = 0;
    std::string Refusal;

    bool Ready() const override { return true; }
    bool TrySpawn(EmployeePoint& point) const override {
        point = {};
        return true;
    }
    bool TryPath(const EmployeePoint& from, const EmployeePoint& to, std::vector<EmployeePoint>& corners) const override {
        corners = {from, to};
        return true;
    }
    bool CanWalk(const EmployeePoint&, const EmployeePoint&) const override { return true; }
    std::vector<EmployeeStation> Stations() const override { return Counters; }
    AuthorityCommandPlan Checkout(const EmployeeState&) override {
        if (!Refusal.empty()) {
            return AuthorityCommandPlan::Reject(Pellowick::Server::Commands::AuthorityCommandRejection::Conflict, Refusal);
        }
        // Served rises inside the commit action, so it counts committed checkouts and not mere
        // plans. The event makes Events() non-empty, which the cashier needs to treat the plan as
        // a real sale.
        return AuthorityCommandPlan::Accept([this] { ++Served; }, {{999, 1, "{}"}});
    }
};

Shared::EmployeeRuleData Row(EmployeeRole role, std::string id) {
    Shared::EmployeeRuleData row;
    row.DefinitionId = std::move(id);
    row.Role = static_cast<std::int32_t>(role);
    row.HirePriceCents = 100;
    row.DailyWageCents = 200;
    row.RequiredLevel = 1;
    row.AdditionalHireLevels = {1, 1, 1};
    row.MaximumCount = 4;
    // 10000 mm/s is 10 m/s, or 0.5 m in each 50 ms step, so walks of a few metres fit into a
    // handful of steps.
    row.WalkSpeedMillimetersPerSecond = 10000;
    row.ScanMilliseconds = 700;
    row.PaymentMilliseconds = 900;
    row.RestockMilliseconds = 1000;
    row.RetryMilliseconds = 500;
    return row;
}

struct CounterRoom {
    CounterRoom() {
        Economy.Register(Server);
        Employees.Register(Server);
        Driver.Ready("p1");
    }
    void Hire() {
        // Static, so request ids stay unique across all rooms in the process. The first value used
        // is 501, giving 32 hex digits ending in 1f5; the buffer's 33rd byte holds the terminator.
        static int serial = 500;
        char id[33];
        std::snprintf(id, sizeof id, "%032x", ++serial);
        Shared::EmployeeRequest request;
        request.RequestId = id;
        request.Action = Shared::EmployeeAction::Hire;
        request.Role = EmployeeRole::Cashier;
        // ASSERT_TRUE leaves only this helper when it fails; the calling test carries on with the
        // failure recorded.
        ASSERT_TRUE(Driver.Send("p1", 260, 11, Networking::Protocol::Mapping::RecordJson::Write(request)).Accepted());
    }
    // Simulation steps of 50 ms, each followed by the server tick that commits what it queued.
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) {
            Employees.Tick(50);
            Driver.Tick();
        }
    }
    // Roster keeps the snapshot alive behind the returned reference. The next call overwrites it,
    // so copy a value that must be compared across steps.
    const EmployeeState& Employee(std::size_t index) { return Roster = Employees.Capture(), Roster.Employees[index]; }

    // Members are built in declaration order: Server comes before the Driver that takes it, and
    // World before the Employees runtime that shares it.
    Pellowick::Server::Entry::AuthorityServerEntry Server{std::nullopt, 4, 15.0, 2048, 4194304};
    Economy::Server::EconomyAuthorityRuntime Economy{Economy::Server::Testing::EconomyState(5000)};
    std::shared_ptr<CounterWorld> World = std::make_shared<CounterWorld>();
    EmployeeAuthorityRuntime Employees{{Row(EmployeeRole::Cashier, "employee.cashier"),
                                        Row(EmployeeRole::Restocker, "employee.restocker")},
                                       World,
                                       [this] { return &Economy; }};
    Pellowick::Server::Testing::AuthorityCommandDriver Driver{Server};
    Shared::EmployeeSnapshot Roster;
};

TEST(EmployeeCashier, CashiersTakeStationsInOrdinalOrderAndServe) {
    CounterRoom room;
    room.Hire();
    room.Hire();
    // With two stations, the third cashier finds both taken and must report that none is
    // available.
    room.Hire();
    // 40 steps are 2000 ms. The walks of 3 and 6 units take about 300 and 600 ms, which leaves
    // time to serve.
    room.Run(40);
    EXPECT_EQ(room.Employee(0).StationId, "checkout.10");
    EXPECT_EQ(room.Employee(1).StationId, "checkout.9");
    EXPECT_EQ(room.Employee(2).Reason, "没有可用收银台");
    EXPECT_EQ(room.Employee(0).Activity, EmployeeActivity::Cashier);
    EXPECT_EQ(room.Employee(0).Reason, "收银中");
    EXPECT_GT(room.World->Served, 0);
    EXPECT_TRUE(room.Employees.OwnsStation("employee.1", "checkout.10"));
    EXPECT_TRUE(room.Employees.HasCashierAtStation("checkout.9"));
    EXPECT_FALSE(room.Employees.HasCashierAtStation("checkout.11"));
}

TEST(EmployeeCashier, APlayerAtTheStationSendsTheCashierAsideUntilTheyLeave) {
    CounterRoom room;
    room.Hire();
    room.Run(20);
    ASSERT_EQ(room.Employee(0).Activity, EmployeeActivity::Cashier);
    // Stations() returns a fresh copy on each call, so the runtime sees this flag the next time it
    // asks.
    room.World->Counters[0].PlayerOccupied = true;
    room.Employees.Tick(50);  // decides at once, timer or not
    room.Driver.Tick();
    EXPECT_EQ(room.Employee(0).Activity, EmployeeActivity::WaitingForPlayer);
    EXPECT_EQ(room.Employee(0).Reason, "玩家正在收银");
    // Read after the driver tick, so a checkout committed by that tick is already counted and
    // cannot blur the comparison below.
    const int served = room.World->Served;
    room.Run(20);
    EXPECT_EQ(room.World->Served, served);
    // Tighter than the duty's own 0.15 tolerance: the cashier has to walk all the way to the
    // waiting point.
    EXPECT_LT(EmployeePoint::Distance(room.Employee(0).Position, room.World->Counters[0].WaitingPoint), 0.01f);

    room.World->Counters[0].PlayerOccupied = false;
    // 1500 ms covers the 500 ms retry delay, the one-unit walk back and a new checkout.
    room.Run(30);
    EXPECT_EQ(room.Employee(0).Activity, EmployeeActivity::Cashier);
    EXPECT_GT(room.World->Served, served);
}

TEST(EmployeeCashier, AForeignRefusalBecomesAStatusOfAtMostEightyUnits) {
    CounterRoom room;
    room.Hire();
    room.Run(20);
    std::string refusal;
    for (int i = 0; i < 50; ++i) {
        refusal += "收银";  // 100 UTF-16 units
    }
    room.World->Refusal = refusal;
    room.Run(20);
    // substr counts bytes, and each of these characters takes 3 bytes in UTF-8 but one UTF-16
    // unit. Of 100 characters (300 bytes), 80 characters (240 bytes) remain.
    EXPECT_EQ(room.Employee(0).Reason, refusal.substr(0, 80 * 3));
    EXPECT_FALSE(room.Server.Commands().IsFaulted());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::Server
