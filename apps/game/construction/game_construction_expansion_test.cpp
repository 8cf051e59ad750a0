// The expansion page and construction mode of the window over another player in the store: a guest's window (its
// store scene, players, UI root and management tablet) beside a host that plays in an engine of its own on the
// same in-process bench, the store opened at the first level that allows an expansion. The tablet's 扩建 app,
// clicked on its desktop, shows the page; it reads the store's real level and money and buys through the device's
// flow: the host sells the expansion, and the window's walls, placeholder and customers' mesh follow. A preview on the host's figure is refused while it stands there and turns valid once it
// walks off.

#include "construction/game_construction.hpp"
#include "construction/game_construction_for_tests.hpp"
#include "tablet/game_tablet.hpp"
#include "presentation/tablet/management_panel_view.hpp"
#include "presentation/tablet/management_tablet_template.hpp"
#include "presentation/ui/in_game_ui_scene_binding.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/crypto/random.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/ui_test_driver.hpp"
#include "features/construction/ui/store_expansion_page_view.hpp"
#include "features/economy/shared/economy_types.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Construction::Mode::ConstructionModeState;
using Engine::Vec3;
using Features::Economy::Shared::EconomyCurrencyId;
using Session::StoreRoom::Testing::Packaged;
namespace Bench = Session::StoreRoom::Testing;

constexpr const char* PreviewShelf = "buildable.shelf.ambient.basic";
// The packaged progression's first level that allows an expansion.
constexpr std::int32_t ExpansionLevel = 2;

class GameConstructionExpansionTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Session::StoreRoom::StoreRoomNewStore start;
        start.Level = ExpansionLevel;
        room = std::make_unique<Bench::Room>(directory, false, Bench::TestSaveProtection(), false, 1, start);
        guest = &room->Join();
        // As the window: the shell follows the device's construction replica.
        auto active = _engine.Scenes().ActiveScene();
        scene = Session::StoreRoom::BuildStoreRoomScene(active, Packaged(), guest->Construction().Replica());
        scene->UiRoot->Initialize({std::make_shared<Pellowick::Ui::UiViewCatalog>(
            "Tips",
            std::vector<Pellowick::Ui::UiViewCatalog::Entry>{{Pellowick::Ui::UiSceneBuilders::TipQueueViewTemplate()}})});
        guest->BindScene(_engine, active, Session::StoreRoom::MotionOf(*scene));
        guest->Construction().SetLocalManagement([this] { return guest->Store()->CanLocalSellBuildings(); });
        players = std::make_unique<Session::StoreRoom::StoreRoomPlayers>(
            _engine, active, *guest, scene->PlayerSpawns[1]->GetTransform().Position(), &scene->Navigation());
        construction = std::make_unique<GameConstruction>(_engine, *scene, *guest, players.get());
        // As the window: the UI takes the pointer's clicks.
        input = std::make_unique<Pellowick::Ui::UiInputService>(scene->UiCanvas);
        tablet = std::make_unique<GameTablet>(_engine, *scene->UiRoot,
                                              GameTablet::Sources{guest, [this] {
                                                                      return guest->Store()->CanLocalSellBuildings();
                                                                  }});
        // The host walks in a store scene of its own.
        hostEngine.Scenes().Register("Main", [](Engine::Scene) {});
        hostEngine.Start("Main");
        hostScene = Session::StoreRoom::BuildStoreRoomScene(hostEngine.Scenes().ActiveScene(), Packaged(),
                                                            room->Host->Construction().Replica());
        room->Host->BindScene(hostEngine, hostEngine.Scenes().ActiveScene(), Session::StoreRoom::MotionOf(*hostScene));
        hostPlayers = std::make_unique<Session::StoreRoom::StoreRoomPlayers>(
            hostEngine, hostEngine.Scenes().ActiveScene(), *room->Host,
            hostScene->PlayerSpawns[0]->GetTransform().Position(), &hostScene->Navigation());
        ASSERT_TRUE(Until([&] { return players->LocalCamera() != nullptr && hostPlayers->LocalPlayer() != nullptr; }));
        room->GrantSelling();
        ASSERT_TRUE(Until([&] { return guest->Store()->CanLocalSellBuildings(); }));
    }

    void TearDown() override {
        tablet.reset();
        input.reset();
        construction.reset();
        players.reset();
        hostPlayers.reset();
        room.reset();
        hostScene.reset();
        scene.reset();
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    // The room and both engines' frames together until `condition` holds.
    bool Until(const std::function<bool()>& condition, double seconds = 20.0) {
        return room->StepUntil(
            [&] {
                hostEngine.Step(Bench::FrameSeconds);
                _engine.Step(Bench::FrameSeconds);
                return condition();
            },
            seconds);
    }
    void Frame() { Until([] { return false; }, Bench::FrameSeconds); }

    void Press(Engine::Key key) {
        _engine.Input().QueueKey(key, true);
        Frame();
        _engine.Input().QueueKey(key, false);
        Frame();
    }

    // The tablet opened and its 扩建 app's icon clicked on the desktop page it is on: the expansion page it shows.
    Construction::Ui::StoreExpansionPageView* OpenThePage() {
        if (!tablet->Open()) {
            return nullptr;
        }
        for (int settle = 0; settle < 30; ++settle) {
            Frame();  // the tablet comes up
        }
        auto& panel = *tablet->Panel();
        const auto click = [&](const std::string& path) {
            auto* object = panel.Object().FindChild(path);
            const bool clicked = object != nullptr && _driver.Click(*object->GetComponent<Engine::Button>());
            EXPECT_TRUE(clicked) << path << (object == nullptr ? " is missing" : " took no click");
            return clicked;
        };
        const std::int32_t app = panel.IndexOf<Construction::Ui::StoreExpansionPageView>();
        EXPECT_GE(app, 0) << "the tablet has the expansion app";
        if (app < 0) return nullptr;
        const std::int32_t desktop = app / Tablet::ManagementAppsPerDesktopPage;
        for (std::int32_t next = 0; next < desktop; ++next) {
            click("Tablet/Desktop/Navigation/Next");
        }
        EXPECT_EQ(panel.DesktopPageIndex(), desktop);
        click("Tablet/Desktop/Desktop Page " + std::to_string(desktop + 1) + "/App " + std::to_string(app));
        Frame();
        auto* page = construction->ExpansionPage();
        return page != nullptr && page->IsActiveAndEnabled() ? page : nullptr;
    }

    std::int32_t Opened(const Session::StoreRoom::StoreRoomDevice& device) const {
        const auto& progress = device.Construction().Replica()->Expansion();
        return progress ? progress->OpenedCount : -1;
    }

    // Whether the window's customers can walk from the base room to `to`.
    bool Walkable(Vec3 to) const {
        const auto navigation = scene->ShoppingNavigation();
        Vec3 from{};
        Vec3 end{};
        std::vector<Vec3> corners;
        return navigation->SamplePosition({0.0F, 0.0F, 0.0F}, 0.5F, from) &&
               navigation->SamplePosition(to, 0.3F, end) && navigation->CalculatePath(from, end, corners) &&
               !corners.empty() && glm::distance(corners.back(), end) < 0.05F;
    }

    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("game-expansion-" + Crypto::NewRandomHexId128());
    std::unique_ptr<Session::StoreScene::StoreScene> scene;
    std::unique_ptr<Bench::Room> room;
    Session::StoreRoom::StoreRoomDevice* guest = nullptr;
    std::unique_ptr<Session::StoreRoom::StoreRoomPlayers> players;
    std::unique_ptr<GameConstruction> construction;
    std::unique_ptr<Pellowick::Ui::UiInputService> input;
    std::unique_ptr<GameTablet> tablet;
    Engine::UiTestDriver _driver{_engine};
    Engine::EngineInstance hostEngine{Engine::Testing::TestOptions()};
    std::unique_ptr<Session::StoreScene::StoreScene> hostScene;
    std::unique_ptr<Session::StoreRoom::StoreRoomPlayers> hostPlayers;
};

TEST_F(GameConstructionExpansionTest, APlayerWithTheLevelAndTheMoneyBuysTheNextExpansionAndTheStoreGrows) {
    const auto& row = guest->Content().Buildables->ExpansionRules().Rows().at(1);
    // The middle of the first expansion's floor, behind the base room.
    const Vec3 beyond{0.25F * static_cast<float>(row.MinX + row.MaxX), 0.0F,
                      0.25F * static_cast<float>(row.MinZ + row.MaxZ)};
    const auto& connections = scene->Room.Shell->Connections();
    const auto wallTo = [&](std::int32_t number) -> Engine::SceneObject* {
        for (const auto& connection : connections) {
            if (connection.OpensAtExpansion == number) {
                return connection.Wall.Get();
            }
        }
        return nullptr;
    };
    ASSERT_NE(wallTo(1), nullptr);
    ASSERT_TRUE(Until([&] { return Opened(*guest) == 0; }));
    EXPECT_TRUE(wallTo(1)->ActiveSelf());
    EXPECT_TRUE(scene->Expansions().Placeholders().front()->ActiveSelf());
    EXPECT_FALSE(Walkable(beyond)) << "the locked expansion is closed to the customers";

    // The page shows the store's level and the next expansion for sale.
    auto* page = OpenThePage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Until([&] { return page->Model() != nullptr && page->Model()->State().PurchaseInteractable; }));
    auto state = page->Model()->State();
    EXPECT_EQ(construction->Expansions().BlockReason(), "");
    EXPECT_EQ(state.RequiredLevel, "Lv." + std::to_string(ExpansionLevel));
    EXPECT_FALSE(state.RequiredLevelBlocked) << "the store is at the level the expansion needs";
    EXPECT_EQ(state.Status, "可扩建");
    EXPECT_EQ(state.PurchaseLabel, "扩建");
    ASSERT_FALSE(state.Cards.empty());
    EXPECT_EQ(state.Cards.front().Condition.rfind("Lv." + std::to_string(ExpansionLevel), 0), 0u)
        << state.Cards.front().Condition;

    // The buy button: the host sells it for its price, and every device opens it.
    const auto cash = room->Host->Economy()->Replica()->GetBalance(EconomyCurrencyId::Primary);
    ASSERT_GE(cash, row.PriceCents);
    ASSERT_NE(page->PurchaseButton(), nullptr);
    ASSERT_TRUE(_driver.Click(*page->PurchaseButton()));
    EXPECT_TRUE(construction->Expansions().InFlight());
    ASSERT_TRUE(Until([&] {
        return Opened(*room->Host) == 1 && Opened(*guest) == 1 && !construction->Expansions().InFlight();
    })) << construction->Expansions().LastError().value_or("");
    EXPECT_FALSE(construction->Expansions().LastError().has_value()) << *construction->Expansions().LastError();
    ASSERT_TRUE(Until([&] {
        return room->Host->Economy()->Replica()->GetBalance(EconomyCurrencyId::Primary) == cash - row.PriceCents;
    })) << room->Host->Economy()->Replica()->GetBalance(EconomyCurrencyId::Primary);
    Frame();
    state = page->Model()->State();
    EXPECT_EQ(state.Cards.front().Status, "已扩建");

    // The window's store grows: the wall to it and its placeholder go, the customers' mesh reaches into it.
    EXPECT_FALSE(wallTo(1)->ActiveSelf());
    EXPECT_FALSE(scene->Expansions().Placeholders().front()->ActiveSelf());
    EXPECT_TRUE(scene->Expansions().Placeholders().at(1)->ActiveSelf()) << "the next expansion stays closed";
    EXPECT_TRUE(Walkable(beyond));
}

TEST_F(GameConstructionExpansionTest, APreviewOnAnotherPlayerIsRefusedUntilItWalksOff) {
    auto* host = hostPlayers->LocalPlayer();
    construction->Enter();
    Frame();
    auto& mode = construction->Controller();
    ASSERT_TRUE(mode.SelectNew(PreviewShelf));
    const Construction::Shared::GridPoseDto onFree("store.main", 8, -10, mode.PreviewPose().QuarterTurns);
    Testing::DragPreviewTo(_engine, mode, mode.PoseToWorld(onFree), [this] { Frame(); });
    ASSERT_EQ(mode.PreviewPose(), onFree);
    ASSERT_TRUE(mode.PreviewValid());

    // The host steps onto the preview's cell: the window sees its figure there and the preview turns red.
    const auto on = mode.PoseToWorld(onFree);
    const Vec3 spawn = host->GetTransform().Position();
    host->RestoreLocomotion({on.X, spawn.y, on.Z});
    Features::Player::Client::RemotePlayerPresenter* figure = nullptr;
    ASSERT_TRUE(Until([&] {
        return players->Root().TryGetRemotePlayer(hostPlayers->Root().LocalPlayerId(), figure) &&
               mode.PreviewBlockedByPlayer();
    }));
    EXPECT_FALSE(mode.PreviewValid());
    std::vector<std::string> refusals;
    auto refused = mode.ErrorRaised().Subscribe([&](std::string_view text) { refusals.emplace_back(text); });
    Press(Engine::Key::Enter);
    EXPECT_EQ(mode.State(), ConstructionModeState::PreviewNew) << "nothing is sent onto a player";
    EXPECT_EQ(refusals, std::vector<std::string>{std::string(Construction::Mode::ConstructionModeTexts::RemotePlayer)});

    // It walks off, and the same preview turns valid without being moved.
    host->RestoreLocomotion(spawn);
    ASSERT_TRUE(Until([&] { return !mode.PreviewBlockedByPlayer() && mode.PreviewValid(); }));
    EXPECT_EQ(mode.PreviewPose(), onFree);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
