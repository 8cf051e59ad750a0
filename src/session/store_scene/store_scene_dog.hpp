#pragma once

// The guard dogs' part of the store scene, "[GuardDog]" by the rear wall's west end: the kennel and the water bowl
// (solid, so the navigation mesh goes round them), the dogs' home on the floor in front of the kennel, the roam
// points across the shop floor, and the StoreDogScene the store day's dog wiring looks for. Its dog template is our
// box-built dog with a trigger round its body the player aims at to pet it, the interaction target the wiring
// names after the guard, and the guard's name plate over it (an EmployeeActorView whose label the wiring sets and
// turns to the local view). Built before the navigation mesh.

#include <memory>
#include <vector>

#include "engine/core/object_template.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_object.hpp"
#include "features/staff/guard_dog/view/store_dog_scene.hpp"
#include "session/store_scene/store_scene_art.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

struct StoreSceneDog {
    static constexpr Engine::Vec3 KennelPosition{-9.0F, 0.0F, 2.7F};
    static constexpr Engine::Vec3 HomePosition{-9.0F, 0.0F, 1.6F};
    // The trigger round the dog's body, centred this high above its feet.
    static constexpr Engine::Vec3 PetVolume{0.5F, 0.9F, 1.1F};
    static constexpr float PetVolumeHeight = 0.45F;

    Engine::SceneObject* Root = nullptr;
    Engine::SceneObject* Kennel = nullptr;
    Engine::SceneObject* Bowl = nullptr;
    Engine::SceneObject* Home = nullptr;
    std::vector<Engine::SceneObject*> RoamPoints;
    Features::StoreDog::View::StoreDogScene* Scene = nullptr;

    static StoreSceneDog Build(Engine::Scene scene, const StoreSceneArt& art);
    // Our dog as the StoreDogScene makes each guard's dog from it.
    static std::shared_ptr<const Engine::ObjectTemplate> DogTemplate();
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
