#pragma once

// Store-day session tests: a host's server and store day session over the packaged world, configured as a
// launcher does before the session starts.

#include <memory>
#include <optional>

#include "core/server/entry/authority_server_entry.hpp"
#include "engine/core/log.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/testing/store_day_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay::Testing {

struct StoreHost {
    explicit StoreHost(DataTables::StoreBalanceData balance)
        : session(CustomerBalance(), Products(), inventory, std::move(balance)) {
        session.SetLogger(std::make_shared<Engine::Logger>(sink));
        inventory->ConfigureAuthority(*server);
        economy->ConfigureAuthority(*server);
        session.ConfigureEconomy(economy);
        session.ConfigureAuthority(server.get());
    }

    std::unique_ptr<Pellowick::Server::Entry::AuthorityServerEntry> server =
        std::make_unique<Pellowick::Server::Entry::AuthorityServerEntry>(std::nullopt, 4, 15.0, 2048, 4194304);
    std::shared_ptr<Session::Inventory::InventoryRuntimeSession> inventory =
        std::make_shared<Session::Inventory::InventoryRuntimeSession>(PackagedWorld());
    std::shared_ptr<Session::Economy::EconomyRuntimeSession> economy =
        std::make_shared<Session::Economy::EconomyRuntimeSession>();
    std::shared_ptr<Engine::CapturingLogSink> sink = std::make_shared<Engine::CapturingLogSink>();
    StoreDayRuntimeSession session;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay::Testing
