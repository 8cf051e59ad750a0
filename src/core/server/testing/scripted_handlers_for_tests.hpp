#pragma once

// Scripted command handlers, peer-expired handlers and helpers for tests of the authority.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/entry/authority_server_entry.hpp"

namespace Quorvane::Pellowick::Server::Testing {

namespace Protocol = Networking::Protocol;
using Commands::AuthorityCommandContext;
using Commands::AuthorityCommandPlan;

// The schema version is fixed at 1; only the type id and payload can be chosen.
inline Protocol::DomainEventRecord Event(std::uint16_t typeId = 900, std::string payload = "{}") {
    return Protocol::DomainEventRecord{typeId, 1, std::move(payload)};
}

// Returns identical copies of one event with the default payload; a count of 0 gives an empty
// list.
inline std::vector<Protocol::DomainEventRecord> Events(std::size_t count, std::uint16_t typeId = 900) {
    return std::vector<Protocol::DomainEventRecord>(count, Event(typeId));
}

// Answers every command with what `Script` returns and counts the calls.
class ScriptedCommandHandler final : public Commands::IAuthorityCommandHandler {
public:
    using Script = std::function<AuthorityCommandPlan(const AuthorityCommandContext&, std::string_view)>;

    ScriptedCommandHandler(std::uint16_t typeId, std::uint16_t schemaVersion, Script script)
        : _typeId(typeId), _schemaVersion(schemaVersion), _script(std::move(script)) {}

    std::uint16_t CommandTypeId() const override { return _typeId; }
    std::uint16_t SchemaVersion() const override { return _schemaVersion; }
    // The call is counted and its context stored before the script runs, so a script that throws
    // still leaves its call on record. The payload is not recorded.
    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload) override {
        ++Calls;
        Contexts.push_back(context);
        return _script(context, payload);
    }

    int Calls = 0;
    std::vector<AuthorityCommandContext> Contexts;

private:
    std::uint16_t _typeId;
    std::uint16_t _schemaVersion;
    // Must hold a callable: invoking an empty std::function throws std::bad_function_call.
    Script _script;
};

class ScriptedPeerExpiredHandler final : public Entry::IAuthorityPeerExpiredHandler {
public:
    using Script = std::function<std::vector<AuthorityCommandPlan>(std::string_view)>;

    explicit ScriptedPeerExpiredHandler(Script script) : _script(std::move(script)) {}

    std::vector<AuthorityCommandPlan> PlanPeerExpired(std::string_view playerId) override {
        // Copies the id into a string of its own, because the view need not outlive the call.
        Players.emplace_back(playerId);
        return _script(playerId);
    }

    std::vector<std::string> Players;

private:
    Script _script;
};

}  // namespace Quorvane::Pellowick::Server::Testing
