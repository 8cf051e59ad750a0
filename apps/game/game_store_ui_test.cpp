// The window's store over a room's devices on one in-process bench. A guest of the room composed as the lobby's
// rooms compose it: its gameplay scene loads with the HUD, the tablet, the pricing panel, construction mode, the
// settings panel, the store's day lighting over the lobby's sky and the customers' figures on their walking agents,
// the tablet opening only once the host gives the management right; unloading the scene takes it all down, gives
// the lobby its sky and light back and the mouse back. The host's own window store over its device: its figures
// are the walking customers' bodies, the tablet opens at once and blocks the player; letting go of the store's
// window frees the player and removes its prompt line. A new store's boss call shows its HUD line, leads the
// tutorial's line and highlight to the phone, the door panel's refused opening says why as a tip, and the call
// answered by the phone speaks on the call panel.

#include "game_store_ui.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/crypto/random.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/ui/selectable.hpp"
#include "features/progression/guidance/ui/boss_phone_views.hpp"
#include "game_room_composition_for_tests.hpp"
#include "presentation/ui/ui_tip_queue_view.hpp"
#include "session/store_day/wiring/boss_phone_wiring.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using namespace Session::StoreRoom;

class GameStoreUiTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        _engine.Scenes().Register(GameRoomComposition::GameplaySceneId, [](Engine::Scene) {});
        room = std::make_unique<Testing::Room>(directory);
    }

    void TearDown() override {
        // The devices' runtimes stop before the devices let go of their sessions.
        room->Bench.ShutdownAll();
        guest = {};
        room.reset();
        hostScene.reset();
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    // The room and the window's frames together until `condition` holds.
    bool Until(const std::function<bool()>& condition, double seconds = 20.0) {
        return room->StepUntil(
            [&] {
                _engine.Step(Testing::FrameSeconds);
                return condition();
            },
            seconds);
    }

    // The HUD's 经营 button answers clicks.
    static bool ManagementOffered(const GameStoreUi& ui) {
        auto* target = ui.Hud().View().ManagementGuidanceTarget();
        auto* button = target != nullptr ? target->Object().GetComponent<Engine::Button>() : nullptr;
        return button != nullptr && button->IsInteractable();
    }

    template <typename TaskType>
    void Await(TaskType task) {
        ASSERT_TRUE(Until([&] { return task.IsCompleted(); }));
        ASSERT_TRUE(task.IsCompletedSuccessfully());
    }

    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("game-store-ui-" + Crypto::NewRandomHexId128());
    std::unique_ptr<Testing::Room> room;
    RoomTesting::RoomGuest guest;
    // The host's window scene: kept until its device has shut down.
    std::unique_ptr<Session::StoreScene::StoreScene> hostScene;
    std::optional<bool> mouseCaptured;
};

TEST_F(GameStoreUiTest, TheRoomsGuestGetsTheWindowsStoreWithItsRightsAndLosesItWhenTheSceneUnloads) {
    // The lobby's own sky and light, which the store's day lighting takes over while the store is on screen.
    auto& lobbyLight = _engine.CreateObject("LobbyLight").AddComponent<Engine::DirectionalLight>();
    auto& render = Engine::EnsureRenderSettings(_engine);
    const auto lobbySky =
        std::make_shared<Engine::Material>(std::make_shared<Engine::Shader>("Pellowick/Skybox6"), "Lobby");
    render.SetSkybox(lobbySky);
    render.SetSun(&lobbyLight);
    render.SetAmbientMode(Engine::AmbientMode::Flat);
    int leaves = 0;
    ASSERT_NO_FATAL_FAILURE(RoomTesting::ComposeRoomGuest(
        _engine, *room, guest, [this](bool captured) { mouseCaptured = captured; }, [&leaves] { ++leaves; }));
    auto* composition = guest.Composition.get();
    Await(composition->LoadGameplaySceneAsync(GameRoomComposition::GameplaySceneId, *guest.Handle));
    ASSERT_TRUE(composition->GameplayLoaded());
    auto* ui = composition->Ui();
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(Until([&] { return composition->Players()->LocalPlayer() != nullptr; }));
    auto* lighting = composition->Lighting();
    ASSERT_NE(lighting, nullptr);
    EXPECT_TRUE(lighting->IsBound());
    EXPECT_EQ(render.Skybox(), lighting->BusinessDaySky());
    EXPECT_NE(render.Sun(), &lobbyLight);
    // The guest's figures are bound with their walking agents and follow the host's motion pages.
    const Engine::ObjectRef<Features::Customers::Client::CustomerPresentationSceneRoot> figures =
        composition->Store()->Customers;
    ASSERT_NE(composition->Customers(), nullptr);
    ASSERT_NE(figures.Get(), nullptr);
    EXPECT_EQ(figures->Navigation, &composition->Customers()->Walking());
    EXPECT_TRUE(figures->IsBound());
    EXPECT_FALSE(figures->SimulatesNavigation());
    // The settings panel's 返回大厅 leaves the room.
    auto* settings = composition->SettingsPanel();
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(settings->Presenter().Launcher(), nullptr);
    settings->Presenter().Open();
    ASSERT_TRUE(settings->PanelOpen());
    settings->Presenter().ReturnHome();
    EXPECT_EQ(leaves, 1);
    EXPECT_FALSE(settings->PanelOpen());
    EXPECT_EQ(ui->Pricing().OpenPanel(), nullptr);
    EXPECT_FALSE(ui->Construction().IsActive());
    // A guest the host gave no right: 经营 is disabled and the tablet stays shut.
    EXPECT_FALSE(ManagementOffered(*ui));
    EXPECT_FALSE(ui->Tablet().Open());
    room->GrantSelling();
    ASSERT_TRUE(Until([&] { return ManagementOffered(*ui); }));
    ASSERT_TRUE(ui->Tablet().Open());
    EXPECT_TRUE(composition->Store()->UiRoot->IsGameplayInputBlocked());

    Await(composition->UnloadGameplaySceneAsync());
    EXPECT_FALSE(composition->GameplayLoaded());
    EXPECT_EQ(composition->Ui(), nullptr);
    EXPECT_EQ(composition->Players(), nullptr);
    EXPECT_EQ(composition->SettingsPanel(), nullptr);
    EXPECT_EQ(composition->Customers(), nullptr);
    if (auto* left = figures.Get()) {
        EXPECT_FALSE(left->IsBound());
        EXPECT_EQ(left->Navigation, nullptr);
    }
    // The lobby has its sky and light again.
    EXPECT_EQ(composition->Lighting(), nullptr);
    EXPECT_EQ(render.Skybox(), lobbySky);
    EXPECT_EQ(render.Sun(), &lobbyLight);
    EXPECT_EQ(render.AmbientMode(), Engine::AmbientMode::Flat);
    EXPECT_NE(mouseCaptured, std::optional<bool>(true)) << "the mouse is given back";
    // The room runs on without the window's store.
    Until([] { return false; }, 0.5);
    EXPECT_EQ(_engine.Scenes().ActiveScene().Name(), "Main");
}

TEST_F(GameStoreUiTest, TheHostsWindowStoreManagesAtOnceAndLetsThePlayerGoWhenReleased) {
    auto& host = *room->Host;
    const auto active = _engine.Scenes().ActiveScene();
    hostScene = BuildWindowStoreScene(active, Testing::Packaged(), host.Construction().Replica());
    auto* scene = hostScene.get();
    auto players = std::make_unique<StoreRoomPlayers>(
        _engine, active, host, scene->PlayerSpawns[0]->GetTransform().Position(), &scene->Navigation());
    GameStoreUi::PrepareConstruction(host, *scene, *players);
    auto customers = std::make_unique<GameStoreCustomers>(*scene, *players);
    host.BindScene(_engine, active, customers->Motion());
    // The host's figures are the customers' bodies, walking on the store's mesh.
    auto* figures = scene->Customers;
    EXPECT_TRUE(figures->IsBound());
    EXPECT_TRUE(figures->SimulatesNavigation());
    EXPECT_EQ(figures->Navigation, &customers->Walking());
    GameStoreUi::Sources sources;
    sources.Device = &host;
    sources.Scene = scene;
    sources.Players = players.get();
    sources.Content = &Testing::Packaged();
    sources.EngineScene = active;
    sources.DataDirectory = PWK_SOURCE_DATA_DIR;
    sources.LocalPlayerId = host.Store()->LocalPlayerId();
    auto ui = std::make_unique<GameStoreUi>(_engine, std::move(sources));
    ASSERT_TRUE(Until([&] { return players->LocalPlayer() != nullptr && ManagementOffered(*ui); }));
    ASSERT_TRUE(ui->Tablet().Open());
    Until([] { return false; }, 0.1);
    EXPECT_TRUE(players->Root().IsInteractionInputBlocked()) << "the player stands still while the tablet is up";
    ASSERT_NE(scene->UiCanvas->FindChild("InteractionPrompt"), nullptr);

    ui.reset();
    Until([] { return false; }, 0.1);
    // The tablet's view stays with the scene's root (it goes with the scene); the player is the store's again.
    EXPECT_FALSE(players->Root().IsInteractionInputBlocked());
    EXPECT_EQ(scene->UiCanvas->FindChild("InteractionPrompt"), nullptr);
    host.Store()->UnbindScene();
    host.Construction().UnbindClearance();
    customers.reset();
    EXPECT_FALSE(figures->IsBound());
    EXPECT_EQ(figures->Navigation, nullptr);
    host.ReleasePlayers();
    players.reset();
}

TEST_F(GameStoreUiTest, ANewStoresBossCallLeadsToThePhoneRefusesTheOpeningWithItsReasonAndSpeaksOnceAnswered) {
    // A new store with the boss's call, as a new player's first store has it.
    room->Bench.ShutdownAll();
    room.reset();
    room = std::make_unique<Testing::Room>(directory / "phone", false, Testing::TestSaveProtection(), false, 1,
                                           StoreRoomSettings::NewStoreStart{}, true);
    auto& host = *room->Host;
    const auto active = _engine.Scenes().ActiveScene();
    hostScene = BuildWindowStoreScene(active, Testing::Packaged(), host.Construction().Replica());
    auto* scene = hostScene.get();
    auto players = std::make_unique<StoreRoomPlayers>(
        _engine, active, host, scene->PlayerSpawns[0]->GetTransform().Position(), &scene->Navigation());
    GameStoreUi::PrepareConstruction(host, *scene, *players);
    auto customers = std::make_unique<GameStoreCustomers>(*scene, *players);
    host.BindScene(_engine, active, customers->Motion());
    GameStoreUi::Sources sources;
    sources.Device = &host;
    sources.Scene = scene;
    sources.Players = players.get();
    sources.Content = &Testing::Packaged();
    sources.EngineScene = active;
    sources.DataDirectory = PWK_SOURCE_DATA_DIR;
    sources.LocalPlayerId = host.Store()->LocalPlayerId();
    auto ui = std::make_unique<GameStoreUi>(_engine, std::move(sources));
    auto& root = *scene->UiRoot;
    const auto hudLine = [&]() -> std::string {
        Features::Tutorial::Client::BossPhoneHudView* line = nullptr;
        if (!root.TryGet(line) || !line->IsOpen() || !line->SubtitleRoot->ActiveInHierarchy()) {
            return "(hidden)";
        }
        return line->Subtitle->Text();
    };
    // The phone rings: the HUD line says where, the tutorial's line asks for it first and points at the phone.
    ASSERT_TRUE(Until([&] { return hudLine() == Session::StoreDay::BossPhoneWiring::RingingLine; })) << hudLine();
    ASSERT_TRUE(Until([&] { return ui->Hud().Guidance() == "接听杂物间的老板电话"; })) << ui->Hud().Guidance();
    ASSERT_NE(scene->BossPhone.Device, nullptr);
    EXPECT_EQ(ui->Tutorial().WorldTarget(), &scene->BossPhone.Device->Object());
    EXPECT_EQ(ui->Tutorial().UiTarget(), nullptr);

    // The door panel's open is refused while the call waits, and the tip says why.
    Testing::PriceThePackagedProducts(host);
    Until([] { return false; }, 1.0);
    ASSERT_NE(scene->DoorPanel, nullptr);
    ASSERT_TRUE(scene->DoorPanel->TryRequest(true));
    Ui::UiTipQueueView* tips = nullptr;
    ASSERT_TRUE(Until([&] {
        return root.TryGet(tips) && tips->Holds(std::string(Session::StoreDay::BossPhoneWiring::OpeningBlocked));
    }));
    EXPECT_FALSE(tips->Holds(std::string(GameHud::RefusedText)));
    EXPECT_EQ(host.Store()->Replica()->Capture().Phase, Features::StoreDay::Shared::StoreDayPhase::Preparation);

    // The player walks to the phone (at 2.5 m/s, as the host admits poses) and answers: the line stops ringing
    // and the call panel speaks the boss's first line.
    auto* avatar = players->LocalPlayer();
    ASSERT_NE(avatar, nullptr);
    const auto& phone = scene->BossPhone.Root->GetTransform();
    const Engine::Vec3 from = avatar->GetTransform().Position();
    const Engine::Vec3 to = phone.Position() + phone.Forward() * 1.0F;
    const Engine::Vec3 way = Engine::Vec3(to.x, from.y, to.z) - from;
    const int steps = std::max(30, static_cast<int>(glm::length(way) / 2.5F / Testing::FrameSeconds));
    for (int step = 1; step <= steps; ++step) {
        avatar->RestoreLocomotion(from + way * (static_cast<float>(step) / static_cast<float>(steps)));
        Until([] { return true; });
    }
    auto& wiring = host.Store()->BossPhone();
    ASSERT_TRUE(Until([&] { return wiring.PhoneNear(host.Store()->LocalPlayerId()); }, 5.0)) << "the host has the pose";
    ASSERT_TRUE(wiring.Answer());
    Features::Tutorial::Client::BossPhonePanelView* panel = nullptr;
    ASSERT_TRUE(Until([&] {
        return root.TryGet(panel) && panel->IsOpen() && !panel->Body->Text().empty();
    })) << "tips: " << (tips->VisibleTexts().empty() ? "" : tips->VisibleTexts().back());
    EXPECT_EQ(hudLine(), "(hidden)") << "a call on the line rings no more";
    EXPECT_FALSE(panel->Primary->Object().ActiveSelf()) << "the boss speaks: no offer yet";

    ui.reset();
    host.Store()->UnbindScene();
    host.Construction().UnbindClearance();
    customers.reset();
    host.ReleasePlayers();
    players.reset();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
