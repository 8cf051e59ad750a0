/*
 * Exercises the cleaner duty from hire to swept floor, using the employee and economy runtimes
 * over small fake worlds. One world offers litter and a sweep that can be refused; the other lacks
 * the cleaning interface altogether. The room template takes either, so hiring and stepping are
 * the same in both cases. Sweeps change the floor only when their plan commits, which is why each
 * simulation step is followed by a server tick.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/protocol/mapping/record_json.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/economy/server/economy_authority_for_tests.hpp"
#include "features/staff/server/employee_authority.hpp"
#include "features/staff/server/testing/employee_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server {
namespace {

using Shared::EmployeeActivity;
using Shared::EmployeeState;

// An open floor with litter: a litter item can be swept from the point beside it.
class LitterWorld final : public Testing::OpenFloorWorld, public IEmployeeCleaningWorld {
public:
    std::vector<EmployeeLitter> Items;
    // While set, Clean rejects its plan and the litter stays on the floor.
    bool Refuse = false;
    std::vector<std::string> Swept;

    std::vector<EmployeeLitter> Litter() const override { return Items; }
    bool TryCleanPoint(const EmployeePoint&, const EmployeeLitter& litter, EmployeePoint& point) const override {
        // Stands half a unit to the lower X side, so litter at X 4.0 is swept from X 3.5. It
        // succeeds for any item; reachability is left to the path functions.
        point = {litter.Position.X - 0.5f, 0.0f, litter.Position.Z};
        return true;
    }
    AuthorityCommandPlan Clean(const EmployeeState& e) override {
        if (Refuse) {
            return AuthorityCommandPlan::Reject(Pellowick::Server::Commands::AuthorityCommandRejection::Conflict,
                                                "垃圾不可到达。");
        }
        // Copied now because the action runs later, at commit, when the employee passed in may
        // have changed or gone.
        const std::string id = e.LitterId;
        return AuthorityCommandPlan::Accept(
            [this, id] {
                Swept.push_back(id);
                // Removing the item here makes the next Litter() call omit it, so a committed
                // sweep is not offered again.
                std::erase_if(Items, [&](const EmployeeLitter& l) { return l.Id == id; });
            },
            {{395, 2, "{}"}});
    }
};

// Implements just IEmployeeWorld and leaves stations and checkout to the base class, so a runtime
// given this world has no cleaning service to find.
class BareWorld final : public IEmployeeWorld {
public:
    bool Ready() const override { return true; }
    bool TrySpawn(EmployeePoint& point) const override {
        point = {};
        return true;
    }
    bool TryPath(const EmployeePoint&, const EmployeePoint&, std::vector<EmployeePoint>&) const override { return true; }
    bool CanWalk(const EmployeePoint&, const EmployeePoint&) const override { return true; }
};

Shared::EmployeeRuleData Row(EmployeeRole role, std::string id) { return Testing::QuickRow(role, std::move(id)); }

// The world type is a parameter so that Floor keeps its concrete type and tests can reach members
// such as Items and Refuse.
template <class World>
struct CleaningRoom {
    CleaningRoom() {
        Economy.Register(Server);
        Employees.Register(Server);
        Driver.Ready("p1");
    }
    void Hire() {
        // Shared by all rooms of the same World type, as each template instance has its own
        // static. The first id ends in 385, the hex form of 901.
        static int serial = 900;
        char id[33];
        std::snprintf(id, sizeof id, "%032x", ++serial);
        Shared::EmployeeRequest request;
        request.RequestId = id;
        request.Action = Shared::EmployeeAction::Hire;
        request.Role = EmployeeRole::Cleaner;
        ASSERT_TRUE(Driver.Send("p1", 260, 11, Networking::Protocol::Mapping::RecordJson::Write(request)).Accepted());
    }
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) {
            Employees.Tick(50);
            Driver.Tick();
        }
    }
    // Returns a copy, since the captured snapshot is a temporary that dies at the end of the
    // statement.
    EmployeeState Employee(std::size_t index) { return Employees.Capture().Employees[index]; }

    Pellowick::Server::Entry::AuthorityServerEntry Server{std::nullopt, 4, 15.0, 2048, 4194304};
    Economy::Server::EconomyAuthorityRuntime Economy{Economy::Server::Testing::EconomyState(5000)};
    std::shared_ptr<World> Floor = std::make_shared<World>();
    EmployeeAuthorityRuntime Employees{{Row(EmployeeRole::Cashier, "employee.cashier"),
                                        Row(EmployeeRole::Restocker, "employee.restocker"),
                                        Row(EmployeeRole::Cleaner, "employee.cleaner")},
                                       Floor,
                                       [this] { return &Economy; }};
    Pellowick::Server::Testing::AuthorityCommandDriver Driver{Server};
};

TEST(EmployeeCleaner, CleanersSweepWithoutSharingALitterItem) {
    CleaningRoom<LitterWorld> room;
    // Listed with b before a at the same spot, so taking the first entry would fail the check;
    // only the id tie-break gives litter.a to the first cleaner.
    room.Floor->Items = {{"litter.b", {4.0f, 0.0f, 0.0f}}, {"litter.a", {4.0f, 0.0f, 0.0f}}};
    room.Hire();
    room.Hire();
    // Few enough steps that both assignments are still held when they are read; the sweeps come in
    // the longer run below.
    room.Run(3);
    EXPECT_EQ(room.Employee(0).LitterId, "litter.a");  // equal distance: ordinal id order
    EXPECT_EQ(room.Employee(1).LitterId, "litter.b");
    room.Run(40);
    // Sorted because the test asks that each item is swept exactly once, not which sweep commits
    // first. A duplicate would still show as an extra entry.
    std::sort(room.Floor->Swept.begin(), room.Floor->Swept.end());
    EXPECT_EQ(room.Floor->Swept, (std::vector<std::string>{"litter.a", "litter.b"}));
    EXPECT_EQ(room.Employee(0).Reason, "地面干净");
}

TEST(EmployeeCleaner, ARefusedSweepDefersTheItem) {
    CleaningRoom<LitterWorld> room;
    room.Floor->Items = {{"litter.a", {2.0f, 0.0f, 0.0f}}};
    room.Floor->Refuse = true;
    room.Hire();
    room.Run(30);
    EXPECT_TRUE(room.Floor->Swept.empty());
    // The item still lies there, so the cleaner reports waiting for litter it can sweep and not a
    // finished floor.
    EXPECT_EQ(room.Employee(0).Reason, "等待可清扫垃圾");
    room.Floor->Refuse = false;
    room.Run(40);  // the deferral runs out after five retry periods
    EXPECT_EQ(room.Floor->Swept, (std::vector<std::string>{"litter.a"}));
}

// The hire itself is accepted; the lack of the service shows up later as an idle cleaner with a
// reason.
TEST(EmployeeCleaner, WithoutTheCleaningServiceACleanerWaits) {
    CleaningRoom<BareWorld> room;
    room.Hire();
    room.Run(3);
    EXPECT_EQ(room.Employee(0).Reason, "清洁服务未就绪");
    EXPECT_EQ(room.Employee(0).Activity, EmployeeActivity::Idle);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::Server
