/*
 * Runs the economy against a real authority server for a single ready player, p1. Send puts one
 * command in the inbox and Tick seals the inbox, processes it and drains the results and commits
 * into a CommandOutcome. The sequence, receive order and tick counters live in the room and only
 * go up, so one room can send many commands in a row.
 */
#pragma once

// A real authority server with the economy registered, driven a tick at a
// time, for the economy's tests.

#include <optional>
#include <string>
#include <vector>

#include "economy/server/economy_authority_runtime.hpp"
#include "server/entry/authority_server_entry.hpp"

namespace Quorvane::Pellowick::Features::Economy::Server::Testing {

namespace Commands = Pellowick::Server::Commands;
namespace Protocol = Networking::Protocol;

// Builds a saved state that has an entry for both currencies; the secondary balance is 0 unless
// given.
inline Shared::EconomyStoreSaveDto EconomyState(std::int64_t primary, std::int64_t secondary = 0,
                                                std::vector<Shared::ProductPriceDto> prices = {},
                                                std::uint32_t stateRevision = 0) {
    Shared::EconomyStoreSaveDto state;
    state.Balances = {{Shared::EconomyCurrencyId::Primary, primary}, {Shared::EconomyCurrencyId::Secondary, secondary}};
    state.Prices = std::move(prices);
    state.StateRevision = stateRevision;
    return state;
}

struct CommandOutcome {
    Protocol::CommandResultMessage Result;
    std::vector<Protocol::CommitMessage> Commits;

    bool Accepted() const { return Result.Status == Protocol::CommandResultStatus::Accepted; }
    // Intake refusals made up by Send carry their code in the same field, so a test reads either
    // kind of rejection here.
    Commands::AuthorityCommandRejection Rejection() const {
        return static_cast<Commands::AuthorityCommandRejection>(Result.ReasonCode);
    }
};

// Server is declared before Authority, so it is constructed first and destroyed last and is there
// for as long as the runtime registered with it.
class EconomyRoom {
public:
    // Without a state the runtime receives nullopt. Registration comes before any command can be
    // sent.
    explicit EconomyRoom(const std::optional<Shared::EconomyStoreSaveDto>& state = std::nullopt) : Authority(state) {
        Authority.Register(Server);
        Server.Peers().BeginHandshake("p1", "client-1", 0.0, false, "hello-1");
        // Must name the same client instance as the handshake. The snapshot steps are skipped, so
        // p1 is ready at revision 0.
        Server.Peers().MarkReady("p1", "client-1", 0);
    }

    // One command from p1, processed in its own tick.
    CommandOutcome Send(std::uint16_t commandTypeId, std::string payload, std::uint16_t schema = 11) {
        Commands::AuthorityCommandRejection rejection = Commands::AuthorityCommandRejection::None;
        // Braced initialisers are evaluated from left to right, so the sequence is raised before
        // the command is built. The command quotes the current revision as the one it is based on.
        Protocol::CommandMessage command{"client-1",    ++_sequence, Server.Commands().Revision(),
                                         commandTypeId, schema,      std::move(payload)};
        // A refused command never reaches a tick, so the tick counter stays put, though its
        // sequence and order numbers are used up.
        if (!Server.Commands().TryEnqueue({"p1", std::move(command), ++_order, 1.0}, rejection)) {
            // The sequence is read without raising it again and so matches the refused command.
            // The commit list is empty.
            return {Protocol::CommandResultMessage{"client-1", _sequence, Protocol::CommandResultStatus{}, 0, 0,
                                                   static_cast<std::uint16_t>(rejection), "not admitted"},
                    {}};
        }
        return Tick();
    }

    // One fixed tick: queued system plans, then sealed commands.
    CommandOutcome Tick() {
        Server.Commands().SealInbox();
        // The counter is raised first, so the first tick processed is 1.
        Server.Commands().ProcessSealed(++_tick, true);
        CommandOutcome outcome;
        Commands::AuthorityCommandResultDispatch dispatch;
        // Emptying both queues keeps leftovers out of the next tick's outcome. If several results
        // are waiting, the last one is kept; with none, Result stays default.
        while (Server.Commands().TryDequeueResult(dispatch)) {
            outcome.Result = dispatch.Result;
        }
        Protocol::CommitMessage commit;
        while (Server.Commands().TryDequeueCommit(commit)) {
            outcome.Commits.push_back(commit);
        }
        return outcome;
    }

    Pellowick::Server::Entry::AuthorityServerEntry Server{std::nullopt, 4, 15.0, 2048, 4194304};
    EconomyAuthorityRuntime Authority;

private:
    std::uint64_t _sequence = 0;
    std::int64_t _order = 0;
    std::int64_t _tick = 0;
};

}  // namespace Quorvane::Pellowick::Features::Economy::Server::Testing
