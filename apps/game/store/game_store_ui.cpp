#include "store/game_store_ui.hpp"

#include <optional>
#include <utility>

#include "core/foundation/errors.hpp"
#include "hud/game_hud_sources.hpp"
#include "store/game_panel_escape.hpp"
#include "hud/game_summary_layout.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/ui_build.hpp"
#include "presentation/ui/in_game_ui_scene_binding.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"
#include "features/progression/ui/license_progression_source.hpp"
#include "features/rewarded_ads/integration/ad_sandbox_client.hpp"
#include "features/rewarded_ads/integration/rewarded_video.hpp"
#include "features/staff/scene/employee_art.hpp"
#include "features/interaction/world_button/interaction_prompt.hpp"
#include "features/store_day/hud/door/store_day_runtime_surface.hpp"
#include "session/store_day/wiring/begging/begging_wiring.hpp"
#include "session/store_day/wiring/claw/claw_wiring.hpp"
#include "session/store_day/wiring/licence/licence_wiring.hpp"
#include "session/store_day/wiring/tutorial/tutorial_wiring.hpp"
#include "session/store_scene/store_scene_art.hpp"

namespace Quorvane::Pellowick::Apps::Game {

std::unique_ptr<Session::StoreScene::StoreScene> BuildWindowStoreScene(
    Engine::Scene scene, const Session::StoreRoom::StoreRoomContent& content,
    std::shared_ptr<Construction::Client::ConstructionReplica> construction) {
    Session::StoreScene::StoreSceneContent built;
    built.Expansions = &content.Buildables->ExpansionRules();
    built.World = &content.World;
    built.Products = content.Products;
    built.Shelves = content.Shelves;
    built.Construction = std::move(construction);
    built.Buildables = content.Buildables;
    built.DisplayUnits = true;
    built.BusinessGrowth = &content.Balance.BusinessGrowth;
    auto store = Session::StoreScene::StoreScene::Build(scene, built);
    // The scene's UI binding initialises its root with the store's views as the scene's scope binds it.
    auto* canvas = store->UiCanvas;
    if (auto* binding = canvas != nullptr ? canvas->GetComponent<Ui::InGameUiSceneBinding>() : nullptr) {
        binding->SetCatalogs(GameHud::Catalogs());
    }
    // The employees drawn as our figures (a headless device draws none).
    store->Staff.Employees->Catalog = Features::Employees::Client::Scene::EmployeeArt::CreateCatalog(
        Session::StoreScene::StoreSceneArt::Create().ShelfFrame->GetShader());
    return store;
}

GameStoreCustomers::GameStoreCustomers(Session::StoreScene::StoreScene& scene,
                                       Session::StoreRoom::StoreRoomPlayers& players)
    : _scene(scene), _players(players), _figures(scene.Customers) {
    if (scene.Customers == nullptr) {
        throw Foundation::InvalidOperationError("The store's window needs the scene's customer figures.");
    }
    _walking = std::make_unique<Features::Customers::Walking::CustomerNavigationAgents>(scene.Navigation().World());
    _player = std::make_unique<Features::Customers::Client::PlayerFeatureRootScenePlayer>(&players.Root());
    auto* figures = scene.Customers;
    figures->Navigation = _walking.get();
    auto* store = &scene;
    figures->ShelfResolver = [store](std::string_view shelfId,
                                     std::string_view laneId) -> Features::Inventory::Client::ShelfLaneEntity* {
        for (auto* fixture : store->ShelfFixtures) {
            if (fixture->ShelfEntityId() != shelfId) {
                continue;
            }
            const auto lanes =
                fixture->Object().GetComponentsInChildren<Features::Inventory::Client::ShelfLaneEntity>(true);
            for (auto* lane : lanes) {
                if (lane->LaneId() == laneId) {
                    return lane;
                }
            }
        }
        return nullptr;
    };
}

GameStoreCustomers::~GameStoreCustomers() {
    // The figures' agents are the walking's: the figures let go of them before it goes.
    if (auto* figures = _figures.Get()) {
        figures->Unbind();
        figures->Navigation = nullptr;
        figures->ShelfResolver = {};
    }
}

Session::StoreRoom::StoreRoomMotion GameStoreCustomers::Motion() const {
    Session::StoreRoom::StoreRoomMotion motion;
    motion.Navigation = _scene.ShoppingNavigation();
    motion.Customers = _figures.Get();
    motion.Player = _player.get();
    motion.Scene = &_scene;
    // Ordered boxes stack on the scene's delivery area (not in the fallback row outside the walls).
    motion.Delivery = _scene.Delivery;
    // The local player acts on the scene through the interaction runtime (aim, prompt, E / R / Q).
    motion.Players = &_players;
    return motion;
}

void GameStoreUi::PrepareConstruction(Session::StoreRoom::StoreRoomDevice& device,
                                      Session::StoreScene::StoreScene& scene,
                                      Session::StoreRoom::StoreRoomPlayers& players) {
    auto* store = device.Store();
    device.Construction().SetLocalManagement([store] { return store->CanLocalSellBuildings(); });
    auto* local = &players;
    device.Construction().BindClearance(scene.Navigation().World(),
                                        {{[local]() -> std::optional<Engine::Vec3> {
                                              const auto* avatar = local->LocalPlayer();
                                              return avatar ? std::optional(avatar->GetTransform().Position())
                                                            : std::nullopt;
                                          },
                                          [local](Engine::Vec3 position) {
                                              if (auto* avatar = local->LocalPlayer()) {
                                                  avatar->RestoreLocomotion(position);
                                              }
                                          }}});
}

GameStoreUi::GameStoreUi(Engine::EngineInstance& engine, Sources sources)
    : _engine(engine), _sources(std::move(sources)) {
    if (_sources.Device == nullptr || _sources.Scene == nullptr || _sources.Players == nullptr ||
        _sources.Content == nullptr || _sources.Device->Store() == nullptr ||
        _sources.Device->Interaction() == nullptr || _sources.Scene->UiRoot == nullptr ||
        _sources.Scene->UiCanvas == nullptr || !_sources.EngineScene.IsValid()) {
        throw Foundation::InvalidOperationError("The store's window needs a device bound to its scene and players.");
    }
    auto& device = *_sources.Device;
    auto& scene = *_sources.Scene;
    auto& players = *_sources.Players;
    auto& root = *scene.UiRoot;
    auto* session = device.Store();
    const auto mayManage = [session] { return session->CanLocalSellBuildings(); };
    // The HUD's frame drives the running features' presentation and shows the shared tutorial's hint. The
    // store's level and experience from the licence replica.
    {
        GameHud::Sources hud;
        hud.Client = session->Client();
        hud.Economy = device.Economy()->Replica();
        hud.Customers = session->CustomerReplica();
        hud.Products = _sources.Content->Products;
        hud.BusinessDaySeconds = _sources.Content->Customers->BusinessDayDurationSeconds();
        hud.Inventory = device.Inventory()->Replica();
        hud.LocalPlayerId = _sources.LocalPlayerId;
        hud.MayManage = mayManage;
        hud.Hand = [&players] { return players.CarrySlot(); };
        _hud = std::make_unique<GameHud>(root, std::move(hud));
        GameHud::Slots slots;
        slots.Lighting = _sources.Lighting;
        slots.EventIcons = GameIcons::EventIcons(_sources.DataDirectory);
        if (auto* customers = _sources.Scene != nullptr ? _sources.Scene->Customers : nullptr) {
            slots.SeasonalHour = [customers](float hour) { customers->SetSeasonalHour(hour); };
        }
        slots.TickFeatures = [session](double seconds) { session->TickPresentation(seconds); };
        slots.Guidance = [session] { return session->Tutorial().Hint(); };
        // The coupon balance, flyers in hand, the timed effects with the day's event, tomorrow's forecast.
        FillStoreHudSlots(slots, *session);
        if (auto* licences = session->Licences()) {
            slots.Growth = std::make_shared<Features::Licenses::Client::LicenseProgressionSource>(licences->Replica());
        }
        _hud->SetSlots(std::move(slots));
    }
    // The management tablet behind the HUD's 经营 button, its pages on the device's runtimes.
    _tablet = std::make_unique<GameTablet>(engine, root, GameTablet::Sources{&device, mayManage});
    _tablet->Attach(_hud->View());
    // The pricing panel the lanes open with the gun (the device's scene binding made it and the labels).
    _pricing = std::make_unique<GamePricing>(device.Pricing(), root, players.Root());
    // The counters are given the local player and the HUD's UI root by the store scene's scope.
    // The door panel is the store room's interaction's (bound with the local player's management right).
    // Construction mode over the room's construction runtime (B, or Enter() from the tablet) and the tablet's
    // expansion page, kept out while the day summary or a view that blocks gameplay is up.
    _construction = std::make_unique<GameConstruction>(
        engine, scene, device, &players,
        [this] { return (_hud && _hud->SummaryOpen()) || _sources.Scene->UiRoot->IsGameplayInputBlocked(); });
    // The tablet's construction app enters construction mode (the tablet closes first).
    _tablet->SetConstructionEntry([this] { _construction->Enter(); });
    // The tutorial's highlight on what its guidance line is about.
    _tutorial = std::make_unique<GameTutorial>(
        engine, GameTutorial::Sources{
                    session, &scene, [this] { return _sources.Device->Interaction(); }, _sources.LocalPlayerId,
                    [this]() -> std::optional<Engine::Vec3> {
                        const auto* avatar = _sources.Players->LocalPlayer();
                        return avatar ? std::optional(avatar->GetTransform().Position()) : std::nullopt;
                    },
                    [this]() -> Engine::RectTransform* {
                        const bool busy =
                            (_tablet && _tablet->IsOpen()) || (_construction && _construction->IsActive());
                        return busy || !_hud ? nullptr : _hud->View().ManagementGuidanceTarget();
                    },
                    [this]() -> const Engine::Camera* { return _sources.Players->LocalCamera(); },
                    [this] { return _sources.Scene->UiRoot->IsGameplayInputBlocked(); },
                    [this]() -> Pellowick::Tablet::ManagementPanelView* {
                        return _tablet && _tablet->IsOpen() ? _tablet->Panel() : nullptr;
                    }});
    // The mouse is the world's while playing, the UI's while a view blocks gameplay, construction mode is on, the
    // player sits at a begging stall (its HUD's buttons and orbit area take the mouse) or plays a claw machine (its
    // controls' buttons, result card and look area take it) (or the player freed it).
    _pointer = std::make_unique<GamePointer>(
        engine, *scene.UiCanvas,
        [this] {
            auto* store = _sources.Device->Store();
            return (_hud && _hud->SummaryOpen()) || _sources.Scene->UiRoot->IsGameplayInputBlocked() ||
                   (_construction && _construction->IsActive()) ||
                   (store != nullptr && (store->Begging().IsSeated() || store->Claw().IsPlayingClaw()));
        },
        _sources.CaptureMouse);
    if (_sources.CaptureMouse) {
        root.Notify("按 Esc 释放鼠标，即可点按按钮");
    }
    _controls = std::make_unique<GameControls>(engine, *device.Interaction(),
                                               [this] { return _pointer && _pointer->WorldClicks(); });
    // The prompts under the aim, below the middle of the screen, drawn before the UI root's layers: every view, the
    // panels first, covers them.
    _prompt = &Engine::UiBuild::Label(*scene.UiCanvas, "InteractionPrompt", "", {900.0F, 40.0F}, {0.0F, -90.0F});
    _prompt->Object().GetTransform().SetAsFirstSibling();
    // Two lines: the aimed target's name over the keys and actions.
    auto& target = Engine::UiBuild::Label(_prompt->Object(), "Target", "", {900.0F, 32.0F}, {0.0F, 36.0F});
    target.SetFontSize(22.0F);
    auto& promptView = _prompt->Object().AddComponent<Features::Interaction::InteractionPromptView>();
    promptView.SetTexts(&target, _prompt.Get());
    _promptPresenter = std::make_unique<Features::Interaction::InteractionPromptPresenter>(&promptView);
    // The reticle: a small cross at the middle of the screen, where the aim is, while the player plays with the
    // mouse captured; drawn first with the prompts, so every view covers it.
    auto& reticle = Engine::UiBuild::Rect(*scene.UiCanvas, "Reticle", {ReticleSize, ReticleSize});
    for (const auto& [name, size] : {std::pair{"Across", Engine::Vec2(ReticleSize, ReticleThickness)},
                                     std::pair{"Down", Engine::Vec2(ReticleThickness, ReticleSize)}}) {
        // A dark edge under a light bar, so the cross shows on bright walls and dark floors alike.
        auto& edge = Engine::UiBuild::Image(reticle.Object(), std::string(name) + "Edge", size + Engine::Vec2(2.0F));
        edge.SetColor({0.0F, 0.0F, 0.0F, 0.6F});
        edge.SetRaycastTarget(false);
        auto& bar = Engine::UiBuild::Image(reticle.Object(), name, size);
        bar.SetColor({1.0F, 1.0F, 1.0F, 0.9F});
        bar.SetRaycastTarget(false);
    }
    reticle.Object().GetTransform().SetAsFirstSibling();
    reticle.Object().SetActive(false);
    _reticle = &reticle;
    _phoneButton = std::make_unique<GamePhoneButton>(scene, *session, players);
    // The rewarded video's frames, its countdown and progress cover the window until the advert ends (the
    // coupon comes after).
    const auto& services = device.Services();
    if (services.Video() != nullptr && services.AdProcess() != nullptr) {
        auto& overlay = root.Show<Features::RewardedAds::UI::AdVideoOverlayView>();
        _advertView = &overlay;
        _advert = std::make_unique<Features::RewardedAds::UI::AdVideoOverlay>(overlay, *services.Video(),
                                                                               *services.AdProcess());
        _advert->Update();
    }
    _tick = players.Root().PresentationTicked().Subscribe([this](float delta) { Tick(delta); });
}

GameStoreUi::~GameStoreUi() {
    _tick = {};
    // Construction mode leaves first: it holds the players' camera and input and the scene's UI root.
    _construction.reset();
    _controls.reset();
    _phoneButton.reset();
    _advert.reset();
    if (auto* overlay = _advertView.Get(); overlay != nullptr && overlay->IsOpen()) {
        overlay->Present(std::nullopt);
    }
    _advertView = {};
    _promptPresenter.reset();
    if (auto* reticle = _reticle.Get()) {
        reticle->Object().Destroy();
    }
    _reticle = {};
    if (auto* prompt = _prompt.Get()) {
        prompt->Object().Destroy();
    }
    _prompt = {};
    _pointer.reset();
    _pricing.reset();
    _tutorial.reset();
    _tablet.reset();
    _hud.reset();
    // The player the day summary or the tablet held still walks again.
    if (_uiBlocked) {
        _sources.Players->Root().SetUiInputBlocked(false);
    }
}

void GameStoreUi::Tick(float delta) {
    // Escape closes the coupon panel as its 关闭 does (the pointer goes back to play with it).
    CloseOnEscape(_engine.Input(), *_sources.Scene->UiRoot);
    _controls->Tick();
    OpenExpansionPageOnKey();
    ShowPrompt();
    if (auto* reticle = _reticle.Get(); reticle != nullptr && reticle->Object().ActiveSelf() != _pointer->Captured()) {
        reticle->Object().SetActive(_pointer->Captured());
    }
    _phoneButton->Tick(static_cast<float>(_engine.Time().UnscaledDeltaTime()));
    if (_advert && _advertView.IsAlive()) {
        _advert->Update();
    }
    _hud->Tick(delta);
    ArrangeHud(*_sources.Scene->UiRoot);
    _tutorial->Tick();
    // The player stands still while the day summary, the tablet or an advert is up.
    const auto* advert = _advertView.Get();
    if (const bool busy = _hud->SummaryOpen() || _tablet->IsOpen() || (advert != nullptr && advert->IsOpen());
        busy != _uiBlocked) {
        _uiBlocked = busy;
        _sources.Players->Root().SetUiInputBlocked(busy);
    }
}

void GameStoreUi::OpenExpansionPageOnKey() {
    bool pressed = false;
    for (const Engine::KeyInputEvent& key : _engine.Input().FrameKeyEvents()) {
        pressed = pressed || (key.Down && key.Key == Engine::Key::X);
    }
    // Only from play: not over a view, the day summary, the tablet, construction mode, a stall or a claw machine.
    auto* store = _sources.Device->Store();
    if (!pressed || _hud->SummaryOpen() || _tablet->IsOpen() || _construction->IsActive() ||
        _sources.Scene->UiRoot->IsGameplayInputBlocked() ||
        (store != nullptr && (store->Begging().IsSeated() || store->Claw().IsPlayingClaw()))) {
        return;
    }
    _tablet->OpenExpansionPage();
}

void GameStoreUi::ShowPrompt() {
    auto* label = _prompt.Get();
    auto* interaction = _sources.Device->Interaction();
    if (label == nullptr || interaction == nullptr) {
        return;
    }
    std::string text;
    for (const auto* line :
         {&interaction->Prompt().Primary, &interaction->Prompt().Secondary, &interaction->Prompt().Drop}) {
        if (!line->empty()) {
            text += text.empty() ? *line : "    " + *line;
        }
    }
    // The name of what is aimed at, with something to do with it.
    auto* aimed = text.empty() ? nullptr : interaction->Aimed();
    const std::string target = aimed != nullptr ? aimed->DisplayName() : std::string();
    _promptPresenter->Present(target, text);
}

}  // namespace Quorvane::Pellowick::Apps::Game
