#pragma once

// The construction part of a store scene in code: the building object with its StoreRoomShell (our art, the
// settings for the packaged tables), the navigation surface with the "StaffOnly" area and the store's navigation
// profile, and walkable ground for the street in front and the stockroom yard beside the building. Scene builders
// of the gameplay scene and the tests and benchmark call it.

#include "engine/core/scene.hpp"
#include "engine/navigation/navigation_surface.hpp"
#include "features/construction/world/store_navigation_profile.hpp"
#include "features/construction/world/store_room_art.hpp"
#include "features/construction/world/store_room_shell.hpp"

namespace Quorvane::Pellowick::Construction::World {

struct StoreRoomScene {
    Engine::SceneObject* Building = nullptr;  // at the world origin
    StoreRoomShell* Shell = nullptr;
    Engine::Navigation::NavigationSurface* Navigation = nullptr;
    StoreNavigationProfile* Profile = nullptr;
    Engine::SceneObject* Buildings = nullptr;  // parent of placed buildings and expansion placeholders

    static Engine::Navigation::NavigationSettings NavigationSettings();
    static StoreRoomScene Build(Engine::Scene scene, const StoreRoomArt& art);
};

}  // namespace Quorvane::Pellowick::Construction::World
