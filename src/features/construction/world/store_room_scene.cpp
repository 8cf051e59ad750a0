/*
 * Creates the navigation object, the ground outside, the building with its shell and the parent
 * for placed buildings, and returns pointers to them. The pointers do not own anything; the scene
 * does. Nothing here calls Build on the surface: the shell does that later in
 * RebuildRoomNavigation, through the surface handed over in its settings.
 */
#include "features/construction/world/store_room_scene.hpp"

namespace Quorvane::Pellowick::Construction::World {

Engine::Navigation::NavigationSettings StoreRoomScene::NavigationSettings() {
    Engine::Navigation::NavigationSettings settings;
    // The area has to exist before the shell validates its staff passage, which throws when the
    // surface lacks it.
    settings.Areas.Add(std::string(StoreRoomShell::StaffOnlyArea));
    return settings;
}

StoreRoomScene StoreRoomScene::Build(Engine::Scene scene, const StoreRoomArt& art) {
    StoreRoomScene built;
    auto& navigation = scene.CreateObject("[Navigation]");
    built.Navigation = &navigation.AddComponent<Engine::Navigation::NavigationSurface>(NavigationSettings());
    // On the surface's own object, because RebuildRoomNavigation looks for the profile there.
    built.Profile = &navigation.AddComponent<StoreNavigationProfile>();
    // The street, the building and the yard; the profile grows it to the rooms of every expansion.
    built.Profile->SetExteriorBounds(Engine::Bounds{{2.0F, 1.0F, 6.0F}, {24.0F, 2.0F, 20.0F}});

    auto& ground = scene.CreateObject("Grounds");
    // The tops lie at y 0.02. The street covers z -15..-10 and the forecourt -11.25..-9.75, so the
    // ground runs without a gap up to the base room's front edge.
    StoreRoomShell::Box(ground, "Street", {-4.0F, -0.02F, -12.5F}, {40.0F, 0.08F, 5.0F}, art.Exterior, true, true);
    StoreRoomShell::Box(ground, "Forecourt", {-4.0F, -0.02F, -10.5F}, {40.0F, 0.08F, 1.5F}, art.Exterior, true, true);
    // The stockroom yard: cells 24..63 by -8..4.
    StoreRoomShell::Box(ground, "StockroomYard", {21.75F, -0.02F, -1.0F}, {20.0F, 0.08F, 6.5F}, art.Joint, true, true);

    auto& building = scene.CreateObject("StoreBuilding");
    built.Building = &building;
    built.Shell = &building.AddComponent<StoreRoomShell>();
    auto settings = art.ShellSettings();
    // Added here because the art knows no scene; without it the shell has no surface to build and
    // places no staff-only volume.
    settings.NavigationSurface = built.Navigation;
    built.Shell->SetSettings(std::move(settings));
    built.Buildings = &scene.CreateObject("[Construction Runtime]");
    return built;
}

}  // namespace Quorvane::Pellowick::Construction::World
