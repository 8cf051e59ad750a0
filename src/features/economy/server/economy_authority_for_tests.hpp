#pragma once

// A real authority server with the economy registered, driven a tick at a
// time, for the economy's tests.

#include <optional>
#include <string>
#include <vector>

#include "features/economy/server/economy_authority_runtime.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Economy::Server::Testing {

namespace Commands = Pellowick::Server::Commands;
namespace Protocol = Networking::Protocol;

inline Shared::EconomyStoreSaveDto EconomyState(std::int64_t primary, std::int64_t secondary = 0,
                                                std::vector<Shared::ProductPriceDto> prices = {},
                                                std::uint32_t stateRevision = 0) {
    Shared::EconomyStoreSaveDto state;
    state.Balances = {{Shared::EconomyCurrencyId::Primary, primary}, {Shared::EconomyCurrencyId::Secondary, secondary}};
    state.Prices = std::move(prices);
    state.StateRevision = stateRevision;
    return state;
}

using CommandOutcome = Pellowick::Server::Testing::AuthorityCommandOutcome;

class EconomyRoom {
public:
    explicit EconomyRoom(const std::optional<Shared::EconomyStoreSaveDto>& state = std::nullopt) : Authority(state) {
        Authority.Register(Server);
        _driver.Ready("p1");
    }

    // One command from p1, processed in its own tick.
    CommandOutcome Send(std::uint16_t commandTypeId, std::string payload, std::uint16_t schema = 11) {
        return _driver.Send("p1", commandTypeId, schema, std::move(payload));
    }

    // One fixed tick: queued system plans, then sealed commands.
    CommandOutcome Tick() { return _driver.Tick(); }

    Pellowick::Server::Entry::AuthorityServerEntry Server{std::nullopt, 4, 15.0, 2048, 4194304};
    EconomyAuthorityRuntime Authority;

private:
    Pellowick::Server::Testing::AuthorityCommandDriver _driver{Server};
};

}  // namespace Quorvane::Pellowick::Features::Economy::Server::Testing
