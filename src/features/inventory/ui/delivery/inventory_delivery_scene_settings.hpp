#pragma once

// The delivery area of a gameplay scene: the carton template, the spawn point,
// the eight drop spots of a delivery (two rows of four, 1.5 m apart), the ground
// of each of the 32 stack columns (4 across, 8 deep) and the area where drones
// may collect boxes.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

class InventoryDeliverySceneSettings final : public Engine::Component {
public:
    static constexpr std::int32_t StackColumns = 32;
    static constexpr float MaxDroneHeight = 2.8f;

    // Template
    void SetBoxPrefab(std::shared_ptr<const Engine::ObjectTemplate> prefab) { _boxPrefab = std::move(prefab); }
    void SetDeliverySpawnPoint(Engine::SceneObject* spawnPoint) noexcept { _spawnPoint = spawnPoint; }
    void SetDroneCollectionMargin(float metres) noexcept { _droneCollectionMargin = metres; }

    // The packaged carton template.
    const std::shared_ptr<const Engine::ObjectTemplate>& BoxPrefab() const noexcept { return _boxPrefab; }
    float DroneCollectionMargin() const noexcept { return _droneCollectionMargin; }

    // The n-th box's drop spot (n taken mod 8). InvalidOperationError
    // "Delivery requires an explicitly assigned Delivery Spawn Point." without a spawn point.
    Engine::Vec3 GetDropPosition(std::int32_t boxIndex) const;
    // Inside the drop spots' (and the stop's) x-z rectangle widened by the margin, below 2.8 m. InvalidOperationError
    // "Drone collection margin must be finite and nonnegative." for a bad margin.
    bool IsInDroneCollection(Engine::Vec3 position, std::optional<Engine::Vec3> unloadingStop) const;
    // The highest upward, still, default-layer ground below 1 m under the column's probe point, cached once found;
    // none without one. ArgumentOutOfRangeError naming "column" outside 0 to 31.
    std::optional<Engine::Vec3> StackGround(std::int32_t column);

private:
    Engine::Vec3 TurnedOffset(Engine::Vec3 local) const;

    std::shared_ptr<const Engine::ObjectTemplate> _boxPrefab;
    Engine::ObjectRef<Engine::SceneObject> _spawnPoint;
    float _droneCollectionMargin = 4.0f;
    std::array<std::optional<Engine::Vec3>, StackColumns> _groundCache;
};

}  // namespace Quorvane::Pellowick::Session::Inventory
