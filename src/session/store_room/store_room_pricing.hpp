#pragma once

// The pricing gun in a store room's scene, on every device with a scene: each
// shelf lane gets the gun's context action (which the lane offers once its own
// stocking declined, so using the lane with the gun in hand opens the pricing
// panel on that lane) and a price label on the shelf's front edge; the scene's
// UI root gets the pricing panel (shown once the root is initialised, which a
// window's HUD does; a headless device never opens it); the pricing binding
// ties both to the device's economy. Shelves built or sold later come and go
// through AddShelf and RemoveShelf. Main thread only.

#include <memory>

#include "engine/core/scene.hpp"
#include "features/economy/client/economy_client_runtime.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/inventory/shelves/shelf_fixture.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"
#include "features/pricing/pricing_scene_binding.hpp"
#include "features/pricing/shelf_pricing_action.hpp"
#include "presentation/ui/ui_view_catalog.hpp"
#include "session/store_scene/store_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

class StoreRoomPricing {
public:
    // Equips the scene's shelves, adds the panel's catalog to the scene's UI root and binds the pricing over the
    // scene (`engineScene`, loaded, the one the store scene was built in). The store scene, the client runtime
    // and the catalog must outlive this. Raises the pricing binding's errors.
    StoreRoomPricing(StoreScene::StoreScene& scene, Engine::Scene engineScene,
                     Features::Economy::Client::EconomyClientRuntime& client,
                     std::shared_ptr<Features::Inventory::Shared::ProductCatalog> catalog);
    StoreRoomPricing(const StoreRoomPricing&) = delete;
    StoreRoomPricing& operator=(const StoreRoomPricing&) = delete;
    ~StoreRoomPricing();

    // A shelf placed at run time: its lanes get the action and label (once) and join the pricing. Nothing after
    // Dispose.
    void AddShelf(Features::Inventory::Client::ShelfFixture& fixture);
    // A shelf about to go: its lanes leave the pricing (a panel open on one of them closes).
    void RemoveShelf(Features::Inventory::Client::ShelfFixture& fixture);
    // Once: the panel closes and every lane's label empties.
    void Dispose();

    // Null after Dispose.
    Features::Pricing::Client::PricingSceneController* Controller() const;
    // The lane's pricing action (null when the lane has none).
    static Features::Pricing::Client::ShelfPricingAction* ActionOf(const Features::Inventory::Client::ShelfLaneEntity& lane);
    // The catalog with the pricing panel, as the UI root is given it.
    static std::shared_ptr<const Ui::UiViewCatalog> PanelCatalog();

private:
    static void Equip(Features::Inventory::Client::ShelfFixture& fixture);

    std::unique_ptr<Features::Pricing::Client::PricingSceneBinding> _binding;
};

}  // namespace Quorvane::Pellowick::Session::StoreRoom
