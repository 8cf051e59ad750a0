// Construction mode as the window composes it, over a host and a guest on one in-process bench: the guest's device
// is the window (its store scene, its players, its UI root) and plays through the engine's keys and mouse. Entering
// and leaving (the entry function, B, Escape) hands the camera, the screens and the player's input over and back;
// without the management right the catalog is locked and nothing is sent; with it a shelf's preview is red on a
// standing shelf and green on free floor, turns with E and Q, and Enter places it: the host commits it, and the
// window's scene shows it with its price labels, carved into the customers' mesh.

#include "construction/game_construction.hpp"
#include "construction/game_construction_for_tests.hpp"
#include "tablet/game_tablet.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/crypto/random.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "features/construction/scene/construction_occluder.hpp"
#include "features/construction/world/navigation_box_obstacle.hpp"
#include "features/construction/ui/construction_placement_view.hpp"
#include "features/economy/shared/economy_types.hpp"
#include "presentation/tablet/management_panel_view.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/wiring/drone/drone_wiring.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Construction::Mode::ConstructionModeState;
using Construction::Mode::WorldPoint;
using Engine::Vec3;
using Session::StoreRoom::Testing::Packaged;

constexpr const char* Shelf = "buildable.shelf.ambient.basic";
constexpr const char* Lock = "需要房主开启管理权限";

class GameConstructionTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto active = _engine.Scenes().ActiveScene();
        scene = Session::StoreRoom::BuildStoreRoomScene(active, Packaged());
        room = std::make_unique<Session::StoreRoom::Testing::Room>(directory);
        guest = &room->Join();
        // As the window: the HUD initialised the UI root (here with the tips alone), the scene is bound, the
        // building right is the local player's, the players stand in the store.
        scene->UiRoot->Initialize({std::make_shared<Pellowick::Ui::UiViewCatalog>(
            "Tips",
            std::vector<Pellowick::Ui::UiViewCatalog::Entry>{{Pellowick::Ui::UiSceneBuilders::TipQueueViewTemplate()}})});
        guest->BindScene(_engine, active, Session::StoreRoom::MotionOf(*scene));
        guest->Construction().SetLocalManagement([this] { return guest->Store()->CanLocalSellBuildings(); });
        players = std::make_unique<Session::StoreRoom::StoreRoomPlayers>(
            _engine, active, *guest, scene->PlayerSpawns[1]->GetTransform().Position(), &scene->Navigation());
        // As the window: another screen up, or a view that blocks gameplay (the tablet), keeps the mode out.
        construction = std::make_unique<GameConstruction>(
            _engine, *scene, *guest, players.get(), [this] { return busy || scene->UiRoot->IsGameplayInputBlocked(); });
        ASSERT_TRUE(Until([&] { return players->LocalCamera() != nullptr; }));
    }

    void TearDown() override {
        construction.reset();
        players.reset();
        room.reset();
        scene.reset();
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    // The room and the window's frames together until `condition` holds.
    bool Until(const std::function<bool()>& condition, double seconds = 20.0) {
        return room->StepUntil(
            [&] {
                _engine.Step(Session::StoreRoom::Testing::FrameSeconds);
                return condition();
            },
            seconds);
    }
    void Frame() { Until([] { return false; }, Session::StoreRoom::Testing::FrameSeconds); }

    // A key pressed for one frame, then let go.
    void Press(Engine::Key key) {
        _engine.Input().QueueKey(key, true);
        Frame();
        _engine.Input().QueueKey(key, false);
        Frame();
    }

    void DragPreviewTo(WorldPoint to) {
        Testing::DragPreviewTo(_engine, construction->Controller(), to, [this] { Frame(); });
    }

    Engine::Vec4 PreviewTint() const {
        const auto& renderers = construction->ModeScene().Preview().Renderers;
        if (renderers.empty() || !renderers.front()) {
            return Engine::Vec4(0.0F);
        }
        return renderers.front()->InstanceMaterial()->GetColor(Engine::Material::ColorProperty).value_or(
            Engine::Vec4(0.0F));
    }

    // The shell's ceilings drawn now.
    int Ceilings() const {
        int shown = 0;
        for (auto* part : scene->Room.Shell->Object().GetComponentsInChildren<Engine::MeshRenderer>(true)) {
            shown += part->Object().Name() == "OpaqueCeiling" && part->Object().ActiveInHierarchy() ? 1 : 0;
        }
        return shown;
    }

    std::size_t Standing(const Session::StoreRoom::StoreRoomDevice& device) const {
        return device.Construction().Replica()->Instances().size();
    }

    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("game-construction-" + Crypto::NewRandomHexId128());
    std::unique_ptr<Session::StoreScene::StoreScene> scene;
    std::unique_ptr<Session::StoreRoom::Testing::Room> room;
    Session::StoreRoom::StoreRoomDevice* guest = nullptr;
    std::unique_ptr<Session::StoreRoom::StoreRoomPlayers> players;
    std::unique_ptr<GameConstruction> construction;
    bool busy = false;
};

TEST_F(GameConstructionTest, EnteringAndLeavingHandsTheCameraTheScreensAndThePlayersInputOverAndBack) {
    auto* playerCamera = players->LocalCamera();
    ASSERT_EQ(Engine::FindMainCamera(_engine), playerCamera);
    const int ceilings = Ceilings();
    ASSERT_GT(ceilings, 0);
    const auto inMode = [&](bool on) {
        EXPECT_EQ(construction->IsActive(), on);
        EXPECT_EQ(Engine::FindMainCamera(_engine), on ? &construction->Camera() : playerCamera);
        EXPECT_EQ(players->Root().IsInteractionInputBlocked(), on);
        auto* catalog = construction->Ui().ShownCatalog();
        EXPECT_EQ(catalog != nullptr && catalog->IsOpen(), on);
        // The open rooms' ceilings are lifted for the overhead camera and back for the player's eyes.
        EXPECT_EQ(Ceilings() < ceilings, on) << Ceilings() << " of " << ceilings << " ceilings shown";
    };
    // The entry function (the tablet's button), left with Escape; then B on and off.
    construction->Enter();
    inMode(true);
    Press(Engine::Key::Escape);
    inMode(false);
    Press(Engine::Key::B);
    inMode(true);
    Press(Engine::Key::B);
    inMode(false);

    // Another view up (the day summary, a panel that blocks gameplay) keeps B and the entry out.
    busy = true;
    Press(Engine::Key::B);
    construction->Enter();
    inMode(false);
    busy = false;

    // The tablet on its expansion page holds the player and keeps B out; closed, B works again.
    GameTablet tablet(_engine, *scene->UiRoot, GameTablet::Sources{guest, [] { return true; }});
    ASSERT_TRUE(tablet.Open());
    tablet.Panel()->ShowPage<Construction::Ui::StoreExpansionPageView>();
    Frame();
    ASSERT_NE(construction->ExpansionPage(), nullptr);
    EXPECT_TRUE(construction->ExpansionPage()->IsActiveAndEnabled());
    EXPECT_TRUE(scene->UiRoot->IsGameplayInputBlocked());
    Press(Engine::Key::B);
    EXPECT_FALSE(construction->IsActive());
    tablet.Close();
    Frame();
    Press(Engine::Key::B);
    EXPECT_TRUE(construction->IsActive()) << "B works again once the tablet is gone";
}

TEST_F(GameConstructionTest, TheStoresDroneEventDrawsTheCataloguesAccessAgainAtOnce) {
    construction->Enter();
    Frame();
    ASSERT_NE(construction->Ui().ShownCatalog(), nullptr);
    auto& hooks = construction->Controller().MutableHooks();
    int asked = 0;
    hooks.SecondDroneOffer = [&asked, offer = hooks.SecondDroneOffer] {
        ++asked;
        return offer ? offer() : std::nullopt;
    };
    guest->Store()->Drones().SecondDronePurchased().Raise(false);
    EXPECT_GE(asked, 1) << "the catalogue's drone offer is read again without waiting for a frame";
}

TEST_F(GameConstructionTest, WithoutTheRightEveryEntryAndTheExpansionPageShowTheLockAndNothingIsSent) {
    const auto standing = Standing(*room->Host);
    std::vector<std::string> refusals;
    auto refused = construction->Controller().ErrorRaised().Subscribe([&](std::string_view text) {
        if (!text.empty()) {
            refusals.emplace_back(text);
        }
    });
    construction->Enter();
    Frame();
    auto* catalog = construction->Ui().ShownCatalog();
    ASSERT_NE(catalog, nullptr);
    ASSERT_FALSE(catalog->ShownIds().empty());
    for (const auto* label : catalog->Object().GetComponentsInChildren<Engine::TextLabel>(false)) {
        if (label->Object().Name() == "Size") {
            EXPECT_EQ(label->Text(), Lock);
        }
    }
    for (auto* button : catalog->Object().GetComponentsInChildren<Engine::Button>(false)) {
        if (button->Object().Name().starts_with("BuildableEntry")) {
            EXPECT_FALSE(button->IsInteractable()) << button->Object().Name();
        }
    }
    EXPECT_FALSE(construction->Controller().SelectNew(Shelf));
    EXPECT_EQ(refusals, std::vector<std::string>{Lock});
    EXPECT_EQ(construction->Controller().State(), ConstructionModeState::CatalogOpen);
    Press(Engine::Key::Escape);

    // The tablet's expansion page (the tablet's own check of the right aside): the lock first, then (with the
    // right) the store level the next expansion needs.
    GameTablet tablet(_engine, *scene->UiRoot, GameTablet::Sources{guest, [] { return true; }});
    ASSERT_TRUE(tablet.Open());
    tablet.Panel()->ShowPage<Construction::Ui::StoreExpansionPageView>();
    Frame();
    auto* page = construction->ExpansionPage();
    ASSERT_TRUE(page != nullptr && page->IsActiveAndEnabled());
    EXPECT_EQ(construction->Expansions().BlockReason(), Lock);
    page->RequestPurchase();
    EXPECT_FALSE(construction->Expansions().InFlight());
    for (int frame = 0; frame < 30; ++frame) {
        Frame();
    }
    EXPECT_EQ(Standing(*room->Host), standing);
    EXPECT_EQ(room->Host->Construction().Replica()->Expansion()->OpenedCount, 0);

    room->GrantSelling();
    ASSERT_TRUE(Until([&] { return guest->Store()->CanLocalSellBuildings(); }));
    EXPECT_EQ(construction->Expansions().BlockReason(), "需要店铺 Lv.2")
        << "level 1 of the packaged progression opens no expansion; level 2 opens the first";
    tablet.Close();
    Frame();
    construction->Enter();
    Frame();
    catalog = construction->Ui().ShownCatalog();
    ASSERT_NE(catalog, nullptr);
    for (auto* button : catalog->Object().GetComponentsInChildren<Engine::Button>(false)) {
        if (button->Object().Name().starts_with("BuildableEntry")) {
            EXPECT_TRUE(button->IsInteractable()) << button->Object().Name() << " once the right is held";
        }
    }
}

TEST_F(GameConstructionTest, AShelfPlacedWithTheMouseAndKeysStandsInTheWindowWithItsLabelsAndCustomersWalkRoundIt) {
    room->GrantSelling();
    ASSERT_TRUE(Until([&] { return guest->Store()->CanLocalSellBuildings(); }));
    const auto standing = Standing(*room->Host);
    std::shared_ptr<Construction::Shared::BuildableDefinition> definition;
    ASSERT_TRUE(Packaged().Buildables->TryGet(Shelf, definition));
    construction->Enter();
    Frame();
    auto* catalog = construction->Ui().ShownCatalog();
    ASSERT_NE(catalog, nullptr);
    // The shelf's card, pressed.
    const auto& shown = catalog->ShownIds();
    const auto index = std::find(shown.begin(), shown.end(), Shelf) - shown.begin();
    ASSERT_LT(static_cast<std::size_t>(index), shown.size());
    for (auto* button : catalog->Object().GetComponentsInChildren<Engine::Button>(false)) {
        if (button->Object().Name() == "BuildableEntry" + std::to_string(index)) {
            button->Press();
        }
    }
    auto& mode = construction->Controller();
    ASSERT_EQ(mode.State(), ConstructionModeState::PreviewNew);
    ASSERT_NE(construction->Ui().ShownPlacement(), nullptr);
    Frame();

    // Onto a packaged shelf: red; onto free floor: green.
    const Vec3 packaged = scene->ShelfFixtures.front()->Object().GetTransform().Position();
    DragPreviewTo({packaged.x, 0.0F, packaged.z});
    EXPECT_FALSE(mode.PreviewValid()) << mode.PreviewPose().CellX << ", " << mode.PreviewPose().CellZ;
    EXPECT_EQ(PreviewTint(), Construction::Scene::InvalidPreviewTint);
    // The shelf keeps the turn it was offered with (its front to the aisle).
    const std::int32_t turns = mode.PreviewPose().QuarterTurns;
    const Construction::Shared::GridPoseDto free("store.main", 8, -10, turns);
    DragPreviewTo(mode.PoseToWorld(free));
    ASSERT_EQ(mode.PreviewPose(), free);
    EXPECT_TRUE(mode.PreviewValid());
    EXPECT_FALSE(mode.ServiceWarning().has_value()) << *mode.ServiceWarning();
    EXPECT_EQ(PreviewTint(), Construction::Scene::ValidPreviewTint);

    // E and Q turn it a quarter each way.
    Press(Engine::Key::E);
    EXPECT_EQ(mode.PreviewPose().QuarterTurns, (turns + 1) % 4);
    Press(Engine::Key::Q);
    EXPECT_EQ(mode.PreviewPose().QuarterTurns, turns);

    // The walkway across the free floor before the shelf stands there.
    const auto navigation = scene->ShoppingNavigation();
    // The footprint's centre and its extent along z, turned with the pose (+90 degrees takes +z to +x).
    float offsetX = definition->FootprintCenterCells()[0] * 0.5F;
    float offsetZ = definition->FootprintCenterCells()[1] * 0.5F;
    for (std::int32_t turn = 0; turn < turns; ++turn) {
        const float turned = offsetZ;
        offsetZ = -offsetX;
        offsetX = turned;
    }
    const float extentZ =
        static_cast<float>(turns % 2 == 0 ? definition->FootprintDepthCells() : definition->FootprintWidthCells()) *
        0.5F;
    const Vec3 middle{static_cast<float>(free.CellX) * 0.5F + offsetX, 0.0F,
                      static_cast<float>(free.CellZ) * 0.5F + offsetZ};
    Vec3 sampled{};
    ASSERT_TRUE(navigation->SamplePosition(middle, 0.1F, sampled));

    Press(Engine::Key::Enter);
    ASSERT_TRUE(Until([&] {
        return mode.State() == ConstructionModeState::CatalogOpen && Standing(*room->Host) == standing + 1 &&
               Standing(*guest) == standing + 1;
    }));
    std::string built;
    for (const auto& [id, instance] : room->Host->Construction().Replica()->Instances()) {
        built = instance.Pose == free ? id : built;
    }
    ASSERT_FALSE(built.empty());
    EXPECT_EQ(room->Host->Construction().Replica()->TryGet(built)->DefinitionId, Shelf);

    // The window's scene shows it with a price label on every lane, and the customers' mesh goes round it.
    ASSERT_TRUE(Until([&] { return scene->FindShelf(built) != nullptr; }));
    auto* fixture = scene->FindShelf(built);
    const auto lanes = fixture->Object().GetComponentsInChildren<Features::Inventory::Client::ShelfLaneEntity>(true);
    ASSERT_EQ(lanes.size(), static_cast<std::size_t>(Session::StoreRoom::StoreRoomConstruction::BuiltShelfLanes));
    for (auto* lane : lanes) {
        EXPECT_NE(lane->Object().FindChild("PriceLabel"), nullptr) << lane->LaneId();
    }
    EXPECT_FALSE(navigation->SamplePosition(middle, 0.1F, sampled)) << "the shelf's floor is carved out";
    const float reach = extentZ / 2.0F + 0.6F;
    const Vec3 front{middle.x, 0.0F, middle.z - reach};
    const Vec3 back{middle.x, 0.0F, middle.z + reach};
    Vec3 from{};
    Vec3 to{};
    ASSERT_TRUE(navigation->SamplePosition(front, 0.3F, from) && navigation->SamplePosition(back, 0.3F, to));
    std::vector<Vec3> corners;
    ASSERT_TRUE(navigation->CalculatePath(from, to, corners));
    float length = 0.0F;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        length += glm::distance(corners[i - 1], corners[i]);
    }
    EXPECT_GT(length, glm::distance(from, to) + 0.2F) << "the path goes round the shelf";

    Press(Engine::Key::Escape);
    EXPECT_FALSE(construction->IsActive());
    EXPECT_EQ(Engine::FindMainCamera(_engine), players->LocalCamera());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// While the mode is on its HUD is open (its button takes a preview back to the catalog) and the service wing's roof,
// which the open rooms' ceilings do not lift with, hides its renderers; leaving closes the HUD and gives the roofs back.
TEST_F(GameConstructionTest, TheModeShowsItsHudAndHidesTheRoofsAbove) {
    std::vector<Construction::Scene::ConstructionOccluder*> occluders;
    for (auto* root : _engine.Scenes().ActiveScene().RootObjects()) {
        for (auto* occluder : root->GetComponentsInChildren<Construction::Scene::ConstructionOccluder>(true)) {
            occluders.push_back(occluder);
        }
    }
    ASSERT_FALSE(occluders.empty()) << "the service wing's roof";
    const auto shownRoofs = [&] {
        int shown = 0;
        for (auto* occluder : occluders) {
            for (auto* part : occluder->Object().GetComponentsInChildren<Engine::MeshRenderer>(true)) {
                shown += part->Enabled() && part->Object().ActiveInHierarchy() ? 1 : 0;
            }
        }
        return shown;
    };
    const int roofs = shownRoofs();
    ASSERT_GT(roofs, 0);
    EXPECT_EQ(construction->Hud(), nullptr);

    room->GrantSelling();
    construction->Enter();
    Frame();
    auto* hud = construction->Hud();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(shownRoofs(), 0);
    ASSERT_TRUE(construction->Controller().SelectNew(Shelf));
    ASSERT_EQ(construction->Controller().State(), ConstructionModeState::PreviewNew);
    hud->BuildRequested().Raise();
    EXPECT_EQ(construction->Controller().State(), ConstructionModeState::CatalogOpen);
    EXPECT_NE(construction->Hud(), nullptr) << "the HUD stays while the mode is on";

    Press(Engine::Key::Escape);
    ASSERT_FALSE(construction->IsActive());
    EXPECT_EQ(construction->Hud(), nullptr);
    EXPECT_EQ(shownRoofs(), roofs);
}

// The mode's refusals as the window fills them: a sale needs the management right; a purchase needs a connected
// device and the money; a shelf needs a product the store may order, other buildings do not.
TEST_F(GameConstructionTest, TheModesHooksSayWhySaleAndPurchaseAreRefused) {
    auto& hooks = construction->Controller().MutableHooks();
    ASSERT_TRUE(hooks.SellBlockedReason && hooks.PurchaseBlockReason && hooks.ProductLockReason);
    EXPECT_EQ(hooks.SellBlockedReason(), Lock);
    room->GrantSelling();
    ASSERT_TRUE(Until([&] { return hooks.SellBlockedReason().empty(); }));

    auto& catalog = *guest->Content().Buildables;
    const auto cash = guest->Economy()->Replica()->GetBalance(Features::Economy::Shared::EconomyCurrencyId::Primary);
    for (const auto& definition : catalog.Definitions()) {
        const bool affordable = definition->PurchasePriceCents() <= cash;
        EXPECT_EQ(hooks.PurchaseBlockReason(*definition), affordable ? "" : "金币不足") << definition->DefinitionId();
        if (definition->Category() != Construction::Shared::BuildableCategory::Shelf) {
            EXPECT_EQ(hooks.ProductLockReason(*definition), "") << definition->DefinitionId();
        }
    }
    std::shared_ptr<Construction::Shared::BuildableDefinition> shelf;
    ASSERT_TRUE(catalog.TryGet(Shelf, shelf));
    EXPECT_EQ(hooks.ProductLockReason(*shelf), "") << "a new store orders the ambient shelf's products";
}

// A decoration placed in the mode stands in the window, drawn by the world presenter on the floor cell the host
// committed, with its navigation obstacle; the shelves, counters, racks and pads are left to their own scene parts.
TEST_F(GameConstructionTest, ABuildingWithoutAScenePartOfItsOwnStandsThroughTheWorldPresenter) {
    room->GrantSelling();
    ASSERT_TRUE(Until([&] { return guest->Store()->CanLocalSellBuildings(); }));
    construction->Enter();
    Frame();
    auto& mode = construction->Controller();
    ASSERT_TRUE(mode.SelectNew("buildable.decor.plant"));
    const Construction::Shared::GridPoseDto free("store.main", 8, -10, mode.PreviewPose().QuarterTurns);
    DragPreviewTo(mode.PoseToWorld(free));
    ASSERT_EQ(mode.PreviewPose(), free);
    ASSERT_TRUE(mode.PreviewValid());
    Press(Engine::Key::Enter);
    std::string placed;
    ASSERT_TRUE(Until([&] {
        for (const auto& [id, instance] : guest->Construction().Replica()->Instances()) {
            if (instance.DefinitionId == "buildable.decor.plant") {
                placed = id;
            }
        }
        return !placed.empty() && construction->World().Find(placed) != nullptr;
    }));
    auto* plant = construction->World().Find(placed);
    EXPECT_NEAR(plant->GetTransform().Position().x, 4.0F, 1e-4F);
    EXPECT_NEAR(plant->GetTransform().Position().z, -5.0F, 1e-4F);
    EXPECT_NE(plant->GetComponent<Construction::World::NavigationBoxObstacle>(), nullptr);
    for (const auto& [id, instance] : guest->Construction().Replica()->Instances()) {
        if (instance.DefinitionId != "buildable.decor.plant") {
            EXPECT_EQ(construction->World().Find(id), nullptr) << id << " has a scene part of its own";
        }
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
