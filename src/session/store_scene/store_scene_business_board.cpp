/*
 * Puts the business board together in one pass: an unsolid backing, the blackboard built from the
 * growth rules, and the anchor, trigger volume and interaction target that let a player use it. A
 * store with business growth off gets no objects. The parts hang under one root, whose position
 * and turn place them all.
 */
#include "session/store_scene/store_scene_business_board.hpp"

#include <memory>

#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/box_parts.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/progression/board/business_board_templates.hpp"
#include "features/progression/shared/business_growth_rules.hpp"
#include "session/store_scene/store_scene_trigger_volume.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

StoreSceneBusinessBoard StoreSceneBusinessBoard::Build(Engine::Scene scene,
                                                       const DataTables::BusinessGrowthData& growth) {
    StoreSceneBusinessBoard built;
    if (!growth.Enabled) {
        return built;
    }
    // Made before the first scene object, so that a record the rules refuse throws without leaving
    // a root behind.
    const Features::BusinessGrowth::Shared::BusinessGrowthRules rules(growth);
    auto& root = scene.CreateObject("[BusinessBoard]");
    root.GetTransform().SetPosition(Position);
    // The board's forward axis points from its face to the viewer: into the shop, east.
    root.GetTransform().SetRotation(Engine::LookRotation(Engine::Vec3(1.0F, 0.0F, 0.0F)));
    const auto lit = std::make_shared<Engine::Shader>("Pellowick/Lit");
    const auto wood = Engine::FlatMaterial(lit, "BusinessBoardBacking", {0.30F, 0.20F, 0.12F, 1.0F});
    // Local z runs out of the wall: centred at -0.03 and 0.04 thick, the backing spans x -11.75 to
    // -11.71, its back flush with the wall.
    Engine::AddBoxPart(root, "Backing", {0.0F, 0.0F, -0.03F}, {2.72F, 1.74F, 0.04F}, wood, false);

    auto& board = Features::BusinessGrowth::Client::BuildBusinessGrowthBoard(root, rules);
    auto& object = board.Object();
    auto& anchor = object.CreateChild("InteractionAnchor");
    anchor.GetTransform().SetLocalPosition({0.0F, -0.3F, 0.15F});
    auto& volume = object.AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(2.6F, 1.6F, 0.3F),
                                                                      Engine::Vec3(0.0F, 0.0F, 0.15F));
    // A trigger, so that the volume, 0.3 m deep in front of the board, stops nobody.
    volume.SetIsTrigger(true);
    object.AddComponent<StoreSceneTriggerVolume>().SetVolume(&volume);
    // After the board, so the target takes the board as its action.
    object.AddComponent<Features::Interaction::InteractionTarget>().ConfigureMetadata(
        TargetId, board.DisplayName(), board.ActionText(), &anchor.GetTransform(), ReachMeters);
    // Both pointers only refer to objects the scene holds; they last no longer than the root.
    built.Root = &root;
    built.Board = &board;
    return built;
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
