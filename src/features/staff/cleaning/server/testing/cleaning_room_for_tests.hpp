/*
 * Lets a test set up the world by writing public fields, move time by hand and read back the
 * commits that result. The room shares one fake world with the authority, so a change made through
 * World between steps is seen at the next query. Step advances the authority first and the command
 * driver second, then returns what was published; Sweep sends a player's request through the same
 * driver. ChangeOf and TypesOf unpack the events of a returned commit for comparison.
 */
#pragma once

// A cleaning authority on a real server entry with a scripted world: customers by id, drop and test points,
// who may sweep, and who sees what. The rules are the packaged row's, with a short delay so drops come soon.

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
#include "features/staff/cleaning/server/cleaning_authority.hpp"

namespace Quorvane::Pellowick::Features::Cleaning::Testing {

namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;

// The answers come straight from the fields and ignore most arguments: distance, radius and the
// litter itself play no part. A test for those has to look at what was asked, as with reachAsked.
class FakeCleaningWorld final : public Server::ICleaningWorld {
public:
    std::int32_t day = 3;
    std::vector<Server::CleaningCustomer> customers;
    std::map<std::string, std::vector<float>, std::less<>> dropPoints;  // a customer without one has no floor
    std::set<std::string, std::less<>> sweepers{"p1", "p2"};
    // Reset this to make TryTestPosition fail, as if there were no free floor in front of the
    // player.
    std::optional<std::vector<float>> testPoint = std::vector<float>{1.0f, 0.0f, 2.0f};
    bool seesEverything = true;
    // Each reach passed to CanClean, in call order; mutable because CanClean is const.
    mutable std::vector<float> reachAsked;

    std::int32_t Day() const override { return day; }
    std::vector<Server::CleaningCustomer> Customers() const override { return customers; }
    bool TryDropPosition(std::string_view id, std::vector<float>& position) const override {
        const auto found = dropPoints.find(id);
        if (found != dropPoints.end()) {
            position = found->second;
            return true;
        }
        // `position` is left untouched when the customer has no drop point.
        return false;
    }
    bool CanClean(std::string_view player, const Shared::LitterState&, float reach) const override {
        reachAsked.push_back(reach);
        return sweepers.contains(player);
    }
    bool TryTestPosition(std::string_view, float, std::vector<float>& position) const override {
        if (testPoint) {
            position = *testPoint;
        }
        return testPoint.has_value();
    }
    bool IsNearVisible(std::string_view, const std::vector<float>&, float) const override { return seesEverything; }

    // A customer that drops at (index, 0, 0).
    void AddCustomer(const std::string& id, std::uint64_t seed, bool natural = true) {
        customers.push_back({id, seed, true, natural});
        // The size is read after the push, so the first customer drops at x = 1 and the second at
        // x = 2.
        dropPoints[id] = {static_cast<float>(customers.size()), 0.0f, 0.0f};
    }
};

// A chance of 100 percent and a delay of 0 to 0 ms take the luck out of whether and when a
// customer drops. Tests that need other limits can change the returned copy and pass it to
// CleaningRoom.
inline DataTables::CleaningRuleData Rules() {
    DataTables::CleaningRuleData rules;
    rules.StartDay = 2;
    rules.CustomerChancePercent = 100;
    rules.MinimumDelayMilliseconds = 0;
    rules.MaximumDelayMilliseconds = 0;
    rules.SpawnIntervalMilliseconds = 15000;
    rules.MaximumLitter = 24;
    rules.CleanReachMeters = 1.6f;
    rules.ServerReachMeters = 2.5f;
    rules.CleanCooldownMilliseconds = 400;
    rules.DirtGraceMilliseconds = 20000;
    rules.NoticeRadiusMeters = 4.0f;
    rules.DirtCountThreshold = 3;
    rules.SatisfactionPenalty = 10;
    rules.GmSpawnDistanceMeters = 1.5f;
    // Saved litter must use one of these ids, or ValidateSave refuses it; GoodSave relies on
    // litter.can and litter.cup.
    rules.Kinds = {{"litter.wrapper", 40}, {"litter.can", 30}, {"litter.cup", 20}, {"litter.banana_peel", 10}};
    return rules;
}

struct CleaningRoom {
    // Both players are made ready before any activation. With activate = false the server is left
    // unstarted, which a restore needs; the test then runs the same three calls itself.
    explicit CleaningRoom(const DataTables::CleaningRuleData& rules = Rules(), bool development = true,
                          bool activate = true)
        : Authority(&Server, World, rules, development), Driver(Server) {
        Driver.Ready("p1");
        Driver.Ready("p2");
        if (activate) {
            EXPECT_TRUE(Server.InitializeAsync({}).IsCompletedSuccessfully());
            EXPECT_TRUE(Server.StartAsync({}).IsCompletedSuccessfully());
            Server.ActivateSession();
        }
    }

    // One simulation step, then one processor tick; the commits it published.
    std::vector<Protocol::CommitMessage> Step(std::int64_t milliseconds = 50) {
        // The authority goes first so that what it queues in this step can be published by the
        // driver tick that follows.
        Authority.Tick(milliseconds);
        return Driver.Tick().Commits;
    }

    ::Quorvane::Pellowick::Server::Testing::AuthorityCommandOutcome Sweep(const std::string& player,
                                                                          const std::string& litterId) {
        return Driver.Send(player, Shared::CleaningWire::Clean, Shared::CleaningWire::Schema,
                           Protocol::Mapping::RecordJson::Write(Shared::CleanLitterRequest{litterId}));
    }

    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry Server{std::nullopt, 5, 30.0, 2048, 4194304};
    // Members are built in the order they are declared, and the Authority initialiser reads World,
    // so World has to stay above it. Server stays first because both Authority and Driver are
    // built on it.
    std::shared_ptr<FakeCleaningWorld> World = std::make_shared<FakeCleaningWorld>();
    Server::CleaningAuthority Authority;
    ::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver Driver;
};

// Returns the first litter change in the commit and passes over null events. If there is none, or
// its payload cannot be read, the test is marked failed but goes on with whatever is returned.
inline Shared::CleaningChange ChangeOf(const Protocol::CommitMessage& commit) {
    for (const auto& event : commit.Events) {
        if (event && event->TypeId == Shared::CleaningWire::Event) {
            Shared::CleaningChange change;
            EXPECT_TRUE(Protocol::Mapping::RecordJson::TryReadObject(*event->Payload, change));
            return change;
        }
    }
    ADD_FAILURE() << "no litter change";
    return {};
}

inline std::vector<std::uint16_t> TypesOf(const Protocol::CommitMessage& commit) {
    std::vector<std::uint16_t> types;
    for (const auto& event : commit.Events) {
        // A null event is written as 0 rather than skipped, so positions still match those in
        // commit.Events.
        types.push_back(event ? event->TypeId : 0);
    }
    return types;
}

}  // namespace Quorvane::Pellowick::Features::Cleaning::Testing
