#pragma once

// The store scene of a store room process: the gameplay store scene (room
// shell, navigation mesh, the packaged shelves, the initial counter and the
// customers' points) built without unit models, and how the device's
// customers walk on it.

#include <memory>

#include "engine/core/math.hpp"
#include "engine/core/scene.hpp"
#include "session/store_room/store_room_content.hpp"
#include "session/store_room/store_room_device.hpp"
#include "session/store_room/store_room_player_actions.hpp"
#include "session/store_scene/store_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

// The id the scene's trash bin is aimed at and disposed into by.
inline constexpr const char* StoreRoomBinEntityId = "store.trash-bin";

// Keep the result as long as the scene. The room shell follows `construction` (a device's replica) when given, else
// the base room. Raises with the scene builder's errors.
std::unique_ptr<StoreScene::StoreScene> BuildStoreRoomScene(
    Engine::Scene scene, const StoreRoomContent& content,
    std::shared_ptr<Construction::Client::ConstructionReplica> construction = nullptr);

// The scene's navigation for the shopping world, its mesh and points for the host's walking customers and its
// delivery area for ordered boxes.
StoreRoomMotion MotionOf(StoreScene::StoreScene& scene);

// Where a cashier stands at the initial counter.
Engine::Vec3 CashierStandPoint(const StoreScene::StoreScene& scene);

// The places the player's actions reach: the cashier's stand, the door panel and the tool storage.
StoreRoomPlayerPlaces PlacesOf(const StoreScene::StoreScene& scene);

// The host's tool storage anchors: each broom and pricing gun of the inventory goes back on the scene's hook for
// its kind (replacing the anchors registered before). A tool kind without a hook has no anchor.
void RegisterToolStorage(Features::Inventory::Server::InventoryAuthorityRuntime& authority,
                         const StoreScene::StoreScene& scene);

// The host's disposal target: the scene's trash bin under StoreRoomBinEntityId, replacing the targets registered
// before (the inventory's scene binding registered the bin already; none without a bin).
void RegisterDisposalTarget(Features::Inventory::Server::InventoryAuthorityRuntime& authority,
                            const StoreScene::StoreScene& scene);

}  // namespace Quorvane::Pellowick::Session::StoreRoom
