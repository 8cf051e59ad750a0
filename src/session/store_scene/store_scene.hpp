#pragma once

// The gameplay store scene ("StorePrototype") built in code, the same on every device and usable headless: the
// room shell with its service wing, the street and yard ground and the navigation surface from construction; the
// shelves and lanes of the packaged world manifest; the initial checkout counter "checkout.initial" with its pay,
// queue and cashier points; the door panel, trash bin, tool storage (broom and pricing gun hooks), delivery area,
// the staff area beyond the east passage (the employees' entrance and a box rack),
// the customers' presentation root with spawn, entry and exit and the street with its pedestrians' routes; the
// player spawn points and the UI root; the claw machine, the shared handcart, the flyer rack and the litter views.
// The navigation mesh is built once everything solid stands, so it routes round the shelves and the counter.
//
// Coordinates are the shell's: x east, z from the street (front, z < -10) to the rear, y up, metres.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/scene.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/navigation/navigation_surface.hpp"
#include "features/checkout/scene/checkout_world_presentation.hpp"
#include "features/construction/client/construction_replica.hpp"
#include "features/construction/shared/store_expansion_rules.hpp"
#include "features/construction/world/store_expansion_world_presenter.hpp"
#include "features/construction/world/store_room_scene.hpp"
#include "features/customers/scene/customer_presentation_scene_root.hpp"
#include "features/inventory/shared/inventory_section_records.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/inventory/shared/shelf_catalog.hpp"
#include "features/inventory/shelves/shelf_fixture.hpp"
#include "features/inventory/storage/trash_bin_entity.hpp"
#include "features/inventory/ui/delivery/inventory_delivery_scene_settings.hpp"
#include "features/store_day/hud/door/store_day_door_control_panel.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "features/flyers/client/flyer_rack_view.hpp"
#include "features/staff/cleaning/view/cleaning_scene_settings.hpp"
#include "session/store_scene/store_scene_appearance.hpp"
#include "session/store_scene/store_scene_boss_phone.hpp"
#include "session/store_scene/store_scene_business_board.hpp"
#include "session/store_scene/store_scene_checkouts.hpp"
#include "session/store_scene/store_scene_claw.hpp"
#include "session/store_scene/store_scene_curbside.hpp"
#include "session/store_scene/store_scene_dog.hpp"
#include "session/store_scene/store_scene_begging.hpp"
#include "session/store_scene/store_scene_drones.hpp"
#include "session/store_scene/store_scene_handcart.hpp"
#include "session/store_scene/store_scene_posters.hpp"
#include "session/store_scene/store_scene_ports.hpp"
#include "session/store_scene/store_scene_racks.hpp"
#include "session/store_scene/store_scene_radio.hpp"
#include "session/store_scene/store_scene_wardrobe.hpp"
#include "session/store_scene/store_scene_seasonal.hpp"
#include "session/store_scene/store_scene_street.hpp"
#include "session/store_scene/store_scene_traffic.hpp"

namespace Quorvane::Pellowick::Features::Combat::Scene {
class CombatSceneSettings;
}
namespace Quorvane::Pellowick::Engine {
class Camera;
}

namespace Quorvane::Pellowick::Session::StoreScene {

struct StoreSceneContent {
    const Construction::Shared::StoreExpansionRules* Expansions = nullptr;  // required
    // The shelves with their lanes (the manifest's snapshot); boxes and tools are the inventory binding's.
    const Features::Inventory::Shared::InventorySnapshotDto* World = nullptr;  // required
    std::shared_ptr<Features::Inventory::Shared::ProductCatalog> Products;     // required
    std::shared_ptr<Features::Inventory::Shared::ShelfCatalog> Shelves;        // required
    // The construction replica that opens expansions; without one the scene keeps its own with the base room.
    std::shared_ptr<Construction::Client::ConstructionReplica> Construction;
    // The buildables of the replica's buildings: its counters stand in the scene (none: no built counter).
    std::shared_ptr<Construction::Shared::BuildableCatalog> Buildables;
    // Lanes draw their units (the products' unit models); off for headless processes.
    bool DisplayUnits = false;
    // The store's business tree record: its board hangs in the shop while the tree is enabled (none: no board).
    const DataTables::BusinessGrowthData* BusinessGrowth = nullptr;
};

class StoreScene {
public:
    static constexpr int PlayerSpawnCount = 4;

    // ArgumentError naming the missing member of `content`; the shell's InvalidOperationErrors propagate.
    static std::unique_ptr<StoreScene> Build(Engine::Scene scene, const StoreSceneContent& content);

    StoreScene(const StoreScene&) = delete;
    StoreScene& operator=(const StoreScene&) = delete;
    ~StoreScene();

    // Shelves placed or removed at run time: a fixture for a shelf record the scene lacks (null when it has one),
    // built as the packaged ones; RemoveShelf destroys the fixture at once (false when there is none). Either
    // rebuilds the navigation mesh's tiles under the shelf, so paths go round a new one and over the floor where one
    // stood. ShelfFixtures follows both.
    Features::Inventory::Client::ShelfFixture* AddShelf(const Features::Inventory::Shared::ShelfFixtureStateDto& shelf);
    bool RemoveShelf(std::string_view shelfId);
    Features::Inventory::Client::ShelfFixture* FindShelf(std::string_view shelfId) const;
    // The box round an object's colliders (its children's included), none without colliders.
    static std::optional<Engine::Bounds> SolidBounds(const Engine::SceneObject& object);

    // The customers' queries of the navigation mesh (every area but "StaffOnly").
    std::shared_ptr<StoreSceneNavigation> ShoppingNavigation() const { return _navigation; }
    Engine::Navigation::NavigationSurface& Navigation() const { return *Room.Navigation; }
    // The shell's expansions as the construction replica opens them (construction mode lifts the open rooms'
    // ceilings through it).
    Construction::World::StoreExpansionWorldPresenter& Expansions() const { return *_expansions; }

    Construction::World::StoreRoomScene Room;
    std::vector<Features::Inventory::Client::ShelfFixture*> ShelfFixtures;
    Engine::SceneObject* Counter = nullptr;  // "checkout.initial"
    Features::Customers::Client::CheckoutWorldPresentation* CounterPresentation = nullptr;
    StoreSceneCheckoutLayout* CounterLayout = nullptr;
    Engine::Transform* CashierPoint = nullptr;
    Engine::SceneObject* DoorPanelObject = nullptr;
    Features::StoreDay::Client::StoreDayDoorControlPanel* DoorPanel = nullptr;
    // The combat assets of the scene (the hit effect).
    Features::Combat::Scene::CombatSceneSettings* Combat = nullptr;
    Features::Inventory::Client::TrashBinEntity* TrashBin = nullptr;
    Engine::SceneObject* ToolStorage = nullptr;
    Engine::SceneObject* BroomHook = nullptr;
    Engine::SceneObject* PricingGunHook = nullptr;
    Session::Inventory::InventoryDeliverySceneSettings* Delivery = nullptr;
    // Beyond the staff passage: the employees' entrance and the box storage rack (store_scene_racks.hpp).
    StoreSceneStaffArea Staff;
    Features::Customers::Client::CustomerPresentationSceneRoot* Customers = nullptr;
    StoreSceneCustomerPoints* CustomerPoints = nullptr;
    Engine::SceneObject* CustomerSpawn = nullptr;  // on the street; also the exit
    Engine::SceneObject* CustomerEntry = nullptr;  // inside the entrance
    // The street in front, the customers' presentation's street (customers come in from its pedestrians).
    std::unique_ptr<StoreSceneStreet> Street;
    // The road beyond the pavement: the lane cars and the delivery trucks' road (their stop by the delivery area).
    std::unique_ptr<StoreSceneTraffic> Traffic;
    // The curbside car's bay, car, handover point and carton beside the road (StoreSceneCurbside).
    Features::Curbside::Client::CurbsideScene* Curbside = nullptr;
    std::vector<Engine::ObjectRef<Engine::SceneObject>> PlayerSpawns;
    // Shows the store before the local player stands in it; the players switch it off meanwhile.
    static constexpr const char* OverviewCameraName = "OverviewCamera";
    Engine::Camera* OverviewCamera = nullptr;
    Engine::SceneObject* UiCanvas = nullptr;
    Ui::InGameUiRoot* UiRoot = nullptr;
    // The customers' one-line feedback panel on the HUD (store_scene_feedback.hpp), fed by Customers.
    Features::Customers::Client::CustomerFeedbackView* FeedbackPanel = nullptr;
    // The claw machine by the rear wall (store_scene_claw.hpp), the shared handcart at its home
    // (store_scene_handcart.hpp), the flyer rack inside the entrance (store_scene_flyers.hpp) and the litter views
    // (store_scene_litter.hpp).
    StoreSceneClaw* Claw = nullptr;
    StoreSceneHandcart* Handcart = nullptr;
    Features::Flyers::Client::FlyerRackView* FlyerRack = nullptr;
    // The promotion poster on the front wall (store_scene_posters.hpp).
    Features::RewardedAds::UI::CustomerPromotionPoster* PromotionPoster = nullptr;
    Features::Cleaning::View::CleaningSceneSettings* Litter = nullptr;
    // The guard dogs' kennel, home and roam points (store_scene_dog.hpp) and the drone pads following the
    // construction replica with the drone and its cargo (store_scene_drones.hpp).
    StoreSceneDog Dog;
    std::unique_ptr<StoreSceneDrones> Drones;
    // A begging stall for every stall building on the street (store_scene_begging.hpp).
    std::unique_ptr<StoreSceneBegging> Begging;
    // The counters built in construction mode, following the replica (store_scene_checkouts.hpp).
    std::unique_ptr<StoreSceneCheckouts> Checkouts;
    // The box racks built in construction mode, following the replica (store_scene_racks.hpp).
    std::unique_ptr<StoreSceneBuiltRacks> BuiltRacks;
    // The boss's phone in the utility room (store_scene_boss_phone.hpp).
    StoreSceneBossPhone BossPhone;
    // The street lights, seasonal decor and indoor bounds the day lighting takes (store_scene_seasonal.hpp).
    StoreSceneLightingParts* Lighting = nullptr;
    // The storefront's fascia and name sign with the store's appearance view (store_scene_appearance.hpp).
    StoreSceneAppearance Storefront;
    // The shared radio on its side table by the front wall (store_scene_radio.hpp).
    StoreSceneRadio Radio;
    // The wardrobe against the east wall with the outfits' art catalog (store_scene_wardrobe.hpp).
    StoreSceneWardrobe Wardrobe;
    // The business tree's blackboard on the west wall (store_scene_business_board.hpp); empty without the tree.
    StoreSceneBusinessBoard BusinessBoard;

private:
    StoreScene() = default;

    // Rebuilds the mesh's tiles under a shelf's or a counter's colliders (nothing without them or before the first
    // build); a failed rebuild is logged.
    void RebuildNavigationUnder(const std::optional<Engine::Bounds>& standing);

    Engine::Scene _scene;
    std::shared_ptr<Features::Inventory::Shared::ProductCatalog> _products;
    std::shared_ptr<Features::Inventory::Shared::ShelfCatalog> _shelves;
    bool _displayUnits = false;
    std::shared_ptr<Construction::Client::ConstructionReplica> _construction;
    std::unique_ptr<Construction::World::StoreExpansionWorldPresenter> _expansions;
    std::shared_ptr<StoreSceneNavigation> _navigation;
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
