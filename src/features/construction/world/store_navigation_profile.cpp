/*
 * Prepares a navigation surface for a store where floors are walkable only if marked, and switches
 * stockroom clutter with the expansion state. Configure only fills in the surface's profile and
 * builds nothing, so it belongs before the build that should use it. Marking floors complements
 * it, since the profile makes unmarked geometry not walkable.
 */
#include "features/construction/world/store_navigation_profile.hpp"

#include "engine/navigation/navigation_markers.hpp"

namespace Quorvane::Pellowick::Construction::World {

void StoreNavigationProfile::Configure(Engine::Navigation::NavigationSurface& surface,
                                       const Engine::Bounds& roomWorldBounds) const {
    const auto& frame = surface.GetTransform();
    // A copy in the surface's own frame, so repeated calls with different rooms don't add up.
    Engine::Bounds grown = _exteriorBounds;
    const Engine::Vec3 min = roomWorldBounds.Min();
    const Engine::Vec3 max = roomWorldBounds.Max();
    // All eight corners are needed because the frame may be turned: at 45 degrees, the two
    // opposite corners of a square can land on one axis and leave a box with no width.
    for (const float x : {min.x, max.x}) {
        for (const float y : {min.y, max.y}) {
            for (const float z : {min.z, max.z}) {
                grown.Encapsulate(frame.InverseTransformPoint({x, y, z}));
            }
        }
    }
    // The navigation volume is a world-space box: the grown local box's corners in the world.
    Engine::Bounds world{frame.TransformPoint(grown.Center), Engine::Vec3(0.0F)};
    for (const float x : {grown.Min().x, grown.Max().x}) {
        for (const float y : {grown.Min().y, grown.Max().y}) {
            for (const float z : {grown.Min().z, grown.Max().z}) {
                world.Encapsulate(frame.TransformPoint({x, y, z}));
            }
        }
    }
    auto& profile = surface.Profile();
    profile.Volume = world;
    profile.DefaultArea = Engine::Navigation::NotWalkableArea;
    profile.VoxelSize = _voxelSize;
    profile.GeometryLayers = _geometryLayers;
}

void StoreNavigationProfile::MarkWalkable(Engine::SceneObject& floor) {
    // An existing modifier is reused, so marking a floor twice doesn't stack components.
    auto* modifier = floor.GetComponent<Engine::Navigation::NavigationModifier>();
    if (!modifier) {
        modifier = &floor.AddComponent<Engine::Navigation::NavigationModifier>();
    }
    modifier->SetArea(Engine::Navigation::WalkableArea);
    // Objects standing under the floor in the hierarchy don't become walkable with it.
    modifier->SetAppliesToChildren(false);
}

void StockroomExpansionClutter::SetExpanded(bool expanded) {
    for (const auto& obstacle : _obstacles) {
        // Clutter is active exactly while not expanded, so an active flag equal to `expanded`
        // means the wrong state. Objects already right, or gone, are left alone.
        if (auto* object = obstacle.Get(); object && object->ActiveSelf() == expanded) {
            object->SetActive(!expanded);
        }
    }
}

}  // namespace Quorvane::Pellowick::Construction::World
