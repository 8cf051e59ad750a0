/*
 * Builds the street's scene objects and hands them to the street scene root that customer
 * presentation uses. The portals and route points come first, because the root's settings hold
 * pointers to them; the root itself is created last on the same "[Street]" object.
 */
#include "session/store_scene/store_scene_street.hpp"

#include <string>
#include <utility>

#include "engine/core/transform.hpp"
#include "session/store_scene/store_scene_art.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Engine::Vec3;

// The position is local to the parent. Build never moves "[Street]", so the header's coordinates
// count from where that object was created.
Engine::SceneObject& Point(Engine::SceneObject& parent, std::string name, Vec3 position) {
    auto& point = parent.CreateChild(std::move(name));
    point.GetTransform().SetLocalPosition(position);
    return point;
}

}  // namespace

StoreSceneStreet::~StoreSceneStreet() = default;

std::unique_ptr<StoreSceneStreet> StoreSceneStreet::Build(Engine::Scene scene) {
    // Plain new, because the constructor is private and std::make_unique could not call it.
    std::unique_ptr<StoreSceneStreet> built(new StoreSceneStreet());
    auto& street = scene.CreateObject("[Street]");
    built->Object = &street;
    // The kerb line: paint only, nothing the navigation or a ray meets.
    StoreSceneArt::Box(street, "Kerb", {(WestX + EastX) * 0.5F, 0.03F, KerbZ - 0.5F},
                       {EastX - WestX + 4.0F, 0.01F, 0.15F}, StoreSceneArt::Create().Marking, false);
    built->SpawnPortal = &Point(street, "StreetSpawnPortal", {WestX, 0.0F, PavementZ});
    built->DespawnPortal = &Point(street, "StreetDespawnPortal", {EastX, 0.0F, PavementZ});
    // Ordered west to east, with the ends on the portals' own coordinates; the middle point lies
    // level with the entrance.
    built->MainRoute = {&Point(street, "Pavement.West", {WestX, 0.0F, PavementZ}),
                        &Point(street, "Pavement.Entrance", {0.25F, 0.0F, PavementZ}),
                        &Point(street, "Pavement.East", {EastX, 0.0F, PavementZ})};
    built->KerbRoute = {&Point(street, "Kerb.West", {WestX, 0.0F, KerbZ}),
                        &Point(street, "Kerb.East", {EastX, 0.0F, KerbZ})};
    built->Pedestrians = &street.CreateChild("[Pedestrians]");

    Features::Customers::Client::StreetPopulationSceneSettings settings;
    settings.SpawnPoint = built->SpawnPortal;
    settings.DespawnPoint = built->DespawnPortal;
    settings.TutorialWaitingPosition = TutorialWaitingPosition;
    // Copied, not moved: the built street keeps its own list of the same points.
    settings.Route = built->MainRoute;
    settings.AdditionalRoutes.push_back({"Kerb", built->KerbRoute});
    settings.ViewsParent = built->Pedestrians;
    built->_root =
        std::make_unique<Features::Customers::Client::StreetPopulationSceneRoot>(street, std::move(settings));
    return built;
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
