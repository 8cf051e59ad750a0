/*
 * Runs the employee runtime inside a command server and pins what its periodic step does: walking,
 * refunds, queued roster changes and trial endings. SchedulerRoom wires server, economy and
 * employees together over a simple fake world. Requests go in through Driver.Send, while
 * Employees.Tick advances the simulation by the given milliseconds and may queue a change, which
 * Pending() reports. A queued change reaches the roster when Driver.Tick runs, so the tests tick
 * the employees first, then the driver, and read the result from Capture().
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

// Spawning gives the origin and a path is the straight line between its two ends. Clearing
// Walkable refuses the steps while paths are still found, so a test can block a walker that
// already has a route.
class LineWorld final : public IEmployeeWorld {
public:
    bool Walkable = true;
    bool Ready() const override { return true; }
    bool TrySpawn(EmployeePoint& point) const override {
        point = {};
        return true;
    }
    bool TryPath(const EmployeePoint& from, const EmployeePoint& to, std::vector<EmployeePoint>& corners) const override {
        corners = {from, to};
        return true;
    }
    bool CanWalk(const EmployeePoint&, const EmployeePoint&) const override { return Walkable; }
};

// At a hire price of 150, the default refund of 50 percent is 75, while 99 percent gives 148.5 and
// so exposes the rounding. RetryMilliseconds is the 500 that a blocked walker is expected to wait.
Shared::EmployeeRuleData Row(EmployeeRole role, std::string id, std::int32_t refund = 50) {
    Shared::EmployeeRuleData row;
    row.DefinitionId = std::move(id);
    row.Role = static_cast<std::int32_t>(role);
    row.HirePriceCents = 150;
    row.DailyWageCents = 200;
    row.RequiredLevel = 1;
    row.RefundPercent = refund;
    row.AdditionalHireLevels = {1, 1, 1};
    row.MaximumCount = 4;
    row.WalkSpeedMillimetersPerSecond = 1500;
    row.ScanMilliseconds = row.PaymentMilliseconds = row.RestockMilliseconds = 1000;
    row.RetryMilliseconds = 500;
    return row;
}

std::string Request(Shared::EmployeeAction action, EmployeeRole role, std::string id = {}) {
    // Static, so ids do not repeat between tests in one process. The first call writes 101 as hex
    // 65, padded with zeros to 32 digits; the 33rd byte holds the terminator.
    static int serial = 100;
    char requestId[33];
    std::snprintf(requestId, sizeof requestId, "%032x", ++serial);
    Shared::EmployeeRequest request;
    request.RequestId = requestId;
    request.Action = action;
    request.Role = role;
    request.EmployeeId = std::move(id);
    return Networking::Protocol::Mapping::RecordJson::Write(request);
}

struct SchedulerRoom {
    SchedulerRoom() {
        Economy.Register(Server);
        Employees.Register(Server);
        Driver.Ready("p1");
    }
    bool Send(std::string payload) {
        return Driver.Send("p1", 260, 11, std::move(payload)).Accepted();
    }
    std::int64_t Balance() const { return Economy.GetBalance(Economy::Shared::EconomyCurrencyId::Primary); }

    // Members are built in declaration order: Server has to come before Driver, and World before
    // Employees, because each is a constructor argument of the later one. Registration waits for
    // the constructor body, when all of them exist.
    Pellowick::Server::Entry::AuthorityServerEntry Server{std::nullopt, 4, 15.0, 2048, 4194304};
    Economy::Server::EconomyAuthorityRuntime Economy{Economy::Server::Testing::EconomyState(5000)};
    std::shared_ptr<LineWorld> World = std::make_shared<LineWorld>();
    EmployeeAuthorityRuntime Employees{{Row(EmployeeRole::Cashier, "employee.cashier"),
                                        Row(EmployeeRole::Restocker, "employee.restocker", 99),
                                        Row(EmployeeRole::Security, "employee.guard")},
                                       World,
                                       [this] { return &Economy; }};
    Pellowick::Server::Testing::AuthorityCommandDriver Driver{Server};
};

TEST(EmployeeScheduler, AdvanceWalksAtTheEmployeeSpeed) {
    SchedulerRoom room;
    EmployeeState e;
    e.Role = EmployeeRole::Cashier;
    e.SpeedMillimetersPerSecond = 1500;
    e.Route = {{1.0f, 0.0f, 0.0f}};
    // 1500 mm/s over 50 ms is 75 mm, so the walker covers 0.075 of this leg and keeps the corner
    // as its target.
    room.Employees.Advance(e, 50);
    EXPECT_FLOAT_EQ(e.Position.X, 0.075f);
    EXPECT_FLOAT_EQ(e.FacingDirection.X, 1.0f);

    EmployeeState near;
    near.Role = EmployeeRole::Cashier;
    near.SpeedMillimetersPerSecond = 1500;
    // The first corner lies 0.0005 past the 0.075 budget. It still counts as reached, the position
    // lands exactly on it, and nothing is left to start along Z.
    near.Route = {{0.0755f, 0.0f, 0.0f}, {0.0755f, 0.0f, 1.0f}};
    room.Employees.Advance(near, 50);
    EXPECT_EQ(near.Route.size(), 1u);  // reached within the slack; the rest of the budget is spent
    EXPECT_FLOAT_EQ(near.Position.X, 0.0755f);
    EXPECT_FLOAT_EQ(near.Position.Z, 0.0f);

    EmployeeState two;
    two.Role = EmployeeRole::Cashier;
    two.SpeedMillimetersPerSecond = 1500;
    // Both corners fit in one step of 0.075: 0.05 to the first and 0.02 more to the second.
    two.Route = {{0.05f, 0.0f, 0.0f}, {0.07f, 0.0f, 0.0f}};
    room.Employees.Advance(two, 50);
    EXPECT_TRUE(two.Route.empty());

    room.World->Walkable = false;
    // The copy still has its unfinished route from the first case, so it has a step for the world
    // to refuse.
    EmployeeState blocked = e;
    room.Employees.Advance(blocked, 50);
    EXPECT_TRUE(blocked.NavigationBlocked);
    EXPECT_EQ(blocked.Reason, "路径受阻");
    EXPECT_EQ(blocked.RemainingMilliseconds, 500);
}

TEST(EmployeeScheduler, ADismissedEmployeeLeavesWithItsRefund) {
    SchedulerRoom room;
    ASSERT_TRUE(room.Send(Request(Shared::EmployeeAction::Hire, EmployeeRole::Cashier)));
    ASSERT_TRUE(room.Send(Request(Shared::EmployeeAction::Hire, EmployeeRole::Restocker)));
    // 5000 less two hires at 150.
    EXPECT_EQ(room.Balance(), 4700);
    ASSERT_TRUE(room.Send(Request(Shared::EmployeeAction::Dismiss, EmployeeRole::Cashier, "employee.1")));
    ASSERT_TRUE(room.Send(Request(Shared::EmployeeAction::Dismiss, EmployeeRole::Restocker, "employee.2")));

    // This step queues the first dismissal. The next one finds it still waiting and must not add
    // the second, hence a single commit below.
    room.Employees.Tick(50);
    EXPECT_TRUE(room.Employees.Pending());
    room.Employees.Tick(50);  // one roster change at a time
    auto outcome = room.Driver.Tick();
    ASSERT_EQ(outcome.Commits.size(), 1u);
    ASSERT_EQ(outcome.Commits[0].Events.size(), 2u);
    EXPECT_EQ(outcome.Commits[0].Events[0]->TypeId, 311);
    EXPECT_EQ(room.Balance(), 4775);  // 150 x 50 %
    EXPECT_EQ(room.Employees.Capture().Employees.size(), 1u);

    room.Employees.Tick(50);  // 150 x 99 % truncates to 148: credited too
    outcome = room.Driver.Tick();
    ASSERT_EQ(outcome.Commits.size(), 1u);
    EXPECT_EQ(room.Balance(), 4923);
    EXPECT_TRUE(room.Employees.Capture().Employees.empty());
}

TEST(EmployeeScheduler, WalkingAndClocksGoOnWhileAChangeIsQueued) {
    SchedulerRoom room;
    ASSERT_TRUE(room.Send(Request(Shared::EmployeeAction::Hire, EmployeeRole::Security)));
    room.Employees.Tick(50);
    ASSERT_TRUE(room.Employees.Pending());  // the guard reports its patrol
    // Read while the patrol change is still waiting, so the difference proves that a queued change
    // does not stop the clock.
    const auto before = room.Employees.SimulationMilliseconds();
    room.Employees.Tick(50);
    EXPECT_EQ(room.Employees.SimulationMilliseconds(), before + 50);
    room.Driver.Tick();
    EXPECT_FALSE(room.Employees.Pending());
    EXPECT_EQ(room.Employees.Capture().Employees[0].Reason, "看家巡逻");
    room.Employees.Tick(50);
    EXPECT_FALSE(room.Employees.Pending());  // nothing new to publish
}

TEST(EmployeeScheduler, AStaleQueuedChangeIsDroppedAndTheNextStepDecidesAgain) {
    SchedulerRoom room;
    ASSERT_TRUE(room.Send(Request(Shared::EmployeeAction::Hire, EmployeeRole::Security)));
    room.Employees.Tick(50);
    ASSERT_TRUE(room.Employees.Pending());
    auto next = room.Employees.Capture();
    next.Employees[0].CustomName = "Rex";
    // Commit() returns a callable, and calling it applies the plan at once, past the command
    // queue. The queued patrol change was built on the roster as it stood before the rename, which
    // makes it stale.
    room.Employees.Change(next, nullptr).Commit()();  // another change commits first
    room.Driver.Tick();
    EXPECT_EQ(room.Server.Commands().DroppedStaleSystemPlanCount(), 1);
    EXPECT_FALSE(room.Server.Commands().IsFaulted());
    // Dropping the plan must also clear the pending mark; otherwise planners such as
    // PlanCouponHire would go on answering that the runtime is busy.
    EXPECT_FALSE(room.Employees.Pending());
    room.Employees.Tick(50);
    room.Driver.Tick();
    // Reason and name are both present because the new change starts from the renamed roster
    // instead of overwriting it.
    EXPECT_EQ(room.Employees.Capture().Employees[0].Reason, "看家巡逻");
    EXPECT_EQ(room.Employees.Capture().Employees[0].CustomName, "Rex");
}

TEST(EmployeeScheduler, ExpiredTrialsLeave) {
    SchedulerRoom room;
    room.Employees.CashierTrialUtcNow = [] { return std::int64_t{5000}; };
    // This plan is checked and thrown away. Building a plan leaves the roster alone, so the next
    // line can build the same hire again for the queue.
    ASSERT_TRUE(room.Employees.PlanCouponHire(EmployeeRole::Cashier, true).Accepted());
    room.Server.Commands().EnqueueSystemPlan("trial", room.Employees.PlanCouponHire(EmployeeRole::Cashier, true));
    room.Driver.Tick();
    ASSERT_EQ(room.Employees.Capture().Employees.size(), 1u);
    // The clock set above plays no part here: a coupon-hired cashier carries no deadline, so its
    // end depends on the CashierTrialActive hook alone.
    room.Employees.Tick(50);  // no trial benefit hook: the trial cashier ends
    room.Driver.Tick();
    EXPECT_TRUE(room.Employees.Capture().Employees.empty());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::Server
