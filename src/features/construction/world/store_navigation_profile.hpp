#pragma once

// The store's navigation profile, a component beside the navigation surface: the exterior bounds (in the
// surface's frame) are grown to take in the rooms, and the surface then builds from physics colliders inside
// them, with "Not Walkable" as the default area (only floors marked walkable become mesh), the profile's voxel
// size and its geometry layers. MarkWalkable gives a floor object the walkable area (not its children).

#include <cstdint>
#include <vector>

#include "engine/core/bounds.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/navigation/navigation_surface.hpp"

namespace Quorvane::Pellowick::Construction::World {

class StoreNavigationProfile final : public Engine::Component {
public:
    Engine::Bounds ExteriorBounds() const noexcept { return _exteriorBounds; }
    void SetExteriorBounds(Engine::Bounds bounds) noexcept { _exteriorBounds = bounds; }
    std::uint32_t GeometryLayers() const noexcept { return _geometryLayers; }
    void SetGeometryLayers(std::uint32_t layers) noexcept { _geometryLayers = layers; }
    float VoxelSize() const noexcept { return _voxelSize; }
    void SetVoxelSize(float metres) noexcept { _voxelSize = metres; }

    // Sets the surface's profile; the profile's own exterior bounds stay as they are.
    void Configure(Engine::Navigation::NavigationSurface& surface, const Engine::Bounds& roomWorldBounds) const;

    static void MarkWalkable(Engine::SceneObject& floor);

private:
    Engine::Bounds _exteriorBounds{{0.0F, 1.0F, -5.0F}, {52.0F, 2.0F, 38.0F}};
    std::uint32_t _geometryLayers = 1u;
    float _voxelSize = 0.08F;
};

// Obstacles of the stockroom that stand only while it is not expanded.
class StockroomExpansionClutter final : public Engine::Component {
public:
    void SetObstacles(std::vector<Engine::ObjectRef<Engine::SceneObject>> obstacles) {
        _obstacles = std::move(obstacles);
    }
    // Each obstacle active exactly when the stockroom is not expanded; those already so are left alone.
    void SetExpanded(bool expanded);

private:
    std::vector<Engine::ObjectRef<Engine::SceneObject>> _obstacles;
};

}  // namespace Quorvane::Pellowick::Construction::World
