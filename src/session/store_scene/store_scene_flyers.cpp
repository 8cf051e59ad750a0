/*
 * Builds the flyer rack from flat boxes and gives its view what it needs: a pickup anchor, a
 * trigger and three templates, for a stack, a carried pack and a thin sheet. The templates only
 * describe objects; the shelves' own stacks are built here directly. The same paper material runs
 * through all of them.
 */
#include "session/store_scene/store_scene_flyers.hpp"

#include <memory>

#include "engine/core/object_template.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/box_parts.hpp"
#include "features/flyers/client/flyer_carry_presentation.hpp"
#include "features/flyers/shared/flyer_wire.hpp"
#include "features/interaction/targets/interaction_target.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

Features::Flyers::Client::FlyerRackView& StoreSceneFlyers::Build(Engine::Scene scene) {
    const auto lit = std::make_shared<Engine::Shader>("Pellowick/Lit");
    const auto wood = Engine::FlatMaterial(lit, "FlyerRackWood", {0.6F, 0.42F, 0.25F, 1.0F});
    const auto paper = Engine::FlatMaterial(lit, "FlyerPaper", {0.98F, 0.9F, 0.35F, 1.0F});
    // Makes a template for a stack of the given thickness standing on its origin: at 0.05 the box
    // is centred at 0.025, so its underside is at 0.
    const auto stack = [paper](float height) {
        return std::make_shared<Engine::ObjectTemplate>("FlyerStack", [paper, height](Engine::SceneObject& root) {
            Engine::AddBoxPart(root, "Sheets", {0.0F, height / 2.0F, 0.0F}, {0.21F, height, 0.15F}, paper, false);
        });
    };

    // A pack in a player's hand: the first sheet, with a copy per further flyer held (fanned out by the
    // presentation).
    const auto sheet = std::make_shared<Engine::ObjectTemplate>("FlyerSheet", [paper](Engine::SceneObject& root) {
        Engine::AddBoxPart(root, "Paper", {0.0F, 0.0F, 0.0F}, {0.15F, 0.002F, 0.21F}, paper, false);
    });
    const auto carried =
        std::make_shared<Engine::ObjectTemplate>("FlyerPack", [sheet](Engine::SceneObject& root) {
            // The first sheet is built from the same template that is handed over with it, so
            // further copies look just like it.
            auto& first = root.CreateChild("Sheet");
            sheet->Build(first);
            root.AddComponent<Features::Flyers::Client::FlyerCarryPresentation>().SetSheet(&first.GetTransform(),
                                                                                         sheet);
        });

    auto& object = scene.CreateObject("[FlyerRack]");
    object.GetTransform().SetPosition(Position);
    // The shelves face into the store (+z).
    Engine::AddBoxPart(object, "Stand", {0.0F, 0.6F, -0.05F}, {0.6F, 1.2F, 0.06F}, wood, false);
    // `height` is about where the flyers lie: at 0.5 the board's top is at 0.495 and the stack
    // reaches from 0.5 to 0.56.
    for (const float height : {0.5F, 0.85F, 1.2F}) {
        Engine::AddBoxPart(object, "Shelf", {0.0F, height - 0.02F, 0.05F}, {0.56F, 0.03F, 0.16F}, wood, false);
        for (const float x : {-0.15F, 0.15F}) {
            Engine::AddBoxPart(object, "Stack", {x, height + 0.03F, 0.05F}, {0.21F, 0.06F, 0.15F}, paper, false);
        }
    }
    auto& anchor = object.CreateChild("PickupAnchor");
    anchor.GetTransform().SetLocalPosition({0.0F, 0.9F, 0.2F});
    // One volume for the whole rack, from the floor to 1.3, just above the top stacks at 1.26. A
    // change to the shelf heights needs a look at this size too.
    auto& volume = object.AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(0.7F, 1.3F, 0.4F),
                                                                      Engine::Vec3(0.0F, 0.65F, 0.05F));
    volume.SetIsTrigger(true);
    auto& rack = object.AddComponent<Features::Flyers::Client::FlyerRackView>();
    // The two stacks differ only in thickness, 0.05 and 0.004.
    rack.SetSceneReferences(&anchor.GetTransform(), &volume, stack(0.05F), carried, stack(0.004F));
    // Added after the rack view, so that the target finds the view as its action.
    object.AddComponent<Features::Interaction::InteractionTarget>().ConfigureMetadata(
        Features::Flyers::Shared::FlyerWire::RackId, Features::Flyers::Client::FlyerRackView::RackName,
        Features::Flyers::Client::FlyerRackView::DefaultLabel, &anchor.GetTransform(), ReachMeters);
    return rack;
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
