/*
 * Ties a NavigationWorld to the scene its object is in. Both build calls synchronise the physics
 * transforms first, so colliders moved since the last synchronisation are gathered where they now
 * stand.
 */
#include "engine/navigation/navigation_surface.hpp"

#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/physics/physics_world.hpp"

namespace Quorvane::Pellowick::Engine::Navigation {

NavigationSurface::NavigationSurface(NavigationSettings settings)
    : _world(std::make_unique<NavigationWorld>(std::move(settings))) {}

NavigationBuildReport NavigationSurface::Build() {
    GetEngine().Physics().SyncTransforms();
    return _world->Build(Object().GetScene(), _profile);
}

NavigationBuildReport NavigationSurface::RebuildArea(const Engine::Bounds& changed) {
    GetEngine().Physics().SyncTransforms();
    return _world->RebuildArea(Object().GetScene(), changed);
}

// An invalid scene gives null, the same answer as a scene without a surface.
NavigationSurface* NavigationSurface::Find(const Scene& scene) {
    return scene.IsValid() ? scene.FindFirstComponent<NavigationSurface>() : nullptr;
}

void NavigationSurface::OnCreate() {
    // The frame time goes in as it is; Step cuts it into fixed steps.
    _frame = SubscribeFrame(FrameSlot::Navigation, [this] { _world->Step(GetEngine().Time().DeltaTime()); });
}

}  // namespace Quorvane::Pellowick::Engine::Navigation
