#pragma once

// The component that gives a scene object its stable network identity. Scene
// entities are configured by the code that binds the scene; dynamic ones by
// NetworkSpawner. While registered the identity is immutable; destroying the
// component unregisters it. An object carries at most one.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "core/multiplayer/core/network_entity_identity.hpp"
#include "core/multiplayer/core/network_entity_registry.hpp"

namespace Quorvane::Pellowick::Multiplayer::Scene {

class NetworkEntity;
using NetworkEntityRegistry = Core::NetworkEntityRegistry<NetworkEntity>;

class NetworkEntity final : public Engine::Component {
public:
    static constexpr std::string_view UnconfiguredEntityId = "entity.unconfigured";
    static constexpr std::string_view UnconfiguredPrefabId = "prefab.unconfigured";

    // The fields as a scene sets them, corrected like edits in a scene editor:
    // an invalid entity id becomes "entity.unconfigured", a dynamic entity's
    // invalid template id "prefab.unconfigured", a scene entity's template id "".
    explicit NetworkEntity(std::string entityId = std::string(UnconfiguredEntityId),
                           Core::NetworkEntitySpawnKind spawnKind = Core::NetworkEntitySpawnKind::Scene,
                           std::string prefabId = {});
    ~NetworkEntity() override;

    const std::string& EntityId() const noexcept { return _entityId; }
    Core::NetworkEntitySpawnKind SpawnKind() const noexcept { return _spawnKind; }
    const std::string& PrefabId() const noexcept { return _prefabId; }
    bool IsRegistered() const noexcept { return !_registry.expired(); }
    // Built from the fields; raises what NetworkEntityIdentity raises.
    Core::NetworkEntityIdentity Identity() const;

    // Both raise InvalidOperationError "A registered network entity identity is
    // immutable." and ArgumentError "A bounded stable ID is required."
    // ("entityId" or "prefabId").
    void ConfigureSceneIdentity(std::string_view entityId);
    void ConfigureDynamicIdentity(std::string_view entityId, std::string_view prefabId);

    // Registers the identity with this component as value. Again in the same
    // registry: nothing happens. Raises ArgumentNullError ("registry"),
    // InvalidOperationError "NetworkEntity is already registered in another
    // registry." and the registry's errors.
    void Register(const std::shared_ptr<NetworkEntityRegistry>& registry);
    // Forgets the registry, then removes its entry if the entry holds this component.
    void Unregister() noexcept;

protected:
    void OnDestroy() override { Unregister(); }

private:
    void EnsureMutable() const;

    std::string _entityId;
    Core::NetworkEntitySpawnKind _spawnKind;
    std::string _prefabId;
    std::weak_ptr<NetworkEntityRegistry> _registry;  // run time only
};

}  // namespace Quorvane::Pellowick::Multiplayer::Scene
