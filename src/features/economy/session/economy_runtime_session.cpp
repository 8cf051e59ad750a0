/*
 * Ties the economy parts to the lifetime of one session. The constructor settles the starting
 * state and makes the replica, ConfigureAuthority builds the host side from that state, and Bind
 * builds the client over the same replica. RegisterSave works only after ConfigureAuthority.
 * Ownership and visibility of the authority are separate: _ownedAuthority holds the object, while
 * _authority is what callers see.
 */
#include "features/economy/session/economy_runtime_session.hpp"

#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Session::Economy {

using Features::Economy::Client::EconomyClientRuntime;
using Features::Economy::Client::EconomyReplica;
using Features::Economy::Server::EconomyAuthorityRuntime;
using Features::Economy::Shared::EconomyCurrencyId;

namespace {

EconomyRuntimeSession::EconomyStoreSaveDto DefaultState() {
    EconomyRuntimeSession::EconomyStoreSaveDto state;
    state.Balances = {{EconomyCurrencyId::Primary, 0}, {EconomyCurrencyId::Secondary, 0}};
    return state;
}

}  // namespace

EconomyRuntimeSession::EconomyRuntimeSession(std::optional<EconomyStoreSaveDto> initialState,
                                             const std::optional<EconomyStoreSaveDto>& savedState)
    : _initialState(initialState ? std::move(*initialState) : DefaultState()), _replica(EconomyReplica::Create()) {
    // _initialState supplies the introduced prices before the result replaces it. Without a given
    // initial state that source is DefaultState, which adds no products.
    if (savedState) {
        _initialState = EconomyAuthorityRuntime::IncludeIntroducedProductPrices(*savedState, _initialState);
    }
}

void EconomyRuntimeSession::ConfigureAuthority(Pellowick::Server::Entry::AuthorityServerEntry& server) {
    // Tests the owner, not _authority, so configuring again after Dispose throws as well.
    if (_ownedAuthority) {
        throw Foundation::InvalidOperationError("Economy authority is already configured.");
    }
    auto authority = std::make_unique<EconomyAuthorityRuntime>(_initialState);
    authority->Register(server);
    _ownedAuthority = std::move(authority);
    _authority = _ownedAuthority.get();
}

void EconomyRuntimeSession::ConfigureReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(&registry);
}

void EconomyRuntimeSession::Bind(const Runtime::RuntimeComposition* composition) {
    if (!composition) {
        throw Foundation::ArgumentNullError("composition");
    }
    auto client = std::make_unique<EconomyClientRuntime>(composition->Client(), _replica);
    // Without a router the id is not set here; RefreshLocalPlayerId can supply it later.
    if (composition->Router()) {
        client->SetLocalPlayerId(composition->Router()->LocalPlayerId());
    }
    _client = std::move(client);
}

void EconomyRuntimeSession::RefreshLocalPlayerId(std::string_view playerId) {
    if (_client && !Foundation::Text::IsNullOrWhiteSpace(playerId)) {
        _client->SetLocalPlayerId(std::string(playerId));
    }
}

void EconomyRuntimeSession::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    // Also throws after Dispose, which clears _authority while the owned object lives on.
    if (!_authority) {
        throw Foundation::InvalidOperationError("Configure Economy authority before save capture.");
    }
    _authority->RegisterSave(registry);
}

void EconomyRuntimeSession::Dispose() {
    _client.reset();
    _authority = nullptr;
}

}  // namespace Quorvane::Pellowick::Session::Economy
