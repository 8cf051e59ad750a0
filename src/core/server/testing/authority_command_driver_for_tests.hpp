#pragma once

// Drives a real authority server a command at a time for feature tests:
// ready peers, one command per tick, and everything the tick published.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/server/entry/authority_server_entry.hpp"

namespace Quorvane::Pellowick::Server::Testing {

struct AuthorityCommandOutcome {
    Networking::Protocol::CommandResultMessage Result;
    std::vector<Networking::Protocol::CommitMessage> Commits;
    int ResultCount = 0;

    bool Accepted() const { return Result.Status == Networking::Protocol::CommandResultStatus::Accepted; }
    Commands::AuthorityCommandRejection Rejection() const {
        return static_cast<Commands::AuthorityCommandRejection>(Result.ReasonCode);
    }
};

class AuthorityCommandDriver {
public:
    explicit AuthorityCommandDriver(Entry::AuthorityServerEntry& server) : _server(server) {}

    static std::string ClientInstanceId(const std::string& player) { return "client-" + player; }

    // Handshakes `player` (from its usual client instance unless given) and marks it Ready.
    void Ready(const std::string& player, const std::string& instance = {}) {
        const auto client = instance.empty() ? ClientInstanceId(player) : instance;
        _server.Peers().BeginHandshake(player, client, 0.0, false, "hello-" + player);
        _server.Peers().MarkReady(player, client, 0);
    }

    // One command of `player` (from its usual client instance unless given), processed in its own tick.
    // A command the intake refuses comes back as a result with the intake's rejection code and no commits.
    AuthorityCommandOutcome Send(const std::string& player, std::uint16_t typeId, std::uint16_t schema,
                                 std::string payload, const std::string& instance = {}) {
        namespace Protocol = Networking::Protocol;
        Commands::AuthorityCommandRejection rejection = Commands::AuthorityCommandRejection::None;
        const auto client = instance.empty() ? ClientInstanceId(player) : instance;
        const auto sequence = ++_sequences[client];
        Protocol::CommandMessage command{client, sequence, _server.Commands().Revision(),
                                         typeId, schema, std::move(payload)};
        if (!_server.Commands().TryEnqueue({player, std::move(command), ++_receiveOrder, 1.0}, rejection)) {
            AuthorityCommandOutcome refused;
            refused.Result = Protocol::CommandResultMessage{client, sequence,
                                                            Protocol::CommandResultStatus{}, 0, 0,
                                                            static_cast<std::uint16_t>(rejection), "not admitted"};
            refused.ResultCount = 1;
            return refused;
        }
        return Tick();
    }

    // One fixed tick: queued system plans, then the sealed commands.
    AuthorityCommandOutcome Tick() {
        _server.Commands().SealInbox();
        _server.Commands().ProcessSealed(++_tick, true);
        AuthorityCommandOutcome outcome;
        Commands::AuthorityCommandResultDispatch dispatch;
        while (_server.Commands().TryDequeueResult(dispatch)) {
            outcome.Result = dispatch.Result;
            ++outcome.ResultCount;
        }
        Networking::Protocol::CommitMessage commit;
        while (_server.Commands().TryDequeueCommit(commit)) {
            outcome.Commits.push_back(commit);
        }
        return outcome;
    }

    std::int64_t TickIndex() const noexcept { return _tick; }

private:
    Entry::AuthorityServerEntry& _server;
    std::map<std::string, std::uint64_t> _sequences;
    std::int64_t _receiveOrder = 0;
    std::int64_t _tick = 0;
};

}  // namespace Quorvane::Pellowick::Server::Testing
