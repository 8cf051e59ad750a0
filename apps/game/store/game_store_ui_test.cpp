// The window's store over a room's devices on one in-process bench. A guest of the room composed as the lobby's
// rooms compose it: its gameplay scene loads with the HUD, the tablet, the pricing panel, construction mode, the
// settings panel, the store's day lighting over the lobby's sky and the customers' figures on their walking agents,
// the tablet opening only once the host gives the management right; unloading the scene takes it all down, gives
// the lobby its sky and light back and the mouse back. The host's own window store over its device: its figures
// are the walking customers' bodies, a new store's guidance goes to the pricing gun, the reticle shows the aim while playing (not over the tablet), the tablet opens
// at once and blocks the player, X opens it on the expansion page; letting go of the store's
// window frees the player and removes its prompt line. The guest's counters and interaction take the scene's
// player root from the store scene's scope, which gives it back when the scene unloads. A new store's boss call
// shows its HUD line, leads the tutorial's line and highlight to the phone, the door panel's refused opening says
// why as a tip, and the call answered by the phone speaks on the call panel. The lobby module the room binds asks
// the store whether its advert is on screen and shows its failed removal of a player as an error tip.

#include "store/game_store_ui.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/lobby/zadezi_lobby_runtime_module.hpp"
#include "core/crypto/random.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/input/input_system.hpp"
#include "features/checkout/cashier/checkout_test_view.hpp"
#include "features/checkout/cashier/checkout_view_template.hpp"
#include "features/inventory/ui/hud/held_product_hud_view.hpp"
#include "features/social/chat_ui/chat_panel_view.hpp"
#include "features/social/gm/gm_build_options.hpp"
#include "features/social/gm/ui/gm_panel_view.hpp"
#include "features/social/pressure/ui/network_pressure_view.hpp"
#include "features/social/room_players/room_players_launcher_view.hpp"
#include "features/store_day/hud/ui/store_hud_view.hpp"
#include "presentation/settings/settings_launcher_view.hpp"
#include "features/progression/guidance/ui/boss_phone_views.hpp"
#include "room/game_room_composition_for_tests.hpp"
#include "presentation/ui/in_game_ui_scene_binding.hpp"
#include "presentation/ui/ui_tip_queue_view.hpp"
#include "session/store_day/store_day_checkout_stations.hpp"
#include "session/store_day/wiring/boss_phone/boss_phone_wiring.hpp"
#include "features/rewarded_ads/integration/rewarded_video.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"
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

// A screen rectangle, pixels from the bottom-left corner.
struct ScreenRect {
    std::string Name;
    float Left = 0.0F;
    float Bottom = 0.0F;
    float Right = 0.0F;
    float Top = 0.0F;
};

// The rectangle of `object` when it shows (active, with a rectangle).
void Collect(std::vector<ScreenRect>& rects, std::string name, const Engine::SceneObject* object) {
    const auto* rect = object != nullptr ? object->GetComponent<Engine::RectTransform>() : nullptr;
    if (rect == nullptr || !object->ActiveInHierarchy()) {
        return;
    }
    ScreenRect box{std::move(name), 1e9F, 1e9F, -1e9F, -1e9F};
    for (const Engine::Vec3& corner : rect->WorldCorners()) {
        box.Left = std::min(box.Left, corner.x);
        box.Right = std::max(box.Right, corner.x);
        box.Bottom = std::min(box.Bottom, corner.y);
        box.Top = std::max(box.Top, corner.y);
    }
    rects.push_back(std::move(box));
}

template <class View>
Engine::SceneObject* InView(Ui::InGameUiRoot& root, const char* path) {
    View* view = nullptr;
    if (!root.TryGet(view) || !view->IsOpen()) {
        return nullptr;
    }
    Engine::SceneObject* at = &view->Object();
    for (std::string_view rest = path; at != nullptr && !rest.empty();) {
        const auto slash = rest.find('/');
        at = at->FindChild(std::string(rest.substr(0, slash)));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    return at;
}

class GameHudLayoutTest : public RoomTesting::RoomGuestTest {};

TEST_F(GameHudLayoutTest, EveryHudElementHasItsOwnPlaceAtEachWindowSize) {
    // A new store's first room, its boss ringing: every line of the HUD is up.
    room.reset();
    room = std::make_unique<Testing::Room>(directory / "host", false, Testing::TestSaveProtection(), false, 1,
                                           StoreRoomSettings::NewStoreStart{}, true);
    ASSERT_NO_FATAL_FAILURE(RoomTesting::ComposeRoomGuest(_engine, *room, guest));
    auto* composition = guest.Composition.get();
    auto load = composition->LoadGameplaySceneAsync(GameRoomComposition::GameplaySceneId, *guest.Handle);
    ASSERT_TRUE(Until([&] { return load.IsCompleted(); }));
    ASSERT_TRUE(load.IsCompletedSuccessfully());
    auto& root = *composition->Store()->UiRoot;
    ASSERT_TRUE(Until([&] {
        Features::Tutorial::Client::BossPhoneHudView* line = nullptr;
        return composition->Players()->LocalPlayer() != nullptr && root.TryGet(line) && line->IsOpen() &&
               line->SubtitleRoot->ActiveInHierarchy() && !composition->Ui()->Hud().Guidance().empty();
    }));
    ASSERT_TRUE(root.Notify("已开始营业"));
    // The cashier's status line and buttons, stretched over the screen as the counter's full-screen view is.
    auto* modal = root.LayerRoot(Ui::UiLayer::Modal);
    ASSERT_NE(modal, nullptr);
    auto& cashier = Features::Customers::Client::CheckoutViewTemplate::Build(modal->Object(), "CashierBanner");
    // A development build's GM launcher and its network monitor, open as the GM panel's network action opens it.
    const bool development = Features::Social::Gm::BuildAllowsDevelopmentActions();
    if (development) {
        root.Show<Features::Social::Pressure::UI::NetworkPressureView>();
    }

    const struct {
        int Width;
        int Height;
    } sizes[] = {{1280, 720}, {1280, 800}, {1024, 768}};
    for (const auto& size : sizes) {
        _engine.Screen().SetResolution(size.Width, size.Height);
        Frames(5);
        std::vector<ScreenRect> rects;
        using Features::Store::Client::UI::StoreHudView;
        Collect(rects, "status panel", InView<StoreHudView>(root, "Status/Backing"));
        Collect(rects, "guidance line", InView<StoreHudView>(root, "GuidanceLine"));
        Collect(rects, "经营", InView<StoreHudView>(root, "Buttons/ManagementButton"));
        Collect(rects, "优惠券", InView<StoreHudView>(root, "Buttons/CouponButton"));
        Collect(rects, "设置", InView<Settings::SettingsLauncherView>(root, "Open"));
        Collect(rects, "room players", InView<Features::RoomPlayers::Client::UI::RoomPlayersLauncherView>(root, "Open"));
        Collect(rects, "chat", InView<Features::Chat::Client::UI::ChatPanelView>(root, "Compact/Open"));
        Collect(rects, "boss line", InView<Features::Tutorial::Client::BossPhoneHudView>(root, "Subtitle"));
        Collect(rects, "held product", InView<Features::Inventory::Client::UI::HeldProductHudView>(root, "ProductText"));
        Collect(rects, "prompt line", composition->Store()->UiCanvas->FindChild("InteractionPrompt"));
        Collect(rects, "GM", InView<Features::Social::Gm::UI::GmLauncherView>(root, "Open"));
        Collect(rects, "network monitor", InView<Features::Social::Pressure::UI::NetworkPressureView>(root, "Card"));
        Ui::UiTipQueueView* tips = nullptr;
        ASSERT_TRUE(root.TryGet(tips));
        for (const auto* row : tips->VisibleRows()) {
            Collect(rects, "tip", &row->Object());
        }
        Collect(rects, "cashier status line", cashier.Object().FindChild("Frame")->FindChild("StatusLine"));
        Collect(rects, "cashier exit", cashier.Object().FindChild("Frame")->FindChild("Exit"));
        Collect(rects, "cashier back", cashier.Object().FindChild("Frame")->FindChild("Back"));
        // The payment cards as a payment shows them, each on its side of the customer.
        Collect(rects, "cashier mode bar", cashier.Object().FindChild("Frame")->FindChild("ModeBar"));
        Collect(rects, "cash card", cashier.Object().FindChild("Frame")->FindChild("CashPanel"));
        Collect(rects, "card terminal", cashier.Object().FindChild("Frame")->FindChild("CardPanel"));
        const std::string at = std::to_string(size.Width) + "x" + std::to_string(size.Height);
        std::vector<std::string> expected{"status panel", "guidance line", "经营", "优惠券", "设置", "room players",
                                          "boss line", "prompt line", "tip", "cashier status line", "cashier exit",
                                          "cashier back", "cashier mode bar", "cash card", "card terminal"};
        if (development) {
            expected.insert(expected.end(), {"GM", "network monitor"});
        }
        for (const auto& name : expected) {
            EXPECT_TRUE(std::any_of(rects.begin(), rects.end(), [&](const auto& r) { return r.Name == name; }))
                << name << " is not on the screen at " << at;
        }
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const auto& a = rects[i];
            EXPECT_TRUE(a.Left >= 0.0F && a.Bottom >= 0.0F && a.Right <= static_cast<float>(size.Width) &&
                        a.Top <= static_cast<float>(size.Height))
                << a.Name << " leaves the window at " << at;
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                const auto& b = rects[j];
                // The tips and the prompt are lines of text that draw above every panel; the payment cards and the
                // network monitor keep clear of the HUD's panels and buttons.
                const auto card = [](const ScreenRect& r) {
                    return r.Name == "cash card" || r.Name == "card terminal" || r.Name == "network monitor";
                };
                const auto line = [](const ScreenRect& r) { return r.Name == "tip" || r.Name == "prompt line"; };
                if ((card(a) && line(b)) || (line(a) && card(b))) {
                    continue;
                }
                // The cashier's full-screen view draws on the Modal layer, above the HUD's monitor.
                const auto cashierPart = [](const ScreenRect& r) {
                    return r.Name.starts_with("cash") || r.Name == "card terminal";
                };
                const auto monitor = [](const ScreenRect& r) { return r.Name == "network monitor"; };
                if ((monitor(a) && cashierPart(b)) || (cashierPart(a) && monitor(b))) {
                    continue;
                }
                const bool overlap = a.Left < b.Right && b.Left < a.Right && a.Bottom < b.Top && b.Bottom < a.Top;
                EXPECT_FALSE(overlap) << a.Name << " (" << a.Left << ", " << a.Bottom << ")-(" << a.Right << ", "
                                      << a.Top << ") and " << b.Name << " (" << b.Left << ", " << b.Bottom << ")-("
                                      << b.Right << ", " << b.Top << ") meet at " << at;
            }
        }
    }
    cashier.Object().Destroy();
    auto unload = composition->UnloadGameplaySceneAsync();
    ASSERT_TRUE(Until([&] { return unload.IsCompleted(); }));
}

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
    // The window's store ticks with the player root, which the runtime's player module ticks: a frame of both.
    room->StepFrame(_engine);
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
    // The store scene's scope gave the counters the scene's player root and UI root and bound the player's
    // interaction to the root.
    auto* device = composition->Device();
    auto& counters = device->Store()->CheckoutStations();
    EXPECT_EQ(counters.HudPlayer(), &composition->Players()->Root());
    EXPECT_EQ(counters.HudUiRoot(), composition->Store()->UiRoot);
    ASSERT_TRUE(Until([&] { return device->Interaction()->IsRuntimeBound(); }));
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
    EXPECT_EQ(counters.HudPlayer(), nullptr) << "the scope gave the counters' player back before the device went";
    EXPECT_EQ(counters.HudUiRoot(), nullptr);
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
    // As the scene's scope binds it: the UI root initialised with the store's views.
    scene->UiCanvas->GetComponent<Ui::InGameUiSceneBinding>()->Bind(nullptr);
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
    // A new store has its shelves stocked and its counter: its guidance goes to the pricing gun on its hook first.
    ASSERT_TRUE(Until([&] { return ui->Hud().Guidance() == "到杂物间拿起定价枪"; })) << ui->Hud().Guidance();
    auto* interaction = host.Interaction();
    ASSERT_NE(interaction, nullptr);
    ASSERT_TRUE(Until([&] { return ui->Tutorial().WorldTarget() != nullptr; }));
    EXPECT_TRUE(ui->Tutorial().WorldTarget() == interaction->FindHook("tool.pricing_gun") ||
                ui->Tutorial().WorldTarget() == interaction->FindTarget("tool.pricing_gun.1"));
    EXPECT_EQ(ui->Tutorial().UiTarget(), nullptr);
    // The reticle marks the aim while the player plays.
    auto* reticle = scene->UiCanvas->FindChild("Reticle");
    ASSERT_NE(reticle, nullptr);
    EXPECT_TRUE(Until([&] { return reticle->ActiveInHierarchy(); }));
    ASSERT_TRUE(ui->Tablet().Open());
    Until([] { return false; }, 0.1);
    EXPECT_TRUE(players->Root().IsInteractionInputBlocked()) << "the player stands still while the tablet is up";
    EXPECT_FALSE(reticle->ActiveInHierarchy()) << "no reticle over the tablet";
    ASSERT_NE(scene->UiCanvas->FindChild("InteractionPrompt"), nullptr);
    // X from play opens the tablet on the expansion page.
    ui->Tablet().Close();
    ASSERT_TRUE(Until([&] { return !ui->Tablet().IsOpen() && reticle->ActiveInHierarchy(); }));
    _engine.Input().QueueKey(Engine::Key::X, true);
    Until([] { return false; }, 0.1);
    _engine.Input().QueueKey(Engine::Key::X, false);
    ASSERT_TRUE(Until([&] { return ui->Tablet().IsOpen(); })) << "X opens the tablet";
    auto* expansion = ui->Construction().ExpansionPage();
    ASSERT_NE(expansion, nullptr);
    EXPECT_TRUE(expansion->Object().ActiveInHierarchy()) << "on the expansion page";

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
    // As the scene's scope binds it: the UI root initialised with the store's views.
    scene->UiCanvas->GetComponent<Ui::InGameUiSceneBinding>()->Bind(nullptr);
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
    // The ringing phone shows its world button.
    auto* phoneButton = ui->PhoneButton().Overlay();
    ASSERT_NE(phoneButton, nullptr);
    ASSERT_TRUE(Until([&] { return phoneButton->IsVisible(); }));
    EXPECT_EQ(phoneButton->Button()->TargetId(), "store.boss-phone.button");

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

    // The player walks to the phone (at 2.5 m/s, as the host admits poses) and answers with the button: the line
    // stops ringing and the call panel speaks the boss's first line.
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
    // Held to its end, the phone's world button answers the call.
    phoneButton->SetExternalHold(true);
    Features::Tutorial::Client::BossPhonePanelView* panel = nullptr;
    ASSERT_TRUE(Until([&] {
        return root.TryGet(panel) && panel->IsOpen() && !panel->Body->Text().empty();
    })) << "tips: " << (tips->VisibleTexts().empty() ? "" : tips->VisibleTexts().back());
    EXPECT_EQ(hudLine(), "(hidden)") << "a call on the line rings no more";
    EXPECT_TRUE(Until([&] { return !phoneButton->IsVisible(); }, 2.0)) << "nor shows its button";
    EXPECT_FALSE(panel->Primary->Object().ActiveSelf()) << "the boss speaks: no offer yet";

    ui.reset();
    host.Store()->UnbindScene();
    host.Construction().UnbindClearance();
    customers.reset();
    host.ReleasePlayers();
    players.reset();
}

// The advert player of the device, standing in for the advert process: an advert covers the screen while `Showing`.
class ShowingVideo final : public Features::RewardedAds::Integration::IRewardedVideo {
public:
    bool Showing = false;
    bool Busy() const override { return Showing; }
    bool IsPresenting() const override { return Showing; }
    std::string UnavailableReason() const override { return {}; }
    bool Show(const Features::RewardedAds::Shared::RewardedAdTicket&, Finished, ObserveAttempt, Diagnostic) override {
        return false;
    }
    void Tick() override {}
};

class GameRoomLobbyTest : public RoomTesting::RoomGuestTest {};

TEST_F(GameRoomLobbyTest, TheLobbyAsksTheStoreForItsAdvertAndAFailedRemovalIsAnErrorTip) {
    ASSERT_NO_FATAL_FAILURE(RoomTesting::ComposeRoomGuest(_engine, *room, guest));
    auto* composition = guest.Composition.get();
    auto load = composition->LoadGameplaySceneAsync(GameRoomComposition::GameplaySceneId, *guest.Handle);
    ASSERT_TRUE(Until([&] { return load.IsCompleted(); }));
    ASSERT_TRUE(load.IsCompletedSuccessfully());
    auto video = std::make_shared<ShowingVideo>();
    composition->Device()->Store()->RewardedAds().ConfigureRewardedVideo(video);

    App::Lobby::ZadEziLobbyRuntimeModule lobby;
    composition->BindLobby(lobby);
    ASSERT_TRUE(lobby.IsPresentingRewardedAd) << "the lobby can ask";
    for (const bool showing : {false, true, false}) {
        video->Showing = showing;
        EXPECT_EQ(lobby.IsPresentingRewardedAd(), showing);
    }

    const std::string failure = "已禁止该玩家进入，ZadEzi 成员清理失败";
    lobby.RoomModerationFailed().Raise(failure);
    auto& root = *composition->Store()->UiRoot;
    EXPECT_TRUE(Until([&] {
        Ui::UiTipQueueView* tips = nullptr;
        if (!root.TryGet(tips)) return false;
        const auto shown = tips->VisibleTexts();
        return std::find(shown.begin(), shown.end(), failure) != shown.end();
    })) << "the failure is on screen";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
