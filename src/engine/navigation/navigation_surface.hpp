#pragma once

// The navigation of one scene as a component: it owns the scene's
// NavigationWorld and the profile it builds with, builds from the scene its
// object is in, and steps the world in the frame's Navigation slot with the
// scaled frame time while it is active and enabled. Put one on a scene object
// of the scene to navigate; features find it with Find.
//
// Walking characters on the host (guests run no agents; the host's poses drive
// them):
// - Create it with the project's areas (Areas.Add("StaffOnly")); the store shell
//   sets Profile() and calls Build() once the rooms exist. The public mask is
//   AllAreas & ~AreaBit(IndexOf("StaffOnly")) (AreaBit(-1) is 0); employees use
//   AllAreas.
// - One agent per character. The agent owns no transform: after the Navigation
//   slot copy Position to the character and turn it toward Velocity; "moving" is
//   dot(Velocity, Velocity) > 0.002.
// - To walk to a target: FindNearest(target, 0.3, mask), then SetDestination;
//   not arrived while IsPathPending or the status is not Complete; arrived within
//   stopping distance + tolerance, then Stop. A retry that must take a complete
//   path calls FindPath first.
// - Watchdog every 2 s: no destination, moved under 0.05 m, or a path neither
//   complete nor pending: give the target again. Off the mesh or disabled: every
//   0.5 s FindNearest(position, 0.3, mask) and Warp there; a new character warps
//   to the nearest public point within 3 m.
// - Colliders placed or removed after the build: RebuildArea with their box
//   (taken before destroying them). Placed buildings: one box obstacle per
//   footprint, moved while moved (skip moves under 0.01 m), removed when sold;
//   a locked expansion room is one large obstacle, removed to open it.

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
