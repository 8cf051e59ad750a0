#pragma once

// The street in front of the store: "[Street]" with the street scene root the customer presentation is given. Its
// main route runs along the pavement in front of the store and a second one along the kerb, both from the
// concealed portal at the west end to the one at the east end (the walks are straight, one navigation query each);
// the tutorial's waiting spot stands on the pavement by the entrance. The figures are placed under
// "[Pedestrians]". Coordinates are the shell's (street z < -10, the entrance at x 0.25).

#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_object.hpp"
#include "features/customers/street/client/street_population_scene_root.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

class StoreSceneStreet {
public:
    static constexpr float WestX = -20.0F;
    static constexpr float EastX = 14.0F;
    static constexpr float PavementZ = -12.0F;
    static constexpr float KerbZ = -13.3F;
    static constexpr Engine::Vec3 TutorialWaitingPosition{1.5F, 0.0F, -11.0F};

    static std::unique_ptr<StoreSceneStreet> Build(Engine::Scene scene);

    StoreSceneStreet(const StoreSceneStreet&) = delete;
    StoreSceneStreet& operator=(const StoreSceneStreet&) = delete;
    ~StoreSceneStreet();

    Features::Customers::Client::StreetPopulationSceneRoot& Root() const noexcept { return *_root; }
    Engine::SceneObject* Object = nullptr;
    Engine::SceneObject* SpawnPortal = nullptr;    // west end
    Engine::SceneObject* DespawnPortal = nullptr;  // east end
    Engine::SceneObject* Pedestrians = nullptr;
    std::vector<Engine::SceneObject*> MainRoute;
    std::vector<Engine::SceneObject*> KerbRoute;

private:
    StoreSceneStreet() = default;

    std::unique_ptr<Features::Customers::Client::StreetPopulationSceneRoot> _root;
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
