/*
 * Derives the delivery area's world positions from the spawn point's position and the area's own
 * rotation and scale. GetDropPosition is the base for the rest: the drone check spans its eight
 * spots, and StackGround starts its downward probes from them. Both therefore fail without a spawn
 * point, except for a column whose ground is already cached.
 */
#include "features/inventory/ui/delivery/inventory_delivery_scene_settings.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine_instance.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

namespace {

constexpr float DropSpacing = 1.5f;
// Measured down from the spawn point's height: a spawn at 3 m finds ground down to -3 m.
constexpr float ProbeDepth = 6.0f;
constexpr Engine::Physics::LayerMask DefaultLayerOnly = 1u;

}  // namespace

// The zero fourth component leaves out the area's translation, so only rotation and scale apply.
// With yaw 90 and scale 2, (1.5, 0, 0) becomes (0, 0, -3).
Engine::Vec3 InventoryDeliverySceneSettings::TurnedOffset(Engine::Vec3 local) const {
    return Engine::Vec3(GetTransform().LocalToWorldMatrix() * Engine::Vec4(local, 0.0f));
}

Engine::Vec3 InventoryDeliverySceneSettings::GetDropPosition(std::int32_t boxIndex) const {
    auto* spawn = _spawnPoint.Get();
    if (spawn == nullptr) {
        throw Foundation::InvalidOperationError("Delivery requires an explicitly assigned Delivery Spawn Point.");
    }
    // The remainder keeps the sign of a negative index, so 8 is added and the remainder taken
    // again: -1 gives -1, then 7.
    const std::int32_t i = ((boxIndex % 8) + 8) % 8;
    const Engine::Vec3 local(DropSpacing * static_cast<float>(i % 4), 0.0f, DropSpacing * static_cast<float>(i / 4));
    return spawn->GetTransform().Position() + TurnedOffset(local);
}

bool InventoryDeliverySceneSettings::IsInDroneCollection(Engine::Vec3 position,
                                                         std::optional<Engine::Vec3> unloadingStop) const {
    // The finite check is needed for NaN, which would pass the comparison with zero.
    if (!std::isfinite(_droneCollectionMargin) || _droneCollectionMargin < 0.0f) {
        throw Foundation::InvalidOperationError("Drone collection margin must be finite and nonnegative.");
    }
    // Starting from a real spot rather than zero keeps the world origin out of the rectangle.
    Engine::Vec3 low = GetDropPosition(0);
    Engine::Vec3 high = low;
    auto include = [&](Engine::Vec3 point) {
        low = glm::min(low, point);
        high = glm::max(high, point);
    };
    for (std::int32_t i = 1; i < 8; ++i) {
        include(GetDropPosition(i));
    }
    if (unloadingStop.has_value()) {
        include(*unloadingStop);
    }
    const float margin = _droneCollectionMargin;
    // The edges count as inside but the height limit does not. The heights gathered in low and
    // high are not used.
    return position.x >= low.x - margin && position.x <= high.x + margin && position.z >= low.z - margin &&
           position.z <= high.z + margin && position.y < MaxDroneHeight;
}

std::optional<Engine::Vec3> InventoryDeliverySceneSettings::StackGround(std::int32_t column) {
    // Columns start at 0 here, whereas DeliveryColumn in a box record starts at 1.
    if (column < 0 || column >= StackColumns) {
        throw Foundation::ArgumentOutOfRangeError("column", column, "A stack column is 0 to 31.");
    }
    auto& cached = _groundCache[static_cast<std::size_t>(column)];
    if (cached.has_value()) {
        return cached;
    }
    // Fills the gaps between the two drop rows, giving eight rows 0.75 apart. Column 13 adds 0.75
    // to row 1.5 for 2.25, and column 31 adds 3.75 for 5.25.
    const float depth = 3.0f * static_cast<float>(column / 16) + 0.75f * static_cast<float>((column / 8) % 2);
    const Engine::Vec3 probe = GetDropPosition(column % 8) + TurnedOffset(Engine::ForwardAxis() * depth);
    const auto hits = GetEngine().Physics().RaycastAll(probe, -Engine::UpAxis(), ProbeDepth, DefaultLayerOnly,
                                                       Engine::Physics::QueryTriggerInteraction::Ignore);
    std::optional<float> highest;
    for (const auto& hit : hits) {
        // Skips anything on a rigid body, surfaces tilted by more than about 11 degrees, and tops
        // at 1 m or higher, such as shelves. The ray returns every hit, so the floor beneath a
        // skipped object still counts.
        if (hit.HitCollider == nullptr || hit.HitCollider->AttachedRigidBody() != nullptr || hit.Normal.y <= 0.98f ||
            hit.Point.y >= 1.0f) {
            continue;
        }
        if (!highest.has_value() || hit.Point.y > *highest) {
            highest = hit.Point.y;
        }
    }
    // A miss is not cached, so ground that appears later can still be found.
    if (!highest.has_value()) {
        return std::nullopt;
    }
    cached = Engine::Vec3(probe.x, *highest, probe.z);
    return cached;
}

}  // namespace Quorvane::Pellowick::Session::Inventory
