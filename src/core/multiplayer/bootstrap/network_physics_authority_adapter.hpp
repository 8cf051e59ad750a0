#pragma once

// Joins the host's physics authority service to the authority: the handler of
// ephemeral state 1100 (schema 2), the observer of its admitted broadcasts,
// and the provider of snapshot section 420 (schema 1), which holds the
// standalone bodies: scene bodies no feature's records describe. Bad input
// from peers is refused or ignored, never raised. Host runtime thread only.
//
// Register with the entry through a std::shared_ptr owning the adapter.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/foundation/text.hpp"
#include "core/multiplayer/physics/network_physics_authority_service.hpp"
#include "core/protocol/wire_codec.hpp"
#include "core/server/entry/authority_ephemeral_state_registry.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"

namespace Quorvane::Pellowick::Bootstrap::Multiplayer::Physics {

namespace Core = Pellowick::Multiplayer::Physics;

namespace Detail {

// Each interface answers its own schema version.
class PhysicsEphemeralHandlerBase : public Server::Entry::IAuthorityEphemeralStateHandler,
                                    public Server::Entry::IAuthorityEphemeralBroadcastObserver {
public:
    std::uint16_t StateTypeId() const final { return Core::NetworkPhysicsWireContract::StateTypeId; }
    std::uint16_t SchemaVersion() const final { return Core::NetworkPhysicsWireContract::StateSchemaVersion; }
};

class PhysicsSnapshotProviderBase : public Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    std::uint16_t SectionTypeId() const final { return Core::NetworkPhysicsWireContract::SnapshotSectionTypeId; }
    std::uint16_t SchemaVersion() const final { return Core::NetworkPhysicsWireContract::SnapshotSchemaVersion; }
};

}  // namespace Detail

class NetworkPhysicsAuthorityAdapter final : public Detail::PhysicsEphemeralHandlerBase,
                                             public Detail::PhysicsSnapshotProviderBase,
                                             public std::enable_shared_from_this<NetworkPhysicsAuthorityAdapter> {
public:
    // Raises ArgumentNullError ("service").
    explicit NetworkPhysicsAuthorityAdapter(std::shared_ptr<Core::NetworkPhysicsAuthorityService> service);

    Core::NetworkPhysicsAuthorityService& Service() const noexcept { return *_service; }

    // Registers with the entry's ephemeral state registry, then its snapshot
    // composer; their errors pass through.
    void Register(Server::Entry::AuthorityServerEntry& server);

    // The standalone body's state: on its first registration a copy of
    // `initialState`, later the service's state with the latest canonical
    // frame laid over it. Raises ArgumentNullError ("policy"), the service's
    // registration errors, and InvalidOperationError for an id a feature
    // registered ("conflicts with a domain-managed entity") or one the service
    // no longer knows ("lost its authority state").
    Core::NetworkPhysicsStateDto GetOrRegisterStandalone(const Core::NetworkPhysicsStateDto& initialState,
                                                         std::shared_ptr<Core::NetworkPhysicsPolicy> policy);

    bool TryCanonicalize(std::string_view trustedSenderPlayerId, double authorityElapsedSeconds,
                         const Networking::Protocol::EphemeralMessage& incoming,
                         Networking::Protocol::EphemeralMessage& canonical) override;
    // `canonical` carries, as entity id, the owner's player id under which the router stored it.
    void OnCanonicalBroadcastAdmitted(const Networking::Protocol::EphemeralMessage& canonical) override;
    // The standalone bodies, latest canonical pose laid over, sorted by entity id.
    std::string CapturePayload() override;

private:
    std::shared_ptr<Core::NetworkPhysicsAuthorityService> _service;
    std::set<std::string, Foundation::Text::Utf16OrdinalLess> _standaloneIds;
    Networking::Protocol::JsonWireCodec _codec;
};

}  // namespace Quorvane::Pellowick::Bootstrap::Multiplayer::Physics
