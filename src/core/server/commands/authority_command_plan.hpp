#pragma once

// A handler's answer to one command, and the handler contract.
//
// A plan decides; only its commit action changes authoritative state, and the
// pipeline may still refuse an accepted plan (invalid commit, size limits), in
// which case the action never runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/server/commands/authority_command_model.hpp"

namespace Quorvane::Pellowick::Server::Commands {

using AuthorityCommitAction = std::function<void()>;

class AuthorityCommandPlan {
public:
    // State-changing: at least one event and the action that applies exactly
    // that change. An empty action stands for NoMutation. Raises ArgumentError
    // naming "events" for an empty list.
    static AuthorityCommandPlan Accept(AuthorityCommitAction commit, std::vector<Protocol::DomainEventRecord> events);
    // Accepted at the unchanged revision; no events, no action.
    static AuthorityCommandPlan AcceptNoChange(std::string detail = {});
    // Accepted; `prepare` runs once on acceptance; no events, no commit.
    // Raises ArgumentNullError naming "prepare" for an empty action.
    static AuthorityCommandPlan AcceptPreparation(AuthorityCommitAction prepare, std::string detail = {});
    // Not accepted. Raises ArgumentOutOfRangeError naming "rejection" for None.
    static AuthorityCommandPlan Reject(AuthorityCommandRejection rejection, std::string detail = {});

    // The one shared action that does nothing.
    static const AuthorityCommitAction& NoMutation() noexcept;

    bool Accepted() const noexcept { return _accepted; }
    AuthorityCommandRejection Rejection() const noexcept { return _rejection; }
    const std::string& Detail() const noexcept { return _detail; }
    // NoMutation() itself (the same object) when the plan changes nothing.
    const AuthorityCommitAction& Commit() const noexcept { return *_commit; }
    bool IsNoMutation() const noexcept { return _commit.get() == &NoMutation(); }
    const std::vector<Protocol::DomainEventRecord>& Events() const noexcept { return _events; }
    // The events, moved out for the commit they become; the plan keeps no events after.
    std::vector<Protocol::DomainEventRecord> TakeEvents() noexcept { return std::exchange(_events, {}); }

private:
    AuthorityCommandPlan(bool accepted, AuthorityCommandRejection rejection, std::string detail,
                         AuthorityCommitAction commit, std::vector<Protocol::DomainEventRecord> events);

    bool _accepted;
    AuthorityCommandRejection _rejection;
    std::string _detail;
    std::shared_ptr<const AuthorityCommitAction> _commit;
    std::vector<Protocol::DomainEventRecord> _events;
};

class IAuthorityCommandHandler {
public:
    virtual ~IAuthorityCommandHandler() = default;

    // The command type id served; 0 is reserved.
    virtual std::uint16_t CommandTypeId() const = 0;
    // The only command schema version accepted; others are refused before Plan.
    virtual std::uint16_t SchemaVersion() const = 0;
    // Decides without changing state. Expected failures are Reject plans; a
    // raised error becomes HandlerFailure.
    virtual AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload) = 0;
};

}  // namespace Quorvane::Pellowick::Server::Commands
