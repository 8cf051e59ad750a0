/*
 * Builds plans through four factories that check their arguments and then share one private
 * constructor, so a plan that breaks the rules cannot be made. The constructor replaces an empty
 * action with a single shared no-op, and a plan is recognised as changing nothing by the address
 * of that object.
 */
#include "core/server/commands/authority_command_plan.hpp"

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Server::Commands {
namespace {

using Foundation::ArgumentError;
using Foundation::ArgumentNullError;
using Foundation::ArgumentOutOfRangeError;

// Immutable and shared by every plan that changes nothing.
const std::shared_ptr<const AuthorityCommitAction>& SharedNoMutation() {
    // Created on the first call and kept for the life of the program. IsNoMutation compares
    // addresses, so a second equal action would not be recognised.
    static const auto action = std::make_shared<const AuthorityCommitAction>([] {});
    return action;
}

}  // namespace

// The action is held through a shared pointer, so copies of a plan share one action object while
// each has its own detail and events.
AuthorityCommandPlan::AuthorityCommandPlan(bool accepted, AuthorityCommandRejection rejection, std::string detail,
                                           AuthorityCommitAction commit,
                                           std::vector<Protocol::DomainEventRecord> events)
    : _accepted(accepted),
      _rejection(rejection),
      _detail(std::move(detail)),
      _commit(commit ? std::make_shared<const AuthorityCommitAction>(std::move(commit)) : SharedNoMutation()),
      _events(std::move(events)) {}

const AuthorityCommitAction& AuthorityCommandPlan::NoMutation() noexcept { return *SharedNoMutation(); }

AuthorityCommandPlan AuthorityCommandPlan::Accept(AuthorityCommitAction commit,
                                                  std::vector<Protocol::DomainEventRecord> events) {
    // Only the events are checked. An empty commit action passes and gives a plan that has events
    // yet reports IsNoMutation.
    if (events.empty()) {
        throw ArgumentError(
            "A state-changing accepted command must publish at least one domain event. Use AcceptNoChange for an "
            "intentional no-op.",
            "events");
    }
    return AuthorityCommandPlan(true, AuthorityCommandRejection::None, {}, std::move(commit), std::move(events));
}

AuthorityCommandPlan AuthorityCommandPlan::AcceptNoChange(std::string detail) {
    return AuthorityCommandPlan(true, AuthorityCommandRejection::None, std::move(detail), {}, {});
}

// With no events the processor makes no commit from this plan: the action runs, but the revision
// stays as it was.
AuthorityCommandPlan AuthorityCommandPlan::AcceptPreparation(AuthorityCommitAction prepare, std::string detail) {
    if (!prepare) {
        throw ArgumentNullError("prepare");
    }
    return AuthorityCommandPlan(true, AuthorityCommandRejection::None, std::move(detail), std::move(prepare), {});
}

AuthorityCommandPlan AuthorityCommandPlan::Reject(AuthorityCommandRejection rejection, std::string detail) {
    // None is the code accepted plans carry, so a refusal with it would give the client no cause.
    if (rejection == AuthorityCommandRejection::None) {
        throw ArgumentOutOfRangeError("rejection", rejection, "A rejected plan needs a rejection code.");
    }
    return AuthorityCommandPlan(false, rejection, std::move(detail), {}, {});
}

}  // namespace Quorvane::Pellowick::Server::Commands
