#pragma once

// Small helpers shared by the orders authority's planning files.

#include <cstdint>
#include <string>

#include "core/server/commands/authority_command_plan.hpp"

namespace Quorvane::Pellowick::Features::Orders::Server::Detail {

inline Pellowick::Server::Commands::AuthorityCommandPlan Refuse(std::string text) {
    return Pellowick::Server::Commands::AuthorityCommandPlan::Reject(
        Pellowick::Server::Commands::AuthorityCommandRejection::InvalidPayload, std::move(text));
}

// Cents as yuan with at most two decimals and no trailing zeros: 1250 → "12.5".
inline std::string Yuan(std::int64_t cents) {
    auto text = std::to_string(cents / 100);
    const auto rest = cents % 100;
    if (rest != 0) {
        text += '.';
        text += static_cast<char>('0' + rest / 10);
        if (rest % 10 != 0) {
            text += static_cast<char>('0' + rest % 10);
        }
    }
    return text;
}

// One accepted plan with both plans' events; its commit runs the first plan's commit, then the second's.
inline Pellowick::Server::Commands::AuthorityCommandPlan Join(
    const Pellowick::Server::Commands::AuthorityCommandPlan& first,
    const Pellowick::Server::Commands::AuthorityCommandPlan& second) {
    auto events = first.Events();
    events.insert(events.end(), second.Events().begin(), second.Events().end());
    return Pellowick::Server::Commands::AuthorityCommandPlan::Accept(
        [firstCommit = first.Commit(), secondCommit = second.Commit()] {
            firstCommit();
            secondCommit();
        },
        std::move(events));
}

}  // namespace Quorvane::Pellowick::Features::Orders::Server::Detail
