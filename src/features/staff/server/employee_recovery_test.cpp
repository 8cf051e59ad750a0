// Stranded employees go back to the entrance; idle employees standing on each other move apart.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/protocol/mapping/record_json.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/economy/server/economy_authority_for_tests.hpp"
#include "features/staff/server/employee_placement.hpp"
#include "features/staff/server/testing/employee_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server {
namespace {

using Shared::EmployeeActivity;

// A square floor of 20 m around the entrance at the origin, at height 0.
class SquareFloorWorld final : public Testing::OpenFloorWorld,
                               public IEmployeeRecoveryWorld,
                               public IEmployeePlacementWorld {
public:
    // Switching this off makes TryStandingPoint fail everywhere, while IsStandingPositionValid
    // goes on judging positions by the floor alone.
    bool StandingPoints = true;
    bool IsStandingPositionValid(const EmployeePoint& p) const override {
        // The height tolerance is 5 cm, so an employee above the entrance counts as stranded even
        // when its x and z are fine.
        return std::fabs(p.X) <= 10.0f && std::fabs(p.Z) <= 10.0f && std::fabs(p.Y) < 0.05f;
    }
    bool TryStandingPoint(const EmployeePoint& desired, EmployeePoint& point) const override {
        // A valid point comes back unchanged, with no snapping, so the tests can work out expected
        // positions straight from the ring geometry.
        if (!StandingPoints || !IsStandingPositionValid(desired)) {
            return false;
        }
        point = desired;
        return true;
    }
};

// A complete authority setup with one ready player, driven through real hire commands. Member
// order matters: World has to exist before Employees is built from it, and Server before Driver.
// The economy is registered ahead of the employees.
struct RecoveryRoom {
    RecoveryRoom() {
        Economy.Register(Server);
        Employees.Register(Server);
        Driver.Ready("p1");
    }
    // Hires `count` cashiers (no stations: they stay idle) and puts them at `positions`.
    void HireAt(const std::vector<EmployeePoint>& positions) {
        for (std::size_t i = 0; i < positions.size(); ++i) {
            Shared::EmployeeRequest request;
            // Request ids are 32 characters and differ only in the last one: the first hire ends
            // in 1, the second in 2. Digits last for nine hires.
            request.RequestId = std::string(31, '0') + static_cast<char>('1' + i);
            request.Action = Shared::EmployeeAction::Hire;
            request.Role = EmployeeRole::Cashier;
            // A failed assertion leaves HireAt only; the calling test goes on with fewer employees
            // than it asked for.
            ASSERT_TRUE(Driver.Send("p1", 260, 11, Networking::Protocol::Mapping::RecordJson::Write(request)).Accepted());
        }
        // A hire request carries no position, so the test edits a captured copy of the roster and
        // commits it as a change.
        auto next = Employees.Capture();
        for (std::size_t i = 0; i < positions.size(); ++i) {
            next.Employees[i].Position = positions[i];
            next.Employees[i].Activity = EmployeeActivity::Idle;
        }
        Employees.Change(next, nullptr).Commit()();
    }
    // One decision: a step and the commit it queued.
    void Decide() {
        Employees.Tick(50);
        Driver.Tick();
    }
    // The reference points into the cached roster, which the next call replaces. Finish with one
    // employee before asking for another, and call again after Decide to see new values.
    const Shared::EmployeeState& At(std::size_t index) const {
        roster = Employees.Capture();
        return roster.Employees.at(index);
    }

    Pellowick::Server::Entry::AuthorityServerEntry Server{std::nullopt, 4, 15.0, 2048, 4194304};
    Economy::Server::EconomyAuthorityRuntime Economy{Economy::Server::Testing::EconomyState(5000)};
    std::shared_ptr<SquareFloorWorld> World = std::make_shared<SquareFloorWorld>();
    EmployeeAuthorityRuntime Employees{{Testing::QuickRow(EmployeeRole::Cashier, "employee.cashier"),
                                        Testing::QuickRow(EmployeeRole::Restocker, "employee.restocker")},
                                       World,
                                       [this] { return &Economy; }};
    Pellowick::Server::Testing::AuthorityCommandDriver Driver{Server};
    mutable Shared::EmployeeSnapshot roster;
};

TEST(EmployeeRecovery, AStrandedEmployeeGoesBackToAFreeSpotAtTheEntrance) {
    RecoveryRoom room;
    room.HireAt({{0.0f, 0.0f, 0.0f}, {40.0f, 0.0f, 3.0f}});  // the second stands off the floor
    room.Decide();  // the first reports that there is no station
    room.Decide();
    const auto& moved = room.At(1);
    EXPECT_EQ(moved.Reason, "重新到岗");
    EXPECT_EQ(moved.Activity, EmployeeActivity::Idle);
    // The employee at the origin blocks ring 0. The first point of ring 1 is at angle 0, which is
    // (1, 0, 0), and 1 m is beyond the 0.9 m spacing.
    EXPECT_FLOAT_EQ(moved.Position.X, 1.0f);  // the entrance is taken: ring 1, the +x side
    EXPECT_NEAR(moved.Position.Z, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(moved.ReturnPoint.X, 1.0f);
    EXPECT_EQ(moved.RemainingMilliseconds, 200);
}

TEST(EmployeeRecovery, WithoutAFreeSpotTheStrandedEmployeeWaits) {
    RecoveryRoom room;
    // Right above the entrance, but 5 m up and so far outside the height tolerance.
    room.HireAt({{0.0f, 5.0f, 0.0f}});
    // Now TryFreeSpawn finds no candidate on any ring, the entrance itself included.
    room.World->StandingPoints = false;
    room.Decide();
    EXPECT_EQ(room.At(0).Reason, "店门口暂时无法到达");
    // The employee is not moved when no spot is found; it keeps its place and waits before trying
    // again.
    EXPECT_FLOAT_EQ(room.At(0).Position.Y, 5.0f);
    EXPECT_EQ(room.At(0).RemainingMilliseconds, 200);
}

TEST(EmployeeRecovery, IdleEmployeesOnTheSameSpotMoveApart) {
    struct Case {
        const char* name;
        EmployeePoint other;
        bool moves;
    };
    // Measured from (3, 0, 3): 0.5 m is inside the 0.9 m spacing. The second case has the same 0.5
    // m but a height difference of 1.2 m, over the 1 m limit. The third is 1 m away on the same
    // floor.
    for (const auto& c : {Case{"half a metre apart", {3.5f, 0.0f, 3.0f}, true},
                          Case{"one floor apart", {3.5f, 1.2f, 3.0f}, false},
                          Case{"a metre apart", {4.0f, 0.0f, 3.0f}, false}}) {
        SCOPED_TRACE(c.name);
        RecoveryRoom room;
        room.World->StandingPoints = true;
        room.HireAt({{3.0f, 0.0f, 3.0f}, c.other});
        room.Decide();
        const auto& first = room.At(0);
        EXPECT_EQ(!first.Route.empty(), c.moves);
        if (c.moves) {
            EXPECT_EQ(first.Activity, EmployeeActivity::Idle);
            EXPECT_EQ(first.Reason, "没有可用收银台");  // keeps its status while it walks away
            // Both employees stand more than 4 m from the origin, so ring 0 is already free and no
            // outer ring is tried.
            EXPECT_FLOAT_EQ(first.Route.back().X, 0.0f);  // the free entrance
            EXPECT_FLOAT_EQ(first.Route.back().Z, 0.0f);
        }
    }
}

// Neither employee is given a position, so both stand on the same spot. The refusal comes from the
// missing placement interface, which TrySeparation tests before it looks at crowding.
TEST(EmployeeRecovery, AWorldWithoutTheCompanionsNeverRelocates) {
    EXPECT_FALSE([] {
        Testing::OpenFloorWorld world;
        Shared::EmployeeSnapshot roster;
        roster.Employees.resize(2);
        roster.Employees[0].Id = "employee.1";
        roster.Employees[1].Id = "employee.2";
        roster.Employees[0].Role = roster.Employees[1].Role = EmployeeRole::Cashier;
        EmployeePoint point;
        return EmployeePlacement::TrySeparation(world, roster.Employees[0], roster, point);
    }());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::Server
