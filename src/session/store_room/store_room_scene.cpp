/*
 * Builds the gameplay store scene from the packaged content and reads out of it what the rest of
 * the store room needs. BuildStoreRoomScene comes first; the other functions take the finished
 * scene and look up its objects. MotionOf and PlacesOf gather pointers and positions into plain
 * structs, while the two Register functions push positions into the inventory authority, clearing
 * earlier registrations first so that a repeated call replaces them.
 */
#include "session/store_room/store_room_scene.hpp"

#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

std::unique_ptr<StoreScene::StoreScene> BuildStoreRoomScene(
    Engine::Scene scene, const StoreRoomContent& content,
    std::shared_ptr<Construction::Client::ConstructionReplica> construction) {
    StoreScene::StoreSceneContent built;
    // Several fields take addresses inside `content` rather than copies, so `content` has to stay
    // alive at least until Build returns.
    built.Expansions = &content.Buildables->ExpansionRules();
    built.World = &content.World;
    built.Products = content.Products;
    built.Shelves = content.Shelves;
    built.DisplayUnits = false;
    built.Construction = std::move(construction);
    built.Buildables = content.Buildables;
    built.BusinessGrowth = &content.Balance.BusinessGrowth;
    return StoreScene::StoreScene::Build(scene, built);
}

StoreRoomMotion MotionOf(StoreScene::StoreScene& scene) {
    StoreRoomMotion motion;
    // The result points into the scene, so it must not be used once the scene is gone. Customers
    // and Player are not filled in here; a caller that wants them sets them afterwards.
    motion.Scene = &scene;
    motion.Navigation = scene.ShoppingNavigation();
    motion.Surface = &scene.Navigation();
    // Both customer points must exist: they are read without the null checks that the optional
    // objects below get.
    motion.Points.Spawn = scene.CustomerSpawn->GetTransform().Position();
    motion.Points.Entry = scene.CustomerEntry->GetTransform().Position();
    motion.Delivery = scene.Delivery;
    return motion;
}

Engine::Vec3 CashierStandPoint(const StoreScene::StoreScene& scene) {
    if (scene.CashierPoint != nullptr) {
        return scene.CashierPoint->Position();
    }
    // Without a stand point the counter's own position serves, and without a counter the origin.
    return scene.Counter != nullptr ? scene.Counter->GetTransform().Position() : Engine::Vec3{0.0f};
}

StoreRoomPlayerPlaces PlacesOf(const StoreScene::StoreScene& scene) {
    StoreRoomPlayerPlaces places;
    places.Cashier = CashierStandPoint(scene);
    // A missing object leaves its field as StoreRoomPlayerPlaces initialises it.
    if (scene.DoorPanelObject != nullptr) {
        places.DoorPanel = scene.DoorPanelObject->GetTransform().Position();
    }
    if (scene.ToolStorage != nullptr) {
        places.ToolStorage = scene.ToolStorage->GetTransform().Position();
    }
    return places;
}

void RegisterToolStorage(Features::Inventory::Server::InventoryAuthorityRuntime& authority,
                         const StoreScene::StoreScene& scene) {
    using Features::Inventory::Shared::InventoryWireContract;
    authority.ClearToolStorage();
    for (const auto& tool : authority.Capture().WorldCarryables) {
        // The content id picks the hook. Any other kind gets null and is skipped below, just like
        // a broom or pricing gun whose hook this scene lacks.
        const Engine::SceneObject* hook = tool.ContentId == InventoryWireContract::BroomContentId ? scene.BroomHook
                                          : tool.ContentId == InventoryWireContract::PricingGunContentId
                                              ? scene.PricingGunHook
                                              : nullptr;
        if (hook == nullptr) {
            continue;
        }
        const Engine::Vec3 at = hook->GetTransform().Position();
        const Engine::Quat turn = hook->GetTransform().Rotation();
        authority.RegisterToolStorage(tool.EntityId, {at.x, at.y, at.z}, {turn.x, turn.y, turn.z, turn.w});
    }
}

void RegisterDisposalTarget(Features::Inventory::Server::InventoryAuthorityRuntime& authority,
                            const StoreScene::StoreScene& scene) {
    authority.ClearDisposalTargets();
    if (scene.TrashBin == nullptr) {
        return;
    }
    const Engine::Vec3 at = scene.TrashBin->GetTransform().Position();
    authority.RegisterDisposalTarget(StoreRoomBinEntityId, at.x, at.y, at.z);
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
