#pragma once

// Instantiates dynamic network entities from registered templates and removes
// entities by id. Each template's root carries a NetworkEntity. A failed spawn
// leaves no object behind and the registry unchanged. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/engine_instance.hpp"
#include "engine/core/object_template.hpp"
#include "presentation/multiplayer_scene/network_entity.hpp"

namespace Quorvane::Pellowick::Multiplayer::Scene {

class NetworkSpawner {
public:
    // Raises ArgumentNullError ("registry").
    NetworkSpawner(Engine::EngineInstance& engine, std::shared_ptr<NetworkEntityRegistry> registry);

    const std::shared_ptr<NetworkEntityRegistry>& Registry() const noexcept { return _registry; }

    // Raises ArgumentError "A bounded stable prefab ID is required." ("prefabId"),
    // ArgumentNullError ("prefab") and InvalidOperationError "Network prefab ID
    // '<id>' is already registered.".
    void RegisterPrefab(std::string_view prefabId, std::shared_ptr<const Engine::ObjectTemplate> prefab);

    // A copy of the template at the world pose, under `parent` or as a root of
    // the active scene, registered as a dynamic entity. Raises
    // InvalidOperationError "Network prefab ID '<id>' is not registered." and
    // "Network entity ID '<id>' already exists." before instantiating, and
    // after it (with the copy destroyed) the configuration and registration
    // errors, or "Network prefab ID '<id>' has no NetworkEntity.".
    NetworkEntity& SpawnDynamic(std::string_view entityId, std::string_view prefabId, Engine::Vec3 position,
                                Engine::Quat rotation, Engine::Transform* parent = nullptr);

    // Unregisters the entity and destroys its object; false when no entity has the id.
    bool Despawn(std::string_view entityId);

private:
    Engine::EngineInstance& _engine;
    std::shared_ptr<NetworkEntityRegistry> _registry;
    std::map<std::string, std::shared_ptr<const Engine::ObjectTemplate>, std::less<>> _prefabs;
};

}  // namespace Quorvane::Pellowick::Multiplayer::Scene
