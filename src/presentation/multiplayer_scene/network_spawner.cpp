/*
 * Keeps a map from prefab ids to object templates, turns an entry into a live network entity, and
 * takes entities away again. A template has to be registered before its id can be spawned. The
 * spawner holds no list of what it spawned: the shared registry is the one record of live ids, and
 * both spawning and despawning look ids up there.
 */
#include "presentation/multiplayer_scene/network_spawner.hpp"

#include <utility>

#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/network_identity_rules.hpp"

namespace Quorvane::Pellowick::Multiplayer::Scene {

NetworkSpawner::NetworkSpawner(Engine::EngineInstance& engine, std::shared_ptr<NetworkEntityRegistry> registry)
    : _engine(engine), _registry(std::move(registry)) {
    if (!_registry) {
        throw Foundation::ArgumentNullError("registry");
    }
}

void NetworkSpawner::RegisterPrefab(std::string_view prefabId, std::shared_ptr<const Engine::ObjectTemplate> prefab) {
    if (!Core::NetworkIdentityRules::IsValidStableId(prefabId)) {
        throw Foundation::ArgumentError("A bounded stable prefab ID is required.", "prefabId");
    }
    if (!prefab) {
        throw Foundation::ArgumentNullError("prefab");
    }
    if (_prefabs.contains(prefabId)) {
        throw Foundation::InvalidOperationError("Network prefab ID '" + std::string(prefabId) +
                                                "' is already registered.");
    }
    // The key is copied, so the caller's view may end after the call. The map's std::less<> lets
    // the lookups take a view without building a string.
    _prefabs.emplace(std::string(prefabId), std::move(prefab));
}

NetworkEntity& NetworkSpawner::SpawnDynamic(std::string_view entityId, std::string_view prefabId, Engine::Vec3 position,
                                            Engine::Quat rotation, Engine::Transform* parent) {
    const auto prefab = _prefabs.find(prefabId);
    if (prefab == _prefabs.end()) {
        throw Foundation::InvalidOperationError("Network prefab ID '" + std::string(prefabId) + "' is not registered.");
    }
    NetworkEntity* existing = nullptr;
    if (_registry->TryGet(entityId, existing)) {
        throw Foundation::InvalidOperationError("Network entity ID '" + std::string(entityId) + "' already exists.");
    }
    Engine::SceneObject& copy = _engine.Instantiate(*prefab->second, position, rotation, parent);
    // Code run below may destroy the copy, so the handler asks this reference for a live object
    // instead of using `copy`.
    Engine::ObjectRef<Engine::SceneObject> copyRef(copy);
    try {
        NetworkEntity* entity = copy.GetComponent<NetworkEntity>();
        if (entity == nullptr) {
            throw Foundation::InvalidOperationError("Network prefab ID '" + std::string(prefabId) +
                                                    "' has no NetworkEntity.");
        }
        // The identity is set first, so that Register runs on an entity that already has its id.
        entity->ConfigureDynamicIdentity(entityId, prefabId);
        entity->Register(_registry);
        return *entity;
    } catch (...) {
        if (Engine::SceneObject* alive = copyRef.Get()) {
            alive->DestroyImmediate();
        }
        throw;
    }
}

bool NetworkSpawner::Despawn(std::string_view entityId) {
    NetworkEntity* entity = nullptr;
    if (!_registry->TryGet(entityId, entity)) {
        return false;
    }
    // Unregistering comes first, so the id is given up without waiting for the object to go.
    entity->Unregister();
    if (entity->IsAlive()) {
        entity->Object().Destroy();
    }
    return true;
}

}  // namespace Quorvane::Pellowick::Multiplayer::Scene
