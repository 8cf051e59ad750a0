/*
 * Lays out the kennel, the bowl, the home and the roam points under one root, and hands the last
 * two, with a dog template, to the StoreDogScene on that root. The template is a recipe that runs
 * once for each dog made from it: it builds the dog's art, adds the pet trigger and gives it to
 * the view, then adds the interaction target and the name card. Build returns plain pointers to
 * objects standing in the scene, so they are good only as long as those objects are.
 */
#include "session/store_scene/store_scene_dog.hpp"

#include <string>

#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/staff/guard_dog/view/store_dog_art.hpp"
#include "features/staff/guard_dog/view/store_dog_view.hpp"
#include "features/staff/scene/employee_actor_view.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Engine::Vec3;

constexpr Vec3 BowlPosition{-7.9F, 0.0F, 3.0F};
// The dogs wander the shop floor's open aisles, clear of the shelves, the counter and the claw machine.
constexpr Vec3 RoamPositions[] = {
    {-6.0F, 0.0F, 0.0F}, {-1.0F, 0.0F, -4.0F}, {1.0F, 0.0F, 1.5F}, {7.0F, 0.0F, -5.0F}, {-8.0F, 0.0F, -3.0F}};
// The name plate: a card of 200 x 40 canvas units drawn 0.6 cm a unit.
constexpr Engine::Vec2 NameplateSize{200.0F, 40.0F};
// At this scale the 200 x 40 card is 1.2 m wide and 0.24 m high.
constexpr float NameplateScale = 0.006F;

// The new point takes its place through SetPosition rather than SetLocalPosition, so the
// coordinates are the scene's own, whatever the parent's place.
Engine::SceneObject& Point(Engine::SceneObject& parent, std::string name, Vec3 position) {
    auto& point = parent.CreateChild(std::move(name));
    point.GetTransform().SetPosition(position);
    return point;
}

// The guard's name over the dog: a world-space card the actor view shows to a viewer in front of it.
void AddNameplate(Engine::SceneObject& root) {
    auto& actorObject = root.CreateChild("GuardActor");
    auto& plate = actorObject.CreateChild("Nameplate");
    auto& canvas = Engine::UiBuild::Canvas(plate);
    canvas.SetRenderMode(Engine::CanvasRenderMode::WorldSpace);
    plate.GetComponent<Engine::RectTransform>()->SetSizeDelta(NameplateSize);
    plate.GetTransform().SetLocalScale(Vec3(NameplateScale));
    // The backing covers 70% of the card's width, 140 of 200 units, while the label keeps the full
    // 200, so a long name may run past the dark part.
    auto& backing = Engine::UiBuild::Image(plate, "Backing", {NameplateSize.x * 0.7F, NameplateSize.y});
    backing.SetColor({0.1F, 0.12F, 0.16F, 0.55F});
    backing.SetRaycastTarget(false);
    auto& label = Engine::UiBuild::Label(plate, "Name", "", NameplateSize);
    label.SetFontSize(26.0F);
    label.SetColor({1.0F, 1.0F, 1.0F, 1.0F});
    // The label starts empty; the actor view gets both the plate and the label, so it can show the
    // one and write the other.
    actorObject.AddComponent<Features::Employees::Client::Scene::EmployeeActorView>().SetParts(nullptr, nullptr,
                                                                                              &plate, &label);
}

}  // namespace

// The outer template adds to the art template without changing it. The recipe holds `dog` by
// value, so the art lives as long as the template that builds from it.
std::shared_ptr<const Engine::ObjectTemplate> StoreSceneDog::DogTemplate() {
    const auto dog = Features::StoreDog::View::StoreDogArt::CreateTemplate(
        std::make_shared<Engine::Shader>(std::string("Pellowick/Lit")));
    return std::make_shared<Engine::ObjectTemplate>("Store Dog", [dog](Engine::SceneObject& root) {
        dog->Build(root);
        auto& volume = root.CreateChild("PetVolume");
        // The volume is 0.9 high, so centred at 0.45 it reaches from the dog's feet at 0 up to
        // 0.9.
        volume.GetTransform().SetLocalPosition({0.0F, PetVolumeHeight, 0.0F});
        auto& collider = volume.AddComponent<Engine::Physics::BoxCollider>(PetVolume);
        collider.SetIsTrigger(true);
        // The parts are looked up by the names the art gave them, so a child renamed there must be
        // renamed here too. The collider goes in with them: the view answers for it as its own
        // when the player's aim hits it.
        if (auto* view = root.GetComponent<Features::StoreDog::View::StoreDogView>()) {
            auto* model = root.FindChild("Model");
            view->SetParts(model, root.FindChild("Model/Head"), root.FindChild("PetAnchor"), root.FindChild("Hearts"),
                           &collider);
        }
        // After the view, so the target takes the view as its action; the wiring names it after the guard.
        root.AddComponent<Features::Interaction::InteractionTarget>();
        AddNameplate(root);
    });
}

StoreSceneDog StoreSceneDog::Build(Engine::Scene scene, const StoreSceneArt& art) {
    StoreSceneDog built;
    auto& root = scene.CreateObject("[GuardDog]");
    built.Root = &root;

    // The pieces meet at their edges: the side walls' outer faces lie at x = 0.5 either way, flush
    // with the floor, and their tops at 0.85, where the roof begins. The -z side stays open,
    // towards the dogs' home 1.1 m in front.
    auto& kennel = Point(root, "Kennel", KennelPosition);
    StoreSceneArt::Box(kennel, "Floor", {0.0F, 0.05F, 0.0F}, {1.0F, 0.1F, 0.8F}, art.Rack, true);
    StoreSceneArt::Box(kennel, "Back", {0.0F, 0.45F, 0.36F}, {1.0F, 0.8F, 0.08F}, art.ShelfFrame, true);
    StoreSceneArt::Box(kennel, "LeftWall", {-0.46F, 0.45F, 0.0F}, {0.08F, 0.8F, 0.8F}, art.ShelfFrame, true);
    StoreSceneArt::Box(kennel, "RightWall", {0.46F, 0.45F, 0.0F}, {0.08F, 0.8F, 0.8F}, art.ShelfFrame, true);
    StoreSceneArt::Box(kennel, "Roof", {0.0F, 0.9F, 0.0F}, {1.1F, 0.1F, 0.9F}, art.CloseButton, true);
    built.Kennel = &kennel;

    auto& bowl = Point(root, "WaterBowl", BowlPosition);
    StoreSceneArt::Box(bowl, "Bowl", {0.0F, 0.05F, 0.0F}, {0.32F, 0.1F, 0.32F}, art.OpenButton, true);
    built.Bowl = &bowl;

    built.Home = &Point(root, "DogHome", HomePosition);
    auto& roam = root.CreateChild("RoamPoints");
    int index = 0;
    for (const auto& position : RoamPositions) {
        // The counter rises before it is used, so the names run from Roam1 to Roam5 in the order
        // of RoamPositions.
        built.RoamPoints.push_back(&Point(roam, "Roam" + std::to_string(++index), position));
    }

    built.Scene = &root.AddComponent<Features::StoreDog::View::StoreDogScene>();
    built.Scene->DogTemplate = DogTemplate();
    built.Scene->Home = built.Home;
    for (auto* point : built.RoamPoints) {
        built.Scene->RoamPoints.emplace_back(point);
    }
    return built;
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
