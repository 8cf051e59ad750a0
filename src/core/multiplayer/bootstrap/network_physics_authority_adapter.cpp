/*
 * Turns ephemeral physics messages from peers into canonical ones through the shared authority
 * service, and captures standalone bodies for snapshots. A batch comes in through TryCanonicalize,
 * and its admitted form returns through OnCanonicalBroadcastAdmitted, which passes it to the
 * service. The set of standalone ids ties registration to capture: GetOrRegisterStandalone fills
 * it and CapturePayload walks it, while the states themselves stay in the service.
 */
#include "core/multiplayer/bootstrap/network_physics_authority_adapter.hpp"

#include <cmath>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/protocol/network_identity_rules.hpp"

namespace Quorvane::Pellowick::Bootstrap::Multiplayer::Physics {

namespace {

using Networking::Protocol::EphemeralMessage;
using Pellowick::Multiplayer::Core::NetworkIdentityRules;
using Contract = Core::NetworkPhysicsWireContract;

bool CarriesPhysicsBatch(const EphemeralMessage& message) noexcept {
    return message.StateTypeId == Contract::StateTypeId && message.StateSchemaVersion == Contract::StateSchemaVersion;
}

}  // namespace

NetworkPhysicsAuthorityAdapter::NetworkPhysicsAuthorityAdapter(
    std::shared_ptr<Core::NetworkPhysicsAuthorityService> service)
    : _service(std::move(service)) {
    if (!_service) {
        throw Foundation::ArgumentNullError("service");
    }
}

void NetworkPhysicsAuthorityAdapter::Register(Server::Entry::AuthorityServerEntry& server) {
    // Both registries are given shared ownership of this object, so one held on the stack or by a
    // unique pointer is turned away here.
    auto self = weak_from_this().lock();
    if (!self) {
        throw Foundation::InvalidOperationError(
            "NetworkPhysicsAuthorityAdapter must be owned by a shared pointer to be registered.");
    }
    server.Ephemeral().Register(self);
    server.Snapshots().Register(self);
}

Core::NetworkPhysicsStateDto NetworkPhysicsAuthorityAdapter::GetOrRegisterStandalone(
    const Core::NetworkPhysicsStateDto& initialState, std::shared_ptr<Core::NetworkPhysicsPolicy> policy) {
    if (!policy) {
        throw Foundation::ArgumentNullError("policy");
    }
    // A reference into `initialState`, so it stays valid after the policy is moved away below.
    const std::string& id = initialState.EntityId;
    if (_standaloneIds.contains(id)) {
        std::optional<Core::NetworkPhysicsStateDto> current;
        if (!_service->TryCaptureState(id, true, current)) {
            throw Foundation::InvalidOperationError("Standalone physics entity '" + id + "' lost its authority state.");
        }
        return *current;
    }
    std::optional<Core::NetworkPhysicsStateDto> existing;
    // The id is not in the standalone set, so a state found here was registered with the service
    // by someone else.
    if (_service->TryCaptureState(id, false, existing)) {
        throw Foundation::InvalidOperationError("Standalone physics entity '" + id +
                                                "' conflicts with a domain-managed entity.");
    }
    // Registration comes before the id is remembered: if it raises, the set is unchanged and a
    // later call can try again instead of reporting a lost state.
    _service->RegisterEntity(initialState, std::move(policy));
    _standaloneIds.insert(id);
    // The caller gets its own input back, not the service's view, so a rotation with W = 2 comes
    // back with W = 2.
    return *Core::NetworkPhysicsAuthorityService::Clone(initialState);
}

bool NetworkPhysicsAuthorityAdapter::TryCanonicalize(std::string_view trustedSenderPlayerId,
                                                     double authorityElapsedSeconds, const EphemeralMessage& incoming,
                                                     EphemeralMessage& canonical) {
    // Clearing first means each refusal below leaves an empty message. `canonical` must be a
    // different object from `incoming`, which would otherwise be wiped before it is read.
    canonical = {};
    if (!CarriesPhysicsBatch(incoming) || !NetworkIdentityRules::IsValidStableId(trustedSenderPlayerId) ||
        !std::isfinite(authorityElapsedSeconds) || authorityElapsedSeconds < 0.0) {
        return false;
    }
    // Nothing a peer sends may raise out of here: any failure refuses the batch.
    try {
        std::optional<Core::NetworkPhysicsBatchDto> batch;
        if (!_codec.TryDecodePayload(incoming.Payload, batch).Success()) {
            return false;
        }
        std::optional<Core::NetworkPhysicsBatchDto> accepted;
        Core::NetworkPhysicsValidationError error = Core::NetworkPhysicsValidationError::None;
        if (!_service->TryCanonicalize(trustedSenderPlayerId, authorityElapsedSeconds, incoming.Sequence, *batch,
                                       accepted, error)) {
            return false;
        }
        // The entity id stays empty because the sender's own value is not carried over; the result
        // is built apart and moved out once encoding has succeeded.
        EphemeralMessage result;
        result.Sequence = incoming.Sequence;
        result.StateTypeId = Contract::StateTypeId;
        result.StateSchemaVersion = Contract::StateSchemaVersion;
        result.Payload = _codec.EncodePayload(*accepted);
        canonical = std::move(result);
        return true;
    } catch (const std::exception&) {
        canonical = {};
        return false;
    }
}

void NetworkPhysicsAuthorityAdapter::OnCanonicalBroadcastAdmitted(const EphemeralMessage& canonical) {
    // The entity id is the owner's player id here, so a message straight from TryCanonicalize,
    // with an empty id, is ignored.
    if (!CarriesPhysicsBatch(canonical) || canonical.Sequence == 0 ||
        !NetworkIdentityRules::IsValidStableId(canonical.EntityId)) {
        return;
    }
    try {
        std::optional<Core::NetworkPhysicsBatchDto> batch;
        if (!_codec.TryDecodePayload(canonical.Payload, batch).Success()) {
            return;
        }
        _service->OnCanonicalBroadcastAdmitted(canonical.EntityId, canonical.Sequence, *batch);
    } catch (const std::exception&) {
        // A broadcast the service cannot read marks nothing eligible.
    }
}

std::string NetworkPhysicsAuthorityAdapter::CapturePayload() {
    Core::NetworkPhysicsSnapshotDto snapshot;
    auto& states = *snapshot.States;
    for (const auto& id : _standaloneIds) {  // ordinal order
        std::optional<Core::NetworkPhysicsStateDto> state;
        // An id the service has since removed is skipped, where GetOrRegisterStandalone would
        // raise for it.
        if (_service->TryCaptureState(id, true, state)) {
            states.emplace_back(std::move(state));
        }
    }
    return _codec.EncodePayload(snapshot);
}

}  // namespace Quorvane::Pellowick::Bootstrap::Multiplayer::Physics
