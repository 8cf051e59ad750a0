/*
 * Tests change the public fields of the scripted world between steps, and the authority meets the
 * change at its next query, since both sides hold the same world object. A step ticks the
 * authority and then the driver, whose commits are handed back and also gathered in order. An
 * accepted bite has two traces, a line in the world's list and an event in the plan, so a test can
 * check either. The lookup helpers capture the authority's state afresh on each call.
 */
#pragma once

// A dog authority on a real server entry with a scripted store: guard employees, a home, roam points, players,
// thieves (nearest first), straight-line walking (blocked on request), and the bite recorded as event 9201.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/staff/guard_dog/server/dog_authority.hpp"

namespace Quorvane::Pellowick::Features::StoreDog::Testing {

namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;
namespace Commands = ::Quorvane::Pellowick::Server::Commands;
using Shared::DogPoint;

constexpr std::uint16_t BiteEvent = 9201;

class FakeDogWorld final : public Server::IStoreDogWorld,
                           public Server::IStoreDogRoster,
                           public Server::IStoreDogEmployeeWorld {
public:
    std::vector<Shared::DogEmployment> guards;
    std::optional<DogPoint> home = DogPoint{0.0f, 0.0f, 0.0f};
    std::vector<DogPoint> roam;
    // The transparent comparator lets find take a string_view without building a string. The map
    // also fixes the order of iteration by id, which settles ties between thieves.
    std::map<std::string, DogPoint, std::less<>> players, thieves;
    std::set<std::string, std::less<>> busyHands, beggars;
    bool blocked = false;
    bool biteRefused = false;
    // False: every thief is offered whatever range the dog asks for (a world that ignores the range).
    bool honoursRange = true;
    std::vector<std::string> bites;

    std::vector<Shared::DogEmployment> CaptureGuards() const override { return guards; }
    std::string HostId() const override { return "host"; }
    // Without a home the caller's point is left untouched.
    bool TryHome(DogPoint& point) const override {
        if (home) {
            point = *home;
        }
        return home.has_value();
    }
    // An unknown player is refused, and the reach is inclusive: at a reach of 2.5 a player exactly
    // 2.5 away may pet.
    bool CanPet(std::string_view player, const DogPoint& dog, float reach) const override {
        const auto found = players.find(player);
        return found != players.end() && !busyHands.contains(player) &&
               Shared::DogWire::Distance(found->second, dog) <= reach;
    }
    bool TryPlayer(std::string_view player, DogPoint& point) const override {
        const auto found = players.find(player);
        if (found == players.end()) {
            return false;
        }
        point = found->second;
        return true;
    }
    // The id and point are written only on a match, and best stays infinite when nothing matched,
    // which is what the result reports. The comparison is strict, so of two thieves equally far
    // away the first by id wins. With range 4 and thieves at 3 and 5 the one at 3 is given; with
    // range 0 both qualify and the nearer still wins.
    bool TryThief(const DogPoint& origin, std::string_view preferred, float range, std::string& id,
                  DogPoint& point) const override {
        float best = INFINITY;
        for (const auto& [thief, at] : thieves) {
            const float d = Shared::DogWire::Distance(origin, at);
            const bool inRange = !honoursRange || range <= 0.0f || d <= range;
            if ((preferred.empty() || thief == preferred) && inRange && d < best) {
                best = d;
                id = thief;
                point = at;
            }
        }
        return std::isfinite(best);
    }
    bool TryCompanion(const DogPoint&, std::string&, DogPoint&, bool&) const override { return false; }
    bool IsBegging(std::string_view player) const override { return beggars.contains(player); }
    bool TryRoam(std::int32_t index, DogPoint& point) const override {
        if (roam.empty()) {
            return TryHome(point);
        }
        // Index 5 with three points gives point 2. A negative index becomes a large unsigned
        // number in the cast, so the remainder still lies inside the list.
        point = roam[static_cast<std::size_t>(index) % roam.size()];
        return true;
    }
    bool Move(const DogPoint& from, const DogPoint& to, float step, DogPoint& next) const override {
        if (blocked) {
            return false;
        }
        const float d = Shared::DogWire::Distance(from, to);
        // The fraction of the way to go, held at 1 within one step so that the dog does not
        // overshoot: 4 metres with a step of 1 gives 0.25.
        const float t = d <= step || d == 0.0f ? 1.0f : step / d;
        // The new point is computed in full before it is assigned, so next may be the same object
        // as from.
        next = {from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t, from[2] + (to[2] - from[2]) * t};
        return true;
    }
    // The number of arguments tells the two Catch overloads apart. ADD_FAILURE marks the test as
    // failed but does not leave the function, so a plan must still be returned.
    Commands::AuthorityCommandPlan Catch(std::string_view, const DogPoint&, float) override {
        ADD_FAILURE() << "the employee world's Catch is preferred";
        return Commands::AuthorityCommandPlan::Reject(Commands::AuthorityCommandRejection::Conflict, "no");
    }
    Commands::AuthorityCommandPlan Catch(std::string_view employee, std::string_view thief, const DogPoint&,
                                         float) override {
        if (biteRefused) {
            return Commands::AuthorityCommandPlan::Reject(Commands::AuthorityCommandRejection::Conflict,
                                                          "Dog bite target is no longer reachable.");
        }
        const auto what = std::string(employee) + " bites " + std::string(thief);
        // The bite is noted when the action runs, not when Catch returns, so a plan that is
        // dropped leaves the list unchanged. The text is captured by value because the views
        // passed in may be gone by then; the world itself must outlive the plan.
        return Commands::AuthorityCommandPlan::Accept([this, what] { bites.push_back(what); },
                                                      {Protocol::DomainEventRecord{BiteEvent, 1, "{}"}});
    }
};

inline DataTables::StoreDogRuleData Rules() {
    // Values are matched by position, so a field inserted into or moved within StoreDogRuleData
    // shifts their meaning here.
    return {1.5f, 4.0f, 10.0f, 1.0f, 1.5f, 2.5f, 2000, 600, 1000, 1000, 3000, 10000};
}

struct DogRoom {
    // The body runs after the members are built, so the authority already has its server when that
    // is initialised, started and activated, in this order. EXPECT is used because gtest's ASSERT
    // macros cannot return from a constructor.
    DogRoom() {
        Driver.Ready("host");
        Driver.Ready("p1");
        Driver.Ready("p2");
        EXPECT_TRUE(Server.InitializeAsync({}).IsCompletedSuccessfully());
        EXPECT_TRUE(Server.StartAsync({}).IsCompletedSuccessfully());
        Server.ActivateSession();
    }

    void Hire(const std::string& id, DogPoint entrance = {0.0f, 0.0f, 0.0f}) {
        World->guards.push_back({id, true, std::move(entrance)});
    }

    std::vector<Protocol::CommitMessage> Step(std::int64_t milliseconds = 50) {
        // The authority goes first, so that what it submits can come out in the commits of the
        // same step. Only the authority is given the milliseconds.
        Authority.Tick(milliseconds);
        auto commits = Driver.Tick().Commits;
        All.insert(All.end(), commits.begin(), commits.end());
        return commits;
    }

    Shared::DogState Dog(const std::string& id = "employee.4") const {
        for (const auto& dog : Authority.CaptureAll().Dogs) {
            if (dog.EmployeeId == id) {
                return dog;
            }
        }
        // An unknown id yields a default state: not spawned, revision 0, and the default employee
        // id rather than the one asked for.
        return {};
    }

    bool StepUntil(Shared::DogActivity activity, const std::string& id = "employee.4", int steps = 600) {
        for (int i = 0; i < steps; ++i) {
            // Spawned is tested as well because a missing dog also reports Rest. The test precedes
            // the step, so a dog already in the activity costs no time; 600 steps of 50 ms cover
            // 30 seconds.
            if (Dog(id).Spawned && Dog(id).Activity == activity) {
                return true;
            }
            Step();
        }
        return false;
    }

    ::Quorvane::Pellowick::Server::Testing::AuthorityCommandOutcome Pet(const std::string& player,
                                                                        const std::string& id = "employee.4") {
        // Uses the revision the dog has at this moment, or 0 when there is no such dog.
        return Driver.Send(player, Shared::DogWire::Command, Shared::DogWire::Schema,
                           Protocol::Mapping::RecordJson::Write(Shared::DogPetRequest{Dog(id).Revision, id}));
    }

    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry Server{std::nullopt, 5, 30.0, 2048, 4194304};
    // Members are built in the order they are declared, so the server and the world must stay
    // above the authority that takes both.
    std::shared_ptr<FakeDogWorld> World = std::make_shared<FakeDogWorld>();
    Server::StoreDogAuthority Authority{&Server, Rules(), World};
    ::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver Driver{Server};
    std::vector<Protocol::CommitMessage> All;
};

inline std::vector<std::uint16_t> TypesOf(const Protocol::CommitMessage& commit) {
    std::vector<std::uint16_t> types;
    for (const auto& event : commit.Events) {
        // A null event is listed as 0, which keeps the positions equal to those in the commit.
        types.push_back(event ? event->TypeId : 0);
    }
    return types;
}

}  // namespace Quorvane::Pellowick::Features::StoreDog::Testing
