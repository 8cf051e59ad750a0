#pragma once

// Composes the economy for one room's runtime. It holds the store's initial
// economy state (completed with a saved state when one is given), creates the
// replica at once on every device, on the host creates and registers the
// authority and its save section, and creates the client runtime once the
// runtime composition exists.
//
// The authority's registrations refer to it, so the session keeps it alive
// until the session itself is destroyed, also after Dispose: keep the session
// until the composition's server is gone. Main thread only.

#include <memory>
#include <optional>
#include <string_view>

#include "core/client/replication/client_replica_registry.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/economy/shared/economy_records.hpp"
#include "features/economy/client/economy_client_runtime.hpp"
#include "features/economy/client/economy_replica.hpp"
#include "content/persistence/sections/save_section_registry.hpp"
#include "core/runtime/compositions/runtime_composition.hpp"
#include "core/server/entry/authority_server_entry.hpp"

namespace Quorvane::Pellowick::Session::Economy {

class EconomyRuntimeSession final {
public:
    using EconomyStoreSaveDto = Features::Economy::Shared::EconomyStoreSaveDto;

    // No initial state: Primary 0, Secondary 0, no prices. A saved state becomes the initial state, completed
    // with the products the initial state prices and the saved one lacks; raises the authority's ArgumentError
    // for an invalid saved state.
    explicit EconomyRuntimeSession(std::optional<EconomyStoreSaveDto> initialState = std::nullopt,
                                   const std::optional<EconomyStoreSaveDto>& savedState = std::nullopt);

    const EconomyStoreSaveDto& InitialState() const noexcept { return _initialState; }
    // Null before ConfigureAuthority, on a guest and after Dispose.
    Features::Economy::Server::EconomyAuthorityRuntime* Authority() const noexcept { return _authority; }
    const std::shared_ptr<Features::Economy::Client::EconomyReplica>& Replica() const noexcept { return _replica; }
    // Null before Bind and after Dispose.
    Features::Economy::Client::EconomyClientRuntime* Client() const noexcept { return _client.get(); }

    // Host only. InvalidOperationError "Economy authority is already configured." on a second call.
    void ConfigureAuthority(Pellowick::Server::Entry::AuthorityServerEntry& server);
    // Before the registry is frozen.
    void ConfigureReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry);
    // ArgumentNullError "composition". Creates the client runtime over the composition's client entry with the
    // router's local player id.
    void Bind(const Runtime::RuntimeComposition* composition);
    // A blank id keeps the previous one; nothing before Bind.
    void RefreshLocalPlayerId(std::string_view playerId);
    // Host only. InvalidOperationError "Configure Economy authority before save capture." without an authority.
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry);
    // Forgets the client runtime and the authority; the replica stays.
    void Dispose();

private:
    EconomyStoreSaveDto _initialState;
    std::shared_ptr<Features::Economy::Client::EconomyReplica> _replica;
    // Owned until destruction: the server's handlers refer to it.
    std::unique_ptr<Features::Economy::Server::EconomyAuthorityRuntime> _ownedAuthority;
    Features::Economy::Server::EconomyAuthorityRuntime* _authority = nullptr;
    std::unique_ptr<Features::Economy::Client::EconomyClientRuntime> _client;
};

}  // namespace Quorvane::Pellowick::Session::Economy
