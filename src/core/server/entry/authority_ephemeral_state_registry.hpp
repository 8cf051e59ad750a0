#pragma once

// The host's per-type checks of the fast-changing samples clients send. A
// sample is admitted only through the handler registered for its state type;
// samples of a state type without a handler are dropped.

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

#include "core/protocol/command_messages.hpp"

namespace Quorvane::Pellowick::Server::Entry {

namespace Protocol = Networking::Protocol;

class IAuthorityEphemeralStateHandler {
public:
    virtual ~IAuthorityEphemeralStateHandler() = default;

    virtual std::uint16_t StateTypeId() const = 0;
    virtual std::uint16_t SchemaVersion() const = 0;
    // True with the form the host rebroadcasts. `incoming` carries an empty entity id.
    virtual bool TryCanonicalize(std::string_view trustedSenderPlayerId, double authorityElapsedSeconds,
                                 const Protocol::EphemeralMessage& incoming, Protocol::EphemeralMessage& canonical) = 0;
};

// Optionally implemented by a handler: told of every canonical sample of its
// state type that goes into an outgoing broadcast.
class IAuthorityEphemeralBroadcastObserver {
public:
    virtual ~IAuthorityEphemeralBroadcastObserver() = default;
    virtual void OnCanonicalBroadcastAdmitted(const Protocol::EphemeralMessage& canonical) = 0;
};

class AuthorityEphemeralStateRegistry {
public:
    // Raises for an absent handler, frozen registrations, a state type id or
    // schema version 0 and a state type already taken.
    void Register(std::shared_ptr<IAuthorityEphemeralStateHandler> handler);
    bool TryGet(std::uint16_t stateTypeId, IAuthorityEphemeralStateHandler*& handler) const;
    void Freeze() noexcept { _frozen = true; }
    bool IsFrozen() const noexcept { return _frozen; }

    // Admission of one sample from `trustedSenderPlayerId`. True with the
    // canonical sample when a handler is registered for the state type, its
    // schema version matches, and it canonicalises the sample (a copy with an
    // empty entity id) into one of the same state type, schema version and
    // sequence. Otherwise false: the sample is dropped, also when the handler
    // raises. The caller stores the canonical sample under the sender's player id.
    bool TryAdmit(std::string_view trustedSenderPlayerId, double authorityElapsedSeconds,
                  const Protocol::EphemeralMessage& incoming, Protocol::EphemeralMessage& canonical) const;

private:
    std::map<std::uint16_t, std::shared_ptr<IAuthorityEphemeralStateHandler>> _handlers;
    bool _frozen = false;
};

}  // namespace Quorvane::Pellowick::Server::Entry
