/*
 * Builds the store's scene objects from the given content, and later adds or removes single
 * shelves. Build runs the helpers in a fixed order; each creates its objects and leaves pointers
 * to them in the shared StoreScene, where later helpers read them. The furniture comes first, then
 * the counters from construction mode and the expansion shell, and the navigation last, because it
 * is made from what stands by then. AddShelf and RemoveShelf work on the same shelf list
 * afterwards and rebuild the navigation just where a shelf came or went.
 */
#include "session/store_scene/store_scene.hpp"

#include <cstdio>
#include <string>

#include "core/foundation/errors.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "features/checkout/cashier/checkout_station_test_controller.hpp"
#include "features/checkout/scene/checkout_station_authoring.hpp"
#include "features/checkout/scene/checkout_station_template.hpp"
#include "features/customers/scene/customer_character_art.hpp"
#include "features/events/scene/combat_scene_settings.hpp"
#include "features/events/scene/combat_knockdown_clips.hpp"
#include "features/inventory/shelves/shelf_lane_adapters.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"
#include "features/inventory/shelves/shelf_lane_presentation.hpp"
#include "presentation/ui/in_game_ui_scene_binding.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "presentation/visual_effects/game_effects.hpp"
#include "session/store_scene/store_scene_art.hpp"
#include "session/store_scene/store_scene_flyers.hpp"
#include "session/store_scene/store_scene_litter.hpp"
#include "session/store_scene/store_scene_feedback.hpp"
#include "session/store_scene/store_scene_seasonal.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

namespace Inventory = Features::Inventory;
using Engine::Vec3;

// The distance between the centres of neighbouring lanes. The shelf's width is derived from it, so
// lanes and cabinet grow together.
constexpr float LaneWidth = 0.6F;
constexpr float ShelfDepth = 0.5F;
// The initial counter stands by the entrance; its customers queue towards the rear (+z).
constexpr Vec3 CounterPosition{-3.0F, 0.0F, -7.2F};
// Spawn and entry share x 0.25, so the line between them runs straight along z, from -12.5 on the
// street to -8.6.
constexpr Vec3 CustomerSpawnPosition{0.25F, 0.0F, -12.5F};
constexpr Vec3 CustomerEntryPosition{0.25F, 0.0F, -8.6F};
// The door panel's fixed feature is cell (6, -19), by the front wall east of the entrance.
constexpr Vec3 DoorPanelPosition{3.0F, 0.0F, -9.45F};
constexpr Vec3 TrashBinPosition{-5.6F, 0.0F, -5.2F};
constexpr Vec3 OverviewCameraPosition{0.0F, 5.5F, -17.0F};
constexpr Vec3 OverviewCameraTarget{0.0F, 0.5F, -4.0F};
// The delivery area's fixed feature covers cells x -21..-13, z -18..-12.
constexpr Vec3 DeliveryCenter{-8.5F, 0.0F, -7.5F};
// Round DeliveryCenter this covers x -10.75 to -6.25 and z -9.25 to -5.75. The y value is not
// used. The traffic test counts delivered boxes in the same rectangle, with its own copy of the
// numbers.
constexpr Vec3 DeliverySize{4.5F, 0.0F, 3.5F};
// The tools hang on the rear wall; the base room's rear inner face is at z 3.55. The world manifest stores the
// packaged broom and pricing gun at these hooks.
constexpr float ToolRackZ = 3.4F;
// Two rows of two, 2.2 apart in x and 1 in z. The length is PlayerSpawnCount, which BuildPeople
// also loops over, so a change of the count needs positions here to match.
constexpr Vec3 PlayerSpawnPositions[StoreScene::PlayerSpawnCount] = {
    {-0.8F, 0.0F, -7.6F}, {1.4F, 0.0F, -7.6F}, {-0.8F, 0.0F, -6.6F}, {1.4F, 0.0F, -6.6F}};

// Creates an empty child as a marker. The position is relative to the parent: the delivery spawn
// point's (0, 0.2, 0), under an area at (-8.5, 0, -7.5), ends up at (-8.5, 0.2, -7.5).
Engine::SceneObject& Point(Engine::SceneObject& parent, std::string name, Vec3 position) {
    auto& point = parent.CreateChild(std::move(name));
    point.GetTransform().SetLocalPosition(position);
    return point;
}

// Throws an ArgumentError that names the absent member, both in the text and as the argument.
void Require(bool present, const char* member) {
    if (!present) {
        throw Foundation::ArgumentError("The store scene needs " + std::string(member) + ".", member);
    }
}

// Builds one shelf for Build and for AddShelf: an object named by the shelf's id, its cabinet, and
// one child for each lane. The scene holds the object; callers get a reference to its fixture and
// put that in the list themselves.
Inventory::Client::ShelfFixture& BuildShelf(Engine::Scene scene, const Inventory::Shared::ShelfFixtureStateDto& shelf,
                                            const StoreSceneContent& content, const StoreSceneArt& art) {
    // There are two looks. Any storage type other than Ambient gets the refrigerated definition
    // and the fridge frame.
    const bool ambient = shelf.StorageType == Inventory::Shared::InventoryStorageType::Ambient;
    // Converts by number from one enum to the other, so both must give a storage type the same
    // value. Reordering one of them would still compile and put shelves in the wrong storage.
    const auto storage = static_cast<Inventory::Shared::ShelfStorageType>(static_cast<int>(shelf.StorageType));
    auto& object = scene.CreateObject(shelf.ShelfEntityId);
    object.GetTransform().SetPosition({shelf.Position.X, shelf.Position.Y, shelf.Position.Z});
    // Lanes face the entrance: the shelf's local +z (the lanes' forward) points to the street.
    object.GetTransform().SetLocalEulerAngles({0.0F, 180.0F, 0.0F});
    auto& fixture = object.AddComponent<Inventory::Client::ShelfFixture>();
    fixture.SetSceneValues(shelf.ShelfEntityId, content.Shelves,
                           ambient ? "shelf.ambient.basic" : "shelf.refrigerated.basic", storage);

    // Three lanes give 3 x 0.6 + 0.1 = 1.9. A shelf without lanes is counted as having one and is
    // 0.7 wide, so its cabinet never shrinks to the bare margin.
    const float width = LaneWidth * static_cast<float>(std::max<std::size_t>(1, shelf.Lanes.size())) + 0.1F;
    const auto& frame = ambient ? art.ShelfFrame : art.FridgeFrame;
    // A cabinet under the board: tall enough that no step height climbs it.
    StoreSceneArt::Box(object, "Cabinet", {0.0F, 0.48F, 0.0F}, {width, 0.96F, ShelfDepth}, frame, true);
    // The back reaches from the floor to 1.8, flush with the rear of the 0.5 deep cabinet. The
    // board fills 0.96 to 1.0, on top of the cabinet, and its upper face is the height at which
    // the lanes are placed.
    StoreSceneArt::Box(object, "Back", {0.0F, 0.9F, -0.22F}, {width, 1.8F, 0.06F}, frame, true);
    StoreSceneArt::Box(object, "Board", {0.0F, 0.98F, 0.0F}, {width, 0.04F, ShelfDepth}, art.ShelfBoard, false);
    StoreSceneArt::Box(object, "Top", {0.0F, 1.78F, 0.0F}, {width, 0.04F, ShelfDepth}, frame, false);

    // Centres the row on the shelf: three lanes stand at -0.6, 0 and 0.6, two at -0.3 and 0.3.
    // With no lanes the loop does not run and the value is not used.
    float offset = -LaneWidth * 0.5F * static_cast<float>(shelf.Lanes.size() - 1);
    for (const auto& lane : shelf.Lanes) {
        auto& child = object.CreateChild(lane.LaneId);
        child.GetTransform().SetLocalPosition({offset, 1.0F, 0.02F});
        auto& presentation = child.AddComponent<Inventory::Client::ShelfLanePresentation>();
        presentation.ConfigureLayout(&child.GetTransform(), 3, {0.0F, 0.3F, 0.0F}, {0.54F, 0.6F, 0.44F},
                                     {0.0F, 0.0F, 0.0F});
        // The lane gets its unit visuals before the entity below is given a product and a quantity
        // to show.
        if (content.DisplayUnits) {
            presentation.SetUnitVisuals(std::make_shared<Inventory::Client::ProductUnitLayoutVisuals>());
        }
        auto& entity = child.AddComponent<Inventory::Client::ShelfLaneEntity>();
        entity.SetSceneValues(lane.LaneId, content.Products, storage, lane.ProductId, lane.Quantity);
        // The lane's capacity is passed on here alone. A lane without a product, or a scene that
        // shows no units, keeps just the values set above.
        if (content.DisplayUnits && !lane.ProductId.empty()) {
            entity.ConfigureState(lane.ProductId, lane.Quantity, lane.Capacity);
        }
        offset += LaneWidth;
    }
    return fixture;
}

// Must run before BuildPeople, which points the customers' look target at the cashier point or the
// counter found here.
void BuildCounter(Engine::Scene scene, StoreScene& built) {
    const std::string stationId(Features::Customers::Client::CustomerPresentationSceneRoot::InitialStationId);
    auto& counter = scene.CreateObject(stationId);
    counter.GetTransform().SetPosition(CounterPosition);
    Features::Customers::Client::CheckoutStationTemplate::Build(counter, nullptr);
    built.Counter = &counter;
    // The template has put this component on the counter, so it can be looked up only after Build
    // above.
    built.CounterPresentation = counter.GetComponent<Features::Customers::Client::CheckoutWorldPresentation>();
    built.CounterLayout = &counter.AddComponent<StoreSceneCheckoutLayout>();
    built.CounterLayout->SetStationId(stationId);
    // The station id is given to the layout and to this controller, and is also the object's name;
    // all three must agree. The controller and the authoring below are looked up and may be
    // absent.
    if (auto* station = counter.GetComponent<Features::Customers::Client::CheckoutStationTestController>()) {
        station->ConfigureStationId(stationId);
    }
    if (auto* authoring = counter.GetComponent<Features::Customers::Client::CheckoutStationAuthoring>()) {
        // Set only if the template supplied an authoring component. BuildPeople tests the pointer
        // and uses the counter itself when it is null.
        built.CashierPoint = authoring->CashierStandPoint();
    }
}

// The flip sign's board: a cream board with a coloured plate on the face that shows. The open side carries a green
// plate on its front (+z); the closed side a red one on its back, which faces the room once the sign has turned
// half a turn about its X axis. Sub-meshes: 0 the board, 1 the green plate, 2 the red plate.
std::shared_ptr<Engine::Mesh> FlipSignMesh(bool open) {
    // The board's faces lie at z 0.01 and -0.01. A plate 0.008 thick centred at 0.014 spans 0.010
    // to 0.018, so it rests on the face and stands out from it without cutting into the board. The
    // closed plate is the mirror image.
    constexpr Vec3 BoardSize{0.44F, 0.2F, 0.02F};
    constexpr Vec3 PlateSize{0.36F, 0.12F, 0.008F};
    const struct {
        Vec3 Center;
        Vec3 Size;
        int Slot;
    } parts[] = {{Vec3(0.0F), BoardSize, 0},
                 {{0.0F, 0.0F, open ? 0.014F : -0.014F}, PlateSize, open ? 1 : 2}};
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
    std::vector<Engine::Vec2> uvs;
    std::vector<std::uint32_t> triangles[3];
    for (const auto& part : parts) {
        const auto box = Engine::Mesh::Box(part.Size);
        // Each box numbers its vertices from 0, so its indices are moved up by the vertices
        // already gathered. If the board brings 24 vertices, the plate's index 0 becomes 24;
        // without the shift its triangles would use the board's corners.
        const auto base = static_cast<std::uint32_t>(vertices.size());
        for (std::size_t v = 0; v < box->Vertices().size(); ++v) {
            vertices.push_back(box->Vertices()[v] + part.Center);
            normals.push_back(box->Normals()[v]);
            uvs.push_back(box->Uvs()[v]);
        }
        for (const std::uint32_t index : box->GetTriangles(0)) triangles[part.Slot].push_back(base + index);
    }
    auto mesh = std::make_shared<Engine::Mesh>(open ? "DoorSignOpen" : "DoorSignClosed");
    mesh->SetVertices(std::move(vertices), std::move(normals), std::move(uvs));
    // All three slots are kept although each mesh leaves one empty. So the open and the closed
    // mesh both fit the same list of three materials, and the panel can exchange them without
    // touching it.
    mesh->SetSubMeshCount(3);
    for (int slot = 0; slot < 3; ++slot) mesh->SetTriangles(slot, std::move(triangles[slot]));
    return mesh;
}

// The panel component is created before the buttons, whose actions need its address, and is
// configured once their renderers exist.
void BuildDoorPanel(Engine::Scene scene, const StoreSceneArt& art, StoreScene& built) {
    auto& object = scene.CreateObject("StoreDoorPanel");
    object.GetTransform().SetPosition(DoorPanelPosition);
    StoreSceneArt::Box(object, "Board", {0.0F, 1.35F, 0.0F}, {0.5F, 0.6F, 0.06F}, art.Panel, true);
    auto& panel = object.AddComponent<Features::StoreDay::Client::StoreDayDoorControlPanel>();
    auto& open =
        StoreSceneArt::Box(object, "OpenButton", {-0.12F, 1.45F, 0.05F}, {0.12F, 0.12F, 0.05F}, art.OpenButton, true);
    auto& close =
        StoreSceneArt::Box(object, "CloseButton", {0.12F, 1.45F, 0.05F}, {0.12F, 0.12F, 0.05F}, art.CloseButton, true);
    // The breaker: a lever that turns down while the store is open and up while it is not; using it toggles.
    auto& lever = Point(object, "Lever", {0.0F, 1.2F, 0.05F});
    // The handle is 0.12 tall and centred at 0.06, so its lower end lies on the lever's origin and
    // it swings about that end when the lever turns.
    auto& handle =
        StoreSceneArt::Box(lever, "Handle", {0.0F, 0.06F, 0.0F}, {0.04F, 0.12F, 0.04F}, art.ShelfBoard, true);
    panel.Configure(open.GetComponent<Engine::MeshRenderer>(), close.GetComponent<Engine::MeshRenderer>());
    panel.ConfigureLever(&lever.GetTransform());
    // The flag tells the two buttons apart: true on the open button, false on the close button.
    // The breaker takes no flag, since it toggles.
    open.AddComponent<Features::StoreDay::Client::StoreDayDoorButtonAction>().Configure(&panel, true);
    close.AddComponent<Features::StoreDay::Client::StoreDayDoorButtonAction>().Configure(&panel, false);
    handle.AddComponent<Features::StoreDay::Client::StoreDayBreakerAction>().Configure(&panel);
    // The flip sign above the panel, turning over as the store opens and closes.
    auto& sign = Point(object, "FlipSign", {0.0F, 1.85F, 0.05F});
    auto& board = StoreSceneArt::Box(sign, "Board", Vec3(0.0F), {0.44F, 0.2F, 0.02F}, art.ShelfBoard, false);
    auto* boardRenderer = board.GetComponent<Engine::MeshRenderer>();
    // The order must match the sub-meshes of FlipSignMesh: board, green plate, red plate.
    boardRenderer->SetSharedMaterials({art.ShelfBoard, art.OpenButton, art.CloseButton});
    // Both meshes are built on the first call and kept for the rest of the program. Every scene
    // built later shares them, so a change to one would show in all of those scenes.
    static const auto openSign = FlipSignMesh(true);
    static const auto closedSign = FlipSignMesh(false);
    panel.ConfigureFlipSign(&sign.GetTransform(), boardRenderer, openSign, closedSign);
    built.DoorPanelObject = &object;
    built.DoorPanel = &panel;
}

// Makes three separate objects: the trash bin, the tool rack with its two hooks, and the delivery
// area.
void BuildServiceCorner(Engine::Scene scene, const StoreSceneArt& art, StoreScene& built) {
    auto& bin = scene.CreateObject("TrashBin");
    bin.GetTransform().SetPosition(TrashBinPosition);
    StoreSceneArt::Box(bin, "Body", {0.0F, 0.4F, 0.0F}, {0.5F, 0.8F, 0.5F}, art.Bin, true);
    built.TrashBin = &bin.AddComponent<Inventory::Client::TrashBinEntity>();
    // The disposal puff shows over the bin's mouth.
    auto& mouth = Point(bin, "DisposalEffectAnchor", {0.0F, 0.85F, 0.0F});
    // The bin's body is 0.8 tall, so the anchor at 0.85 lies just above its top.
    built.TrashBin->SetSceneValues(VisualEffects::GameEffects::Create().TrashDisposal, &mouth.GetTransform());

    auto& rack = scene.CreateObject("ToolStorage");
    rack.GetTransform().SetPosition({-3.4F, 0.0F, ToolRackZ});
    StoreSceneArt::Box(rack, "Board", {0.0F, 1.1F, 0.05F}, {1.0F, 1.2F, 0.08F}, art.Rack, true);
    // With the rack at (-3.4, 0, 3.4) the hooks stand at (-3.6, 0.9, 3.35) and (-3.2, 1.05, 3.35).
    // Moving the rack or an offset moves them away from the places stored in the manifest, so both
    // have to change together.
    built.BroomHook = &Point(rack, "BroomHook", {-0.2F, 0.9F, -0.05F});
    built.PricingGunHook = &Point(rack, "PricingGunHook", {0.2F, 1.05F, -0.05F});
    StoreSceneArt::Box(*built.BroomHook, "Peg", {0.0F, 0.5F, 0.0F}, {0.04F, 0.04F, 0.12F}, art.ShelfBoard, false);
    StoreSceneArt::Box(*built.PricingGunHook, "Stand", {0.0F, -0.03F, 0.0F}, {0.25F, 0.04F, 0.15F}, art.ShelfBoard,
                       false);
    built.ToolStorage = &rack;

    auto& delivery = scene.CreateObject("DeliveryArea");
    delivery.GetTransform().SetPosition(DeliveryCenter);
    // The slab is 0.01 thick and centred at 0.005, so it lies on the floor and not half in it.
    StoreSceneArt::Box(delivery, "Marking", {0.0F, 0.005F, 0.0F}, {DeliverySize.x, 0.01F, DeliverySize.z}, art.Marking,
                       false);
    auto& spawn = Point(delivery, "DeliverySpawnPoint", {0.0F, 0.2F, 0.0F});
    built.Delivery = &delivery.AddComponent<Session::Inventory::InventoryDeliverySceneSettings>();
    built.Delivery->SetDeliverySpawnPoint(&spawn);
}

// Sets up the customers, the street, the player spawns, the overview camera and the UI. It reads
// the counter and the cashier point, so BuildCounter has to come first.
void BuildPeople(Engine::Scene scene, StoreScene& built) {
    auto& customers = scene.CreateObject("[Customers]");
    built.CustomerSpawn = &Point(customers, "CustomerSpawn", CustomerSpawnPosition);
    built.CustomerEntry = &Point(customers, "CustomerEntry", CustomerEntryPosition);
    built.Customers = &customers.AddComponent<Features::Customers::Client::CustomerPresentationSceneRoot>();
    // The street is built before the settings below, which take a pointer to its root.
    built.Street = StoreSceneStreet::Build(scene);
    Features::Customers::Client::CustomerPresentationSceneRoot::Settings settings;
    settings.VisualCatalog = Features::Customers::Client::CustomerCharacterArt::Catalog();
    settings.SpawnPoint = built.CustomerSpawn;
    settings.StreetPopulation = &built.Street->Root();
    settings.EntryPoint = built.CustomerEntry;
    settings.CheckoutLookTarget = built.CashierPoint != nullptr ? &built.CashierPoint->Object() : built.Counter;
    settings.BubbleTemplate = Features::Customers::Client::CustomerBubbleView::Template();
    settings.SeasonalProfile = StoreSceneSeasonal::CustomerProfile();
    // The settings are moved away here and must not be read afterwards.
    built.Customers->Configure(std::move(settings));
    built.CustomerPoints = &customers.AddComponent<StoreSceneCustomerPoints>();

    auto& players = scene.CreateObject("[PlayerSpawns]");
    for (int index = 0; index < StoreScene::PlayerSpawnCount; ++index) {
        built.PlayerSpawns.emplace_back(
            &Point(players, "PlayerSpawn" + std::to_string(index + 1), PlayerSpawnPositions[index]));
    }
    // The overview: the store seen from over the street until the local player stands in it.
    auto& overview = scene.CreateObject(StoreScene::OverviewCameraName);
    overview.GetTransform().SetPosition(OverviewCameraPosition);
    // The camera looks along (0, -5, 13), towards the store and about 21 degrees down. The
    // direction comes from the two constants, so moving either one turns the camera with it.
    overview.GetTransform().SetRotation(Engine::LookRotation(OverviewCameraTarget - OverviewCameraPosition));
    built.OverviewCamera = &overview.AddComponent<Engine::Camera>();
    built.OverviewCamera->SetClearColor({0.62F, 0.72F, 0.82F, 1.0F});

    auto& canvas = scene.CreateObject("[UI]");
    built.UiRoot = &Ui::UiSceneBuilders::BuildRoot(canvas);
    canvas.AddComponent<Ui::InGameUiSceneBinding>().SetRoot(built.UiRoot);
    built.FeedbackPanel = &StoreSceneFeedback::Build(*built.UiRoot);
    // The panel is built on the UI root, which did not exist when the customers were configured,
    // so it is handed over separately.
    built.Customers->SetFeedbackPanel(built.FeedbackPanel);
    built.UiCanvas = &canvas;
}

}  // namespace

// The presenter is made late in Build. If an earlier step throws, the half-built scene is
// destroyed without one, hence the test.
StoreScene::~StoreScene() {
    if (_expansions) {
        _expansions->Dispose();
    }
}

// Builds everything once, in an order that matters. The four checks come before any object is
// created, so a missing member throws with the engine's scene left as it was.
std::unique_ptr<StoreScene> StoreScene::Build(Engine::Scene scene, const StoreSceneContent& content) {
    Require(content.Expansions != nullptr, "Expansions");
    Require(content.World != nullptr, "World");
    Require(content.Products != nullptr, "Products");
    Require(content.Shelves != nullptr, "Shelves");

    std::unique_ptr<StoreScene> built(new StoreScene());
    const auto roomArt = Construction::World::StoreRoomArt::Create();
    const auto art = StoreSceneArt::Create();
    built->Room = Construction::World::StoreRoomScene::Build(scene, roomArt);
    // The packaged shelves are listed in the order of the world's list; shelves added later follow
    // at the end.
    for (const auto& shelf : content.World->Shelves) {
        built->ShelfFixtures.push_back(&BuildShelf(scene, shelf, content, art));
    }
    BuildCounter(scene, *built);
    BuildDoorPanel(scene, art, *built);
    BuildServiceCorner(scene, art, *built);
    // The area index is looked up in the room's navigation, so the room must be built first.
    built->Staff = StoreSceneStaffArea::Build(
        scene, art, built->Room.Navigation->World().Areas().IndexOf(Construction::World::StoreRoomShell::StaffOnlyArea));
    BuildPeople(scene, *built);
    built->Traffic = StoreSceneTraffic::Build(scene);
    built->Curbside = &StoreSceneCurbside::Build(scene);
    built->Claw = &StoreSceneClaw::Build(scene);
    built->Handcart = &StoreSceneHandcart::Build(scene);
    built->FlyerRack = &StoreSceneFlyers::Build(scene);
    built->PromotionPoster = &StoreScenePosters::Build(scene);
    built->Litter = &StoreSceneLitter::Build(scene);
    // Combat's scene assets: a hit bursts stars round the struck figure's head.
    built->Combat = &scene.CreateObject("[Combat]").AddComponent<Features::Combat::Scene::CombatSceneSettings>();
    built->Combat->HitEffect = VisualEffects::GameEffects::Create().CombatHit;
    built->Combat->Falling = Features::Combat::Scene::CombatKnockdownClips::Fall();
    built->Combat->GettingUp = Features::Combat::Scene::CombatKnockdownClips::GetUp();
    built->Combat->HitAudio = Features::Combat::Scene::CombatKnockdownClips::HitVoices();
    built->Combat->FemaleVoiceMeshes = Features::Customers::Client::CustomerCharacterArt::FemaleVoiceMeshes();
    built->Dog = StoreSceneDog::Build(scene, art);
    built->BossPhone = StoreSceneBossPhone::Build(scene, art);
    built->Lighting = &StoreSceneSeasonal::Build(scene);
    built->Storefront = StoreSceneAppearance::Build(scene);
    built->Radio = StoreSceneRadio::Build(scene);
    built->Wardrobe = StoreSceneWardrobe::Build(scene);
    // Optional: without business growth the scene gets no business board.
    if (content.BusinessGrowth != nullptr) {
        built->BusinessBoard = StoreSceneBusinessBoard::Build(scene, *content.BusinessGrowth);
    }

    // Everything solid stands: generate the shell and build the navigation with it.
    built->_construction = content.Construction;
    // Without a replica from the caller the scene makes its own and gives it a first snapshot. The
    // checkouts, the expansions and the other parts built from it below then need no case for a
    // scene without construction.
    if (!built->_construction) {
        built->_construction = std::make_shared<Construction::Client::ConstructionReplica>();
        Construction::Shared::ConstructionSnapshotDto snapshot;
        snapshot.Expansion = Construction::Shared::StoreExpansionProgress{1, 0, 0, false, std::nullopt};
        snapshot.Revision = 1;
        built->_construction->ApplySnapshot(&snapshot);
    }
    // The counters built in construction mode stand (with their colliders) before the mesh is built.
    auto* rebuilt = built.get();
    // The callback takes the plain pointer because the local `built` is gone once Build returns,
    // while the StoreScene it points to lives on and owns the checkouts. A call that comes before
    // the mesh exists does nothing, as RebuildNavigationUnder tests for that.
    built->Checkouts = std::make_unique<StoreSceneCheckouts>(
        scene, built->_construction, content.Buildables,
        [rebuilt](const std::optional<Engine::Bounds>& standing) { rebuilt->RebuildNavigationUnder(standing); });
    built->_expansions = std::make_unique<Construction::World::StoreExpansionWorldPresenter>(
        *content.Expansions, built->_construction, *built->Room.Buildings, roomArt.ExpansionWall, built->Room.Shell);
    // Gathers the obstacles once the furniture, the built counters and the shell all stand, and
    // before the navigation is made from them. Something solid created after this needs its own
    // rebuild, as AddShelf does.
    built->Room.Navigation->World().UpdateObstacles();
    built->_navigation = std::make_shared<StoreSceneNavigation>(*built->Room.Navigation);
    built->Drones = std::make_unique<StoreSceneDrones>(scene, built->_construction);
    built->Begging = std::make_unique<StoreSceneBegging>(scene, built->_construction);
    built->BuiltRacks = std::make_unique<StoreSceneBuiltRacks>(scene, built->_construction, content.Buildables);
    // Kept for AddShelf, which has no content passed to it and puts together what BuildShelf needs
    // from these.
    built->_scene = scene;
    built->_products = content.Products;
    built->_shelves = content.Shelves;
    built->_displayUnits = content.DisplayUnits;
    return built;
}

// Searches the list in order and gives null for an unknown id. AddShelf uses it to refuse
// duplicates and RemoveShelf to find its shelf. The pointer is no longer valid once that shelf has
// been removed.
Inventory::Client::ShelfFixture* StoreScene::FindShelf(std::string_view shelfId) const {
    for (auto* fixture : ShelfFixtures) {
        if (fixture->ShelfEntityId() == shelfId) {
            return fixture;
        }
    }
    return nullptr;
}

// Merges the bounds of the colliders on the object and its children into one box. With no collider
// the result is empty instead of a zero-sized box, which would count as a real place to rebuild.
std::optional<Engine::Bounds> StoreScene::SolidBounds(const Engine::SceneObject& object) {
    std::optional<Engine::Bounds> bounds;
    for (const auto* collider : object.GetComponentsInChildren<Engine::Physics::Collider>(true)) {
        if (bounds) {
            bounds->Encapsulate(collider->Bounds());
        } else {
            bounds = collider->Bounds();
        }
    }
    return bounds;
}

// Does nothing without bounds or before the mesh has been built; in the second case the first
// build takes in the change anyway.
void StoreScene::RebuildNavigationUnder(const std::optional<Engine::Bounds>& standing) {
    if (!standing || !Room.Navigation->World().IsBuilt()) {
        return;
    }
    try {
        // A Foundation error is printed and goes no further, so adding or removing a shelf still
        // succeeds. Exceptions of other types pass through to the caller.
        Room.Navigation->RebuildArea(*standing);
    } catch (const Foundation::Error& error) {
        // The shelf stands or is gone all the same; its tiles keep what the rebuild could make.
        std::fprintf(stderr, "[StoreScene] navigation not rebuilt under a shelf: %s\n", error.what());
    }
}

// Returns null, with nothing created, for an empty id or one that already stands. So ids in the
// list stay unique among added shelves, and a repeated call for the same shelf does not build it
// twice.
Inventory::Client::ShelfFixture* StoreScene::AddShelf(const Inventory::Shared::ShelfFixtureStateDto& shelf) {
    if (shelf.ShelfEntityId.empty() || FindShelf(shelf.ShelfEntityId) != nullptr) {
        return nullptr;
    }
    // Only the members BuildShelf reads are filled in. If it comes to read another one, Build must
    // store that too and it must be set here, or added shelves will differ from the packaged ones.
    StoreSceneContent content;
    content.Products = _products;
    content.Shelves = _shelves;
    content.DisplayUnits = _displayUnits;
    auto& fixture = BuildShelf(_scene, shelf, content, StoreSceneArt::Create());
    ShelfFixtures.push_back(&fixture);
    // The mesh is rebuilt where the shelf stands, as for the packaged ones.
    RebuildNavigationUnder(SolidBounds(fixture.Object()));
    return &fixture;
}

// Returns false for an unknown id and changes nothing. The order of the steps below matters.
bool StoreScene::RemoveShelf(std::string_view shelfId) {
    auto* fixture = FindShelf(shelfId);
    if (fixture == nullptr) {
        return false;
    }
    // Taken off the list while the pointer is still good, so the list never holds a destroyed
    // fixture.
    std::erase(ShelfFixtures, fixture);
    // The bounds are measured first, since the colliders they come from go with the object.
    const auto standing = SolidBounds(fixture->Object());
    // The object is destroyed at once, so the rebuild that follows no longer meets the shelf as an
    // obstacle. Neither `fixture` nor `shelfId`, which may view the fixture's own id, is read
    // after this.
    fixture->Object().DestroyImmediate();
    // The floor under a shelf comes back with it gone, packaged or built.
    RebuildNavigationUnder(standing);
    return true;
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
