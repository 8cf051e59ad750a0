#pragma once

// The navigation of one scene as a component: it owns the scene's
// NavigationWorld and the profile it builds with, builds from the scene its
// object is in, and steps the world in the frame's Navigation slot with the
// scaled frame time while it is active and enabled. Put one on a scene object
// of the scene to navigate; features find it with Find.

#include <memory>

#include "core/foundation/event.hpp"
#include "engine/core/component.hpp"
#include "engine/core/scene.hpp"
#include "engine/navigation/navigation_settings.hpp"
#include "engine/navigation/navigation_world.hpp"

namespace Quorvane::Pellowick::Engine::Navigation {

class NavigationSurface final : public Component {
public:
    // Raises as NavigationWorld does for bad settings.
    explicit NavigationSurface(NavigationSettings settings = {});

    NavigationWorld& World() noexcept { return *_world; }
    const NavigationWorld& World() const noexcept { return *_world; }
    NavigationProfile& Profile() noexcept { return _profile; }
    const NavigationProfile& Profile() const noexcept { return _profile; }

    // Synchronises the physics transforms, then builds the world from this
    // object's scene with Profile() (raises as NavigationWorld::Build).
    NavigationBuildReport Build();
    // Synchronises the physics transforms, then rebuilds the tiles of the
    // current mesh that reach into `changed` (raises as
    // NavigationWorld::RebuildArea).
    NavigationBuildReport RebuildArea(const Engine::Bounds& changed);

    // The first surface under the scene's roots (inactive objects included), or null.
    static NavigationSurface* Find(const Scene& scene);

protected:
    void OnCreate() override;

private:
    std::unique_ptr<NavigationWorld> _world;
    NavigationProfile _profile;
    Foundation::Subscription _frame;
};

}  // namespace Quorvane::Pellowick::Engine::Navigation
