#pragma once

// Joining the plans of several features into one commit.

#include <utility>
#include <vector>

#include "core/server/commands/authority_command_plan.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

// The first rejection among the two, else one plan with the events of both, first's before second's, whose
// commit runs first's commit and then second's; accepted without change when neither has events.
inline Pellowick::Server::Commands::AuthorityCommandPlan CombinePlans(
    const Pellowick::Server::Commands::AuthorityCommandPlan& first,
    const Pellowick::Server::Commands::AuthorityCommandPlan& second) {
    using Plan = Pellowick::Server::Commands::AuthorityCommandPlan;
    if (!first.Accepted()) {
        return first;
    }
    if (!second.Accepted()) {
        return second;
    }
    if (first.Events().empty() && second.Events().empty()) {
        return Plan::AcceptNoChange(first.Detail());
    }
    std::vector<Networking::Protocol::DomainEventRecord> events = first.Events();
    events.insert(events.end(), second.Events().begin(), second.Events().end());
    return Plan::Accept(
        [a = first.Commit(), b = second.Commit()] {
            if (a) {
                a();
            }
            if (b) {
                b();
            }
        },
        std::move(events));
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
