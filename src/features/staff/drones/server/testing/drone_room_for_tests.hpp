/*
 * Lets a test play a drone's whole haul step by step and look at the commits that come out. The
 * test edits the fake world's public fields, and the authority reads them through the world
 * interface on its next tick. Each step ticks the authority first and the command driver second,
 * so a change the authority queues is there for the driver to process. Plans from the fake world
 * alter nothing until they commit. A test normally calls Start once, then Step or StepUntil, and
 * reads the collected commits or the world's own log.
 */
#pragma once

// A drone authority on a real server entry with a scripted stockroom: one pad at the origin, boxes and rack
// slots by id (a picked-up box leaves the list), straight-line routes, steps blocked on request, and inventory plans
// recorded as events 9101 (pickup), 9102 (drop into a slot) and 9103 (release on the floor).

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/staff/drones/server/drone_authority.hpp"

namespace Quorvane::Pellowick::Features::Drones::Testing {

namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;
namespace Commands = ::Quorvane::Pellowick::Server::Commands;
using Shared::DronePoint;

constexpr std::uint16_t PickupEvent = 9101;
constexpr std::uint16_t DropEvent = 9102;
constexpr std::uint16_t ReleaseEvent = 9103;

struct FakeSlot {
    DronePoint Approach;
    DronePoint Destination;
};

class FakeDroneWorld final : public Server::IDroneWorld {
public:
    // Emptying this or giving it another id makes the next tick take the pad-change path.
    std::optional<std::string> pad = "pad.1";
    bool padAvailable = true;
    DronePoint home{0.0f, 0.5f, 0.0f};
    // Ordered by id, which decides the job FindJob picks; std::less<> allows lookup by string_view
    // without building a string.
    std::map<std::string, DronePoint, std::less<>> boxes;
    std::map<std::string, FakeSlot, std::less<>> slots;
    // Fails routes and steps alike, but not FindJob, so a job can be offered that cannot be
    // reached.
    bool blocked = false;
    std::vector<std::string> committed;

    std::string HostId() const override { return "host"; }
    bool TryPad(std::string& padId, DronePoint& at, bool& available) const override {
        if (!pad) {
            return false;
        }
        padId = *pad;
        at = home;
        available = padAvailable;
        return true;
    }
    bool CanControl(std::string_view player, std::string_view) const override { return player != "stranger"; }
    // Boxes are checked before slots, so with both lists empty the notice is None, not Full. The
    // origin plays no part: the first box and first slot by id are paired.
    std::optional<Shared::DroneJob> FindJob(const DronePoint&, Shared::DroneNotice& notice) override {
        if (boxes.empty()) {
            notice = Shared::DroneNotice::None;
            return std::nullopt;
        }
        if (slots.empty()) {
            notice = Shared::DroneNotice::Full;
            return std::nullopt;
        }
        const auto& box = *boxes.begin();
        const auto& slot = *slots.begin();
        return Shared::DroneJob{box.first, slot.first, box.second, slot.second.Approach, slot.second.Destination};
    }
    bool TryBox(std::string_view id, DronePoint& position) const override {
        const auto found = boxes.find(id);
        if (found == boxes.end()) {
            return false;
        }
        position = found->second;
        return true;
    }
    bool TrySlot(std::string_view id, DronePoint& approach, DronePoint& destination) const override {
        const auto found = slots.find(id);
        if (found == slots.end()) {
            return false;
        }
        approach = found->second.Approach;
        destination = found->second.Destination;
        return true;
    }
    bool TryRoute(const DronePoint&, const DronePoint& to, bool, std::string_view,
                  Server::DroneRoute& route) const override {
        // The single point is filled in even when the result is false.
        route = {to};
        return !blocked;
    }
    bool ClearStep(const DronePoint&, const DronePoint&, bool, std::string_view) const override { return !blocked; }
    Commands::AuthorityCommandPlan Pickup(std::string_view, std::string_view box, const DronePoint&) override {
        auto plan = Plan(PickupEvent, "pickup " + std::string(box));
        // The box leaves the list on commit, not when the plan is made, so TryBox still finds it
        // while the plan waits. The commit uses this world, which must still exist then.
        return Commands::AuthorityCommandPlan::Accept(
            [this, inner = plan.Commit(), id = std::string(box)] {
                inner();
                boxes.erase(id);  // the inventory now shows it held
            },
            plan.Events());
    }
    Commands::AuthorityCommandPlan Drop(std::string_view, std::string_view box, std::string_view slot,
                                        const DronePoint&) override {
        // The slot stays in the list after the drop, so the next job can be given the same one.
        return Plan(DropEvent, "drop " + std::string(box) + " " + std::string(slot));
    }
    Commands::AuthorityCommandPlan Release(std::string_view, std::string_view box, const DronePoint&) override {
        return Plan(ReleaseEvent, "release " + std::string(box));
    }

private:
    Commands::AuthorityCommandPlan Plan(std::uint16_t type, std::string what) {
        // The text is logged inside the commit, so `committed` shows plans that took effect, in
        // that order, and not those merely asked for.
        return Commands::AuthorityCommandPlan::Accept([this, what] { committed.push_back(what); },
                                                      {Protocol::DomainEventRecord{type, 1, "{}"}});
    }
};

// Values are matched to the fields of DroneRuleData by position, so a change of field order there
// changes these rules too.
inline DataTables::DroneRuleData Rules() { return {4.0f, 2.0f, 3.0f, 1.0f, 200, 200, 500}; }

struct DroneRoom {
    // With activate false the session is not started, for tests of a drone that must stand still.
    // "host" matches HostId, and "stranger" is the player CanControl refuses.
    explicit DroneRoom(bool second = false, bool activate = true)
        : Authority(&Server, Rules(), World, second), Driver(Server) {
        Driver.Ready("host");
        Driver.Ready("p1");
        Driver.Ready("stranger");
        if (activate) {
            EXPECT_TRUE(Server.InitializeAsync({}).IsCompletedSuccessfully());
            EXPECT_TRUE(Server.StartAsync({}).IsCompletedSuccessfully());
            Server.ActivateSession();
        }
    }

    std::vector<Protocol::CommitMessage> Step() {
        // At 50 ms a step, a wait of 200 ms is over on the fourth step after it was set.
        Authority.Tick(50);
        auto commits = Driver.Tick().Commits;
        for (const auto& commit : commits) {
            All.push_back(commit);
        }
        return commits;
    }

    // Steps until the drone is in `phase` (at most `steps`); false when it never gets there.
    bool StepUntil(Shared::DronePhase phase, int steps = 400) {
        for (int i = 0; i < steps; ++i) {
            // A pending change could still move the drone on, so the phase counts once nothing is
            // queued. The default 400 steps cover 20 simulated seconds.
            if (Authority.Capture().Phase == phase && !Authority.Pending()) {
                return true;
            }
            Step();
        }
        return Authority.Capture().Phase == phase;
    }

    ::Quorvane::Pellowick::Server::Testing::AuthorityCommandOutcome Switch(bool enabled,
                                                                           const std::string& player = "p1") {
        // Uses the revision at the time of the call and the world's pad, which can differ from the
        // drone's own until a step has run.
        return Driver.Send(player, Authority.CommandTypeId(), Shared::DroneWire::Schema,
                           Protocol::Mapping::RecordJson::Write(
                               Shared::DroneRequest{Authority.Capture().Revision, World->pad.value_or(""), enabled}));
    }

    // Puts the drone on its pad, switched on.
    void Start() {
        Step();  // the fresh state on the pad
        // A failed ASSERT leaves Start but not the calling test, which goes on unless it checks
        // for the failure.
        ASSERT_TRUE(Switch(true).Accepted());
    }

    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry Server{std::nullopt, 5, 30.0, 2048, 4194304};
    std::shared_ptr<FakeDroneWorld> World = std::make_shared<FakeDroneWorld>();
    // Declared after Server and World because members are built in this order and its constructor
    // uses both.
    Server::DroneAuthority Authority;
    ::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver Driver;
    std::vector<Protocol::CommitMessage> All;
};

inline std::vector<std::uint16_t> TypesOf(const Protocol::CommitMessage& commit) {
    std::vector<std::uint16_t> types;
    for (const auto& event : commit.Events) {
        // A null event is listed as 0, so positions still match those in the commit.
        types.push_back(event ? event->TypeId : 0);
    }
    return types;
}

}  // namespace Quorvane::Pellowick::Features::Drones::Testing
