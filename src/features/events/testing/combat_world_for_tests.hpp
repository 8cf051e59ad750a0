/*
 * Stands in for the world that the combat authority asks about positions, brooms and customers,
 * answering from fields a test fills. Interrupting or resuming a customer yields a plan, and the
 * two lists grow only when an accepted plan's action runs, so a test can tell planning from
 * committing.
 */
#pragma once

// A combat world for tests: bodies by key, who holds a broom, and customers that can refuse to stop or resume.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/events/server/combat_world.hpp"
#include "features/events/shared/combat_records.hpp"

namespace Quorvane::Pellowick::Features::Combat::Testing {

namespace Commands = ::Quorvane::Pellowick::Server::Commands;
namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;
using Shared::CombatWire;

class ScriptedCombatWorld final : public Server::ICombatAuthorityWorld {
public:
    std::string HostId() const override { return "p1"; }
    bool HasBroom(std::string_view player) const override { return brooms.contains(std::string(player)); }
    // Customers and players share one map, so entries must be stored under CombatWire::Key with
    // the same customer flag.
    std::optional<std::vector<float>> TryPosition(bool customer, std::string_view id) const override {
        const auto found = bodies.find(CombatWire::Key(customer, id));
        return found == bodies.end() ? std::nullopt : std::optional(found->second);
    }
    std::vector<float> SafeStandingPosition(bool, std::string_view, const std::vector<float>& desired,
                                            const std::vector<float>&) const override {
        // No collision here: the desired spot is returned as it is.
        return desired;
    }
    Plan InterruptCustomer(std::string_view id, std::uint32_t hit) override {
        if (refuseInterrupt) {
            return Plan::Reject(Commands::AuthorityCommandRejection::Conflict, "busy");
        }
        // The id is copied into the action because the view may not outlive this call; hit 2 on c1
        // is logged as c1#2. The action also holds this, so the world must still exist when it
        // runs.
        return Plan::Accept([this, id = std::string(id), hit] { interrupted.push_back(id + "#" + std::to_string(hit)); },
                            {Protocol::DomainEventRecord{901, 1, "\"interrupt\""}});
    }
    Plan ResumeCustomer(std::string_view id, std::uint32_t, const std::vector<float>&) override {
        if (refuseResume) {
            return Plan::Reject(Commands::AuthorityCommandRejection::Conflict, "busy");
        }
        // Logs the id alone, without the hit number.
        return Plan::Accept([this, id = std::string(id)] { resumed.push_back(id); },
                            {Protocol::DomainEventRecord{902, 1, "\"resume\""}});
    }

    std::map<std::string, std::vector<float>> bodies;
    std::set<std::string> brooms;
    bool refuseInterrupt = false;
    bool refuseResume = false;
    std::vector<std::string> interrupted;
    std::vector<std::string> resumed;
};

}  // namespace Quorvane::Pellowick::Features::Combat::Testing
