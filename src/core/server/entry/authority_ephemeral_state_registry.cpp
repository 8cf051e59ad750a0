/*
 * Holds one handler per state type and lets a sample through only in the form its handler gives
 * it. Register fills the map until Freeze closes it. TryAdmit finds the handler with TryGet, shows
 * it the sample without an entity id, and compares the result with the input before handing it
 * out.
 */
#include "core/server/entry/authority_ephemeral_state_registry.hpp"

#include <optional>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Server::Entry {

void AuthorityEphemeralStateRegistry::Register(std::shared_ptr<IAuthorityEphemeralStateHandler> handler) {
    if (!handler) {
        throw Foundation::ArgumentNullError("handler");
    }
    if (_frozen) {
        throw Foundation::InvalidOperationError("Authority ephemeral registrations are frozen.");
    }
    const auto stateTypeId = handler->StateTypeId();
    if (stateTypeId == 0 || handler->SchemaVersion() == 0) {
        throw Foundation::ArgumentError("Authority ephemeral handlers require stable non-zero type and schema IDs.",
                                        "handler");
    }
    if (_handlers.contains(stateTypeId)) {
        throw Foundation::InvalidOperationError("Ephemeral state type " + std::to_string(stateTypeId) +
                                                " is already registered.");
    }
    _handlers.emplace(stateTypeId, std::move(handler));
}

// The pointer is borrowed: the registry keeps ownership, and no method here removes a handler.
bool AuthorityEphemeralStateRegistry::TryGet(std::uint16_t stateTypeId,
                                             IAuthorityEphemeralStateHandler*& handler) const {
    const auto found = _handlers.find(stateTypeId);
    handler = found == _handlers.end() ? nullptr : found->second.get();
    return handler != nullptr;
}

bool AuthorityEphemeralStateRegistry::TryAdmit(std::string_view trustedSenderPlayerId, double authorityElapsedSeconds,
                                               const Protocol::EphemeralMessage& incoming,
                                               Protocol::EphemeralMessage& canonical) const {
    // Reset first, so every false return leaves an empty sample. `canonical` must therefore not be
    // the same object as `incoming`.
    canonical = {};
    IAuthorityEphemeralStateHandler* handler = nullptr;
    if (!TryGet(incoming.StateTypeId, handler) || handler->SchemaVersion() != incoming.StateSchemaVersion) {
        return false;
    }
    // The handler reads the sample without an entity id; one that carries none is read in place.
    std::optional<Protocol::EphemeralMessage> copy;
    if (!incoming.EntityId.empty()) {
        copy.emplace(incoming);
        copy->EntityId.clear();
    }
    const Protocol::EphemeralMessage& sample = copy ? *copy : incoming;
    // The handler writes into a local, so what it filled in before refusing or raising never
    // reaches the caller.
    Protocol::EphemeralMessage result;
    try {
        if (!handler->TryCanonicalize(trustedSenderPlayerId, authorityElapsedSeconds, sample, result)) {
            return false;
        }
    } catch (...) {
        return false;
    }
    // A handler may rewrite the payload but not what identifies the sample: sequence 9 coming back
    // as 10 is dropped.
    if (result.StateTypeId != incoming.StateTypeId || result.StateSchemaVersion != incoming.StateSchemaVersion ||
        result.Sequence != incoming.Sequence) {
        return false;
    }
    canonical = std::move(result);
    return true;
}

}  // namespace Quorvane::Pellowick::Server::Entry
