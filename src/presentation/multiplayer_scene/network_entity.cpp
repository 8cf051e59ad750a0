/*
 * Keeps a component's network identity in step with its entry in a registry. The constructor
 * replaces invalid ids with placeholders, while the configure methods throw and work only before
 * registration or after it has ended. The registry is held weakly, so it may go before the
 * component does, and both ways of destroying the component end in Unregister.
 */
#include "presentation/multiplayer_scene/network_entity.hpp"

#include <utility>

#include "core/foundation/errors.hpp"
#include "core/protocol/network_identity_rules.hpp"

namespace Quorvane::Pellowick::Multiplayer::Scene {

using Core::NetworkEntitySpawnKind;
using Core::NetworkIdentityRules;

NetworkEntity::NetworkEntity(std::string entityId, NetworkEntitySpawnKind spawnKind, std::string prefabId)
    : _entityId(std::move(entityId)), _spawnKind(spawnKind), _prefabId(std::move(prefabId)) {
    if (!NetworkIdentityRules::IsValidStableId(_entityId)) {
        _entityId = UnconfiguredEntityId;
    }
    if (_spawnKind == NetworkEntitySpawnKind::Dynamic) {
        if (!NetworkIdentityRules::IsValidStableId(_prefabId)) {
            _prefabId = UnconfiguredPrefabId;
        }
    } else if (_spawnKind == NetworkEntitySpawnKind::Scene) {
        _prefabId.clear();
    }
}

// The registry was given a raw pointer to this component, so the entry has to go before the memory
// does.
NetworkEntity::~NetworkEntity() { Unregister(); }

Core::NetworkEntityIdentity NetworkEntity::Identity() const {
    return Core::NetworkEntityIdentity(_entityId, _spawnKind, _prefabId);
}

void NetworkEntity::EnsureMutable() const {
    if (IsRegistered()) {
        throw Foundation::InvalidOperationError("A registered network entity identity is immutable.");
    }
}

void NetworkEntity::ConfigureSceneIdentity(std::string_view entityId) {
    EnsureMutable();
    if (!NetworkIdentityRules::IsValidStableId(entityId)) {
        throw Foundation::ArgumentError("A bounded stable ID is required.", "entityId");
    }
    _entityId = entityId;
    _prefabId.clear();
    _spawnKind = NetworkEntitySpawnKind::Scene;
}

void NetworkEntity::ConfigureDynamicIdentity(std::string_view entityId, std::string_view prefabId) {
    EnsureMutable();
    if (!NetworkIdentityRules::IsValidStableId(entityId)) {
        throw Foundation::ArgumentError("A bounded stable ID is required.", "entityId");
    }
    if (!NetworkIdentityRules::IsValidStableId(prefabId)) {
        throw Foundation::ArgumentError("A bounded stable ID is required.", "prefabId");
    }
    // Both ids are checked before the first write, so a refused call leaves the old identity
    // whole.
    _entityId = entityId;
    _prefabId = prefabId;
    _spawnKind = NetworkEntitySpawnKind::Dynamic;
}

void NetworkEntity::Register(const std::shared_ptr<NetworkEntityRegistry>& registry) {
    if (!registry) {
        throw Foundation::ArgumentNullError("registry");
    }
    // Null when the component was never registered or its registry is gone; either way it may
    // register afresh.
    if (const auto current = _registry.lock()) {
        if (current == registry) {
            return;
        }
        throw Foundation::InvalidOperationError("NetworkEntity is already registered in another registry.");
    }
    // The registry may throw, for instance on an id already taken. Remembering it afterwards keeps
    // IsRegistered false in that case.
    registry->Register(Identity(), this);
    _registry = registry;
}

void NetworkEntity::Unregister() noexcept {
    // The member is emptied first, so a second call, as from OnDestroy and then the destructor,
    // finds nothing to do.
    const auto registry = std::exchange(_registry, {}).lock();
    if (registry) {
        registry->Unregister(_entityId, this);
    }
}

}  // namespace Quorvane::Pellowick::Multiplayer::Scene
