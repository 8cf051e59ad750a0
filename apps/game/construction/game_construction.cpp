/*
 * Runs construction mode in the store's window, joining the device's construction session to the
 * scene, the player and the UI. The constructor checks its parts, builds the mode scene, binds it
 * to the session, sets the purchase and sale hooks, and then subscribes to mode, replica and frame
 * events. From there Tick drives each frame: it reads input, ticks the controller and refreshes
 * whatever the catalog and the tablet page show. Mode changes come back through a subscription
 * that lifts the ceilings and shows or closes the HUD. The destructor drops the subscriptions
 * before the objects their callbacks use, so the order there matters.
 */
#include "construction/game_construction.hpp"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/transform.hpp"
#include "engine/render/renderer.hpp"
#include "features/construction/scene/construction_occluder.hpp"
#include "features/construction/session/construction_facility_queries.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"
#include "features/construction/session/construction_owned_content.hpp"
#include "features/construction/ui/construction_placement_view.hpp"
#include "features/construction/ui/construction_views.hpp"
#include "features/construction/world/store_room_art.hpp"
#include "features/economy/shared/economy_types.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/client/remote_player_presenter.hpp"
#include "features/progression/shared/license_rules.hpp"
#include "presentation/tablet/management_panel_view.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/wiring/drone/drone_wiring.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

namespace Mode = Construction::Mode;
using Construction::Ui::StoreExpansionPageView;
using Construction::Ui::ConstructionHudView;

constexpr Engine::Vec4 ClearColor{0.62F, 0.72F, 0.82F, 1.0F};

// The packaged buildables' scene templates (box art per footprint) in the engine's assets, once per engine.
Construction::Scene::TemplateResolver BuildableTemplates(Engine::EngineInstance& engine,
                                                         Construction::Shared::BuildableCatalog& catalog) {
    // The constructor comes through here twice, for the mode scene and for the world presenter, so
    // registering must bear repeating on one engine. The remote ghosts call AssetTemplates
    // directly and come after both calls.
    Construction::World::StoreRoomArt::Create().RegisterBuildableTemplates(engine, catalog);
    return Construction::Scene::AssetTemplates(engine);
}

// The ports keep the engine by reference and the players by pointer, so both must outlive the mode
// scene that receives them. Without players only OverUi is filled and the other ports stay empty.
Construction::Scene::ConstructionPlayerPorts PlayerPorts(Engine::EngineInstance& engine,
                                                         Session::StoreRoom::StoreRoomPlayers* players) {
    Construction::Scene::ConstructionPlayerPorts ports;
    ports.OverUi = [&engine](Mode::ScreenPoint point) { return !engine.Ui().Raycast({point.X, point.Y}).empty(); };
    if (players == nullptr) {
        return ports;
    }
    ports.IsSeated = [players] { return players->Root().IsSeated(); };
    ports.BlockGameplayInput = [players](bool blocked) { players->Root().SetGameplayInputBlocked(blocked); };
    ports.SetCameraOverride = [players](Engine::Camera* camera) {
        players->Root().SetPresentationCameraOverride(camera);
    };
    // The avatar is looked up at each call instead of being captured, since there may be none at
    // the moment; the answer is then no position, which is not the same as the origin.
    ports.Position = [players]() -> std::optional<Mode::WorldPoint> {
        const auto* avatar = players->LocalPlayer();
        if (avatar == nullptr) {
            return std::nullopt;
        }
        const Engine::Vec3 at = avatar->GetTransform().Position();
        return Mode::WorldPoint{at.x, at.y, at.z};
    };
    return ports;
}

// Where the other players' bodies stand now (the local player's own body left out), read at each test so a
// preview turns red while someone walks onto it.
Mode::ConstructionLivePreviewState::RemotePositions RemotePositions(Session::StoreRoom::StoreRoomPlayers* players) {
    // Without players the result is an empty function, not a function that returns an empty list.
    if (players == nullptr) {
        return {};
    }
    return [players] {
        std::vector<Mode::RemotePlayerPosition> positions;
        auto& root = players->Root();
        const auto* local = players->LocalPlayer();
        using Body = Features::Player::Client::RemotePlayerPresenter;
        for (const auto* body : root.Object().GetComponentsInChildren<Body>(true)) {
            // A body is skipped when it has no player id yet, when it carries the local id, or
            // when it hangs under the local avatar. The last test catches a local body whose id
            // does not match the local one.
            if (body->PlayerId().empty() || body->PlayerId() == root.LocalPlayerId() ||
                (local != nullptr && body->GetTransform().IsChildOf(local->GetTransform()))) {
                continue;
            }
            const Engine::Vec3 at = body->GetTransform().Position();
            // Only the ground position goes on; the height is dropped, so a player counts the same
            // at whatever height they stand.
            positions.push_back({body->PlayerId(), at.x, at.z});
        }
        return positions;
    };
}

// The buildings the world presenter draws: those no other part of the store scene presents (the shelves, counters,
// racks and drone pads have scene parts of their own).
bool DrawnByTheWorldPresenter(const Construction::Shared::BuildableDefinition& definition) {
    // One matching binding is enough to leave a building out: a definition with a Checkout binding
    // and some other one gives false. A definition with no bindings that is neither a rack nor the
    // drone pad gives true.
    const auto& id = definition.DefinitionId();
    if (Construction::Shared::StockroomConstruction::IsRack(id) ||
        id == Construction::Shared::StockroomConstruction::DroneDefinition) {
        return false;
    }
    for (const auto& binding : definition.FeatureBindings()) {
        if (binding.FeatureType == Construction::Shared::BuildableFeatureType::Checkout ||
            binding.FeatureType == Construction::Shared::BuildableFeatureType::InventoryShelf) {
            return false;
        }
    }
    return true;
}

// The match is on the exact object name, so renaming that object in the scene takes its roof out
// of the occluders.
bool HidesTheStoreFromAbove(const Engine::SceneObject& object) { return object.Name() == "OpaqueWingRoof"; }

// Walks the tree depth first and stops at a matching roof, because its occluder already takes the
// renderers of everything beneath it. The component test lets the walk run again over the same
// scene: the destructor leaves occluders in place, and a second one is not added.
void AddOccluders(Engine::SceneObject& object) {
    if (HidesTheStoreFromAbove(object)) {
        if (object.GetComponent<Construction::Scene::ConstructionOccluder>() == nullptr) {
            object.AddComponent<Construction::Scene::ConstructionOccluder>().SetRenderers(
                object.GetComponentsInChildren<Engine::Renderer>(true));
        }
        return;
    }
    auto& transform = object.GetTransform();
    for (std::size_t index = 0; index < transform.ChildCount(); ++index) {
        AddOccluders(transform.GetChild(index).Object());
    }
}

}  // namespace

GameConstruction::GameConstruction(Engine::EngineInstance& engine, Session::StoreScene::StoreScene& scene,
                                   Session::StoreRoom::StoreRoomDevice& device,
                                   Session::StoreRoom::StoreRoomPlayers* players, std::function<bool()> uiBusy)
    : _engine(engine), _scene(scene), _device(device), _players(players), _uiBusy(std::move(uiBusy)) {
    auto& construction = _device.Construction();
    auto* client = construction.Client();
    auto* ui = _scene.UiRoot;
    // Checked before anything is created or bound, so a throw here leaves nothing to undo. Later
    // code, such as the purchase hook and the Ready source, uses the client without testing it
    // again.
    if (client == nullptr || ui == nullptr || construction.Expansions() == nullptr) {
        throw std::logic_error("Compose the store device and build its scene before construction mode.");
    }
    // The device's own catalog: its stockroom shows the yard once this store has opened it.
    auto& catalog = construction.Catalog();
    // The walk covers the scene as it stands now, before the runtime root exists; objects created
    // later get no occluder from here.
    for (Engine::SceneObject* sceneRoot : engine.Scenes().ActiveScene().RootObjects()) {
        AddOccluders(*sceneRoot);
    }
    auto& root = engine.Scenes().ActiveScene().CreateObject("[Construction Runtime]");
    _root = &root;
    auto& cameraObject = root.CreateChild("ConstructionCamera");
    auto& camera = cameraObject.AddComponent<Engine::Camera>();
    camera.SetClearColor(ClearColor);
    const auto previewFrame = Construction::World::StoreRoomArt::Create().PreviewFrame;
    Construction::Scene::ConstructionSceneSettings settings;
    settings.PreviewFrameMaterial = previewFrame;
    // The mode scene takes plain pointers to the camera, the replica and the catalog. The camera
    // lives under the runtime root, which is why the destructor resets the mode scene before it
    // destroys that root.
    _modeScene = std::make_unique<Construction::Scene::ConstructionModeScene>(
        engine, ui, &root.GetTransform(), &camera, construction.Replica().get(), &catalog,
        BuildableTemplates(engine, catalog), PlayerPorts(engine, players), std::move(settings));
    // The catalog, the placement controls and the HUD open on the scene's UI root (registered at once when the HUD
    // initialised it already, else by its Initialize).
    ui->AddCatalog(std::make_shared<Pellowick::Ui::UiViewCatalog>(
        "Construction",
        std::vector<Pellowick::Ui::UiViewCatalog::Entry>{{Construction::Ui::ConstructionCatalogTemplate()},
                                                         {Construction::Ui::ConstructionPlacementTemplate()},
                                                         {Construction::Ui::ConstructionHudTemplate()}}));
    // Binding comes before the hooks and the subscriptions below, which all go through the
    // runtime's controller. Tick and IsActive likewise ask IsBound before they touch it.
    _device.BindConstructionMode(*_modeScene, {}, RemotePositions(players));
    SetModeHooks();
    // The other placed buildings, posed and carved into the navigation, with their service overlays.
    _world = std::make_unique<Construction::World::ConstructionWorldPresenter>();
    Construction::World::ConstructionWorldPresenter::Bindings world;
    // Buildings hang under the room's own buildings node when it has one, else under the runtime
    // root, and in that case they go when the root is destroyed.
    world.Parent = _scene.Room.Buildings != nullptr ? &_scene.Room.Buildings->GetTransform() : &root.GetTransform();
    world.Templates = BuildableTemplates(engine, catalog);
    world.PreviewFrameMaterial = previewFrame;
    world.Presents = DrawnByTheWorldPresenter;
    _world->Bind(engine.Scenes().ActiveScene(), construction.Replica(), &catalog, std::move(world));
    // A null map means there is no preview to show and clears the presenter's states. Otherwise
    // the map is copied into the optional, so the sender's pointer is not kept past the callback.
    _previewServices = construction.Runtime().Controller().PreviewServicesChanged().Subscribe(
        [this](const Construction::Shared::AvailabilityMap* states) {
            _world->SetPreviewServices(states != nullptr ? std::optional(*states) : std::nullopt);
        });
    // Other builders' previews, on every device and whether this one is in the mode or not.
    _ghosts = std::make_unique<Construction::Scene::ConstructionRemoteGhosts>(
        engine, &root.GetTransform(), &construction.Runtime().LivePreview(), &catalog,
        Construction::Scene::AssetTemplates(engine));
    _coordinator = std::make_unique<Construction::Ui::ConstructionUiCoordinator>();
    try {
        // If this throws, the constructor has not finished and ~GameConstruction will not run, so
        // the Dispose it would have done has to happen in the handler.
        _coordinator->Bind(ui, &construction.Runtime().Controller());
    } catch (...) {
        // The room's session must not keep a mode scene that goes with this failed construction.
        construction.Runtime().Dispose();
        throw;
    }
    // The tablet's expansion page over the store as this device mirrors it: its level, the level each expansion needs,
    // the rent, the replicated progress and the device's purchase flow (whose warnings show as tips).
    auto& expansions = *construction.Expansions();
    // The callback holds the UI root by pointer; the destructor replaces it with an empty one
    // because the device outlives this object.
    construction.SetExpansionWarning(
        [ui](std::string_view warning) { ui->Notify(warning, Pellowick::Ui::UiTipKind::Warning); });
    const auto& rules = catalog.ExpansionRules();
    Construction::Ui::StoreExpansionPageSources sources;
    // The hook is read at each call, so one set or replaced later still counts. While there is
    // none, the required level is 0.
    sources.RequiredLevel = [this](std::int32_t number) {
        const auto& required = _device.Construction().Hooks().ExpansionRequiredLevel;
        return required ? required(number) : 0;
    };
    sources.DailyRentCents = [this]() -> std::optional<std::int64_t> {
        return _device.Content().Balance.DailyExpansionRentCents;
    };
    sources.Progress = [this] { return _device.Construction().Replica()->Expansion(); };
    sources.Ready = [client] { return client->IsReady(); };
    sources.Pending = [&expansions] { return expansions.InFlight(); };
    sources.LastError = [&expansions] { return expansions.LastError().value_or(std::string()); };
    sources.BlockReason = [&expansions] { return expansions.BlockReason(); };
    sources.StoreLevel = [this] { return _device.Construction().MirroredStoreLevel(); };
    sources.Purchase = [&expansions](std::int32_t number) { expansions.Purchase(number); };
    _page = std::make_unique<Construction::Ui::StoreExpansionPageBinding>(rules, std::move(sources));
    // The open rooms' ceilings lift while the overhead camera is up.
    _modeChanged = construction.Runtime().Controller().ModeChanged().Subscribe([this](bool active) {
        _scene.Expansions().SetConstructionMode(active);
        _world->SetConstructionMode(active);
        ShowHud(active);
    });
    // Buildings bought, moved or sold change what the catalog may offer.
    _replicaChanged = construction.Replica()->Changed().Subscribe([this] { _refreshLocks = true; });
    // A drone bought for coupons (or its pad placed) changes the catalogue's drone offer at once.
    if (auto* store = _device.Store()) {
        _secondDrone = store->Drones().SecondDronePurchased().Subscribe([this](bool) {
            _coordinator->RefreshCatalogAccess();
        });
    }
    // Subscribed last, when everything Tick uses exists. A throw skips the rest of that frame's
    // steps, and the next frame ticks again; after the first report later failures stay silent.
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this] {
        try {
            Tick(static_cast<float>(_engine.Time().UnscaledDeltaTime()));
        } catch (const std::exception& failure) {
            // A frame of construction mode that fails is reported once; the store goes on.
            if (!_failureReported) {
                _failureReported = true;
                std::fprintf(stderr, "pellowick-game: construction mode: %s\n", failure.what());
            }
        }
    });
}

// The frame goes first so that no Tick meets half-released members, and each other subscription
// goes before the object its callback reaches.
GameConstruction::~GameConstruction() {
    _frame = {};
    _hudBuild = {};
    _modeChanged = {};
    _replicaChanged = {};
    _secondDrone = {};
    _page.reset();
    _coordinator->Unbind();
    _ghosts.reset();
    _previewServices = {};
    _world.reset();
    // The room's session leaves the mode through this window's scene, which goes next.
    _device.Construction().Runtime().Dispose();
    _device.Construction().SetExpansionWarning({});
    _modeScene.reset();
    // The mode subscription is already gone when Dispose leaves the mode, so its callback no
    // longer runs and the ceilings must be put back by hand.
    _scene.Expansions().SetConstructionMode(false);
    // The root is held by a reference that can come back null, for instance when the scene has
    // already taken the object away; then there is nothing to destroy.
    if (auto* root = _root.Get()) {
        root->Destroy();
    }
}

Construction::Mode::ConstructionModeController& GameConstruction::Controller() const {
    return _device.Construction().Runtime().Controller();
}

// The hooks answer with a reason text, and an empty text means the action is allowed. They capture
// this object and the client, and look up the store, economy and content at each call, so they
// follow the device's present state.
void GameConstruction::SetModeHooks() {
    auto& hooks = Controller().MutableHooks();
    auto* client = _device.Construction().Client();
    // Not while the device is not connected, nor beyond the store's money.
    hooks.PurchaseBlockReason = [this, client](const Construction::Shared::BuildableDefinition& definition) {
        // Stays empty while the economy has no replica, so an unknown balance is handed on as
        // unknown and not as zero money.
        std::optional<std::int64_t> primary;
        if (const auto& economy = _device.Economy(); economy && economy->Replica()) {
            primary = economy->Replica()->GetBalance(Features::Economy::Shared::EconomyCurrencyId::Primary);
        }
        return Construction::Session::ConstructionFacilityQueries::PurchaseBlockReason(client->IsReady(), primary,
                                                                                      definition);
    };
    // Selling needs the store's management right, as the host checks it.
    hooks.SellBlockedReason = [this]() -> std::string {
        const auto* store = _device.Store();
        // A missing store blocks the sale too, with the same text, which says that the owner has
        // to grant the management right.
        return store != nullptr && store->CanLocalSellBuildings() ? std::string() : "需要房主开启管理权限";
    };
    // A shelf none of whose products this store may order yet cannot be bought.
    hooks.ProductLockReason = [this](const Construction::Shared::BuildableDefinition& definition) -> std::string {
        if (definition.Category() != Construction::Shared::BuildableCategory::Shelf) {
            return {};
        }
        const auto& content = _device.Content();
        const auto* store = _device.Store();
        const auto licences = store != nullptr ? store->Services().ProductLicences : nullptr;
        std::optional<Construction::Session::ConstructionShelfFixture> fixture;
        // The first binding that resolves to a known shelf row decides, and the rest are ignored.
        // With no such row the fixture stays empty, and BlockReason is told so.
        for (const auto& binding : definition.FeatureBindings()) {
            const Features::Inventory::Shared::ShelfDefinition* row = nullptr;
            if (binding.FeatureType == Construction::Shared::BuildableFeatureType::InventoryShelf && content.Shelves &&
                content.Shelves->TryGet(binding.DefinitionId, row) && row != nullptr) {
                fixture = Construction::Session::ConstructionShelfFixture{
                    binding.DefinitionId, static_cast<std::int32_t>(row->StorageType), 0,
                    [shelves = content.Shelves, id = binding.DefinitionId](std::string_view product) {
                        return shelves->AcceptsProduct(id, product);
                    }};
                break;
            }
        }
        // Two different states are kept apart: with no product content BlockReason gets a null
        // pointer, with content that lists nothing it gets an empty list. In the same way canOrder
        // stays an empty function when there are no licences.
        std::optional<std::vector<Construction::Session::ConstructionProductEntry>> products;
        if (content.Products) {
            products.emplace();
            for (const auto& product : content.Products->Products()) {
                if (product) {
                    products->push_back({product->ProductId(), static_cast<std::int32_t>(product->ShelfStorageType())});
                }
            }
        }
        std::function<bool(std::string_view)> canOrder;
        if (licences) {
            canOrder = [licences](std::string_view product) { return licences->CanOrder(product); };
        }
        return Construction::Session::ConstructionProductAccess::BlockReason(
                   definition, fixture, products ? &*products : nullptr, canOrder)
            .value_or(std::string());
    };
}

// Gives null both when the HUD is not registered and when it is registered but closed.
ConstructionHudView* GameConstruction::Hud() const {
    ConstructionHudView* hud = nullptr;
    return _scene.UiRoot->TryGet(hud) && hud->IsOpen() ? hud : nullptr;
}

void GameConstruction::ShowHud(bool active) {
    if (!active) {
        // The button's subscription is dropped before the view closes, so closing cannot reach the
        // callback.
        _hudBuild = {};
        _scene.UiRoot->Close<ConstructionHudView>();
        return;
    }
    // Over the mode's exclusive session, which has closed the store's own HUD: its button takes a preview back to
    // the catalog.
    auto& hud = _scene.UiRoot->Show<ConstructionHudView>();
    _hudBuild = hud.BuildRequested().Subscribe([this] {
        auto& controller = Controller();
        // The button acts only while a new or a moved building is being previewed; in the
        // controller's other states a press does nothing.
        if (controller.State() == Mode::ConstructionModeState::PreviewNew ||
            controller.State() == Mode::ConstructionModeState::PreviewMove) {
            controller.CancelPreview();
        }
    });
}

// Without a busy test the UI counts as free.
bool GameConstruction::Busy() const { return _uiBusy && _uiBusy(); }

bool GameConstruction::IsActive() const {
    // IsBound has to stand first: the controller is asked only when the runtime has a bound mode.
    return _device.Construction().Runtime().IsBound() && Controller().IsActive();
}

// Entering is refused while other UI is busy, whereas Leave has no such test, so the mode can be
// left at any time.
void GameConstruction::Enter() {
    if (IsActive() || Busy()) {
        return;
    }
    Controller().EnterMode();
}

void GameConstruction::Leave() {
    if (IsActive()) {
        Controller().ExitMode();
    }
}

StoreExpansionPageView* GameConstruction::ExpansionPage() const {
    Tablet::ManagementPanelView* panel = nullptr;
    // The index test must pass before GetPage is called; a missing tablet panel or a panel without
    // this page gives null.
    if (!_scene.UiRoot->TryGet(panel) || panel->IndexOf<StoreExpansionPageView>() < 0) {
        return nullptr;
    }
    return &panel->GetPage<StoreExpansionPageView>();
}

// Without a client there is no right to manage; with one, an empty lock reason means the player
// may.
bool GameConstruction::LocalMayManage() const {
    const auto* client = _device.Construction().Client();
    return client != nullptr && client->ManagementLockReason().empty();
}

Construction::Session::ConstructionExpansionPurchaseFlow& GameConstruction::Expansions() const {
    return *_device.Construction().Expansions();
}

// The controller is ticked outside the mode as well, so unwanted keys must be cleared from its
// input first. The lock and placement steps come after that tick and see the state it has left.
void GameConstruction::Tick(float unscaledDeltaSeconds) {
    auto& runtime = _device.Construction().Runtime();
    if (!runtime.IsBound()) {
        return;
    }
    auto& controller = runtime.Controller();
    const float width = static_cast<float>(_engine.Screen().Width());
    const float height = static_cast<float>(_engine.Screen().Height());
    auto input = _input.Read(_engine.Input(), width, height, [this](Mode::ScreenPoint point) {
        return !_engine.Ui().Raycast({point.X, point.Y}).empty();
    });
    if (!controller.IsActive()) {
        // Outside the mode E and Q belong to the player's interaction, Escape to the pointer.
        input.TurnClockwise = input.TurnCounterClockwise = input.Enter = input.Escape = false;
        if (input.ToggleKey && Busy()) {
            input.ToggleKey = false;
        }
        if (input.ToggleKey) {
            // Cleared before entering, so that controller.Tick below does not receive the same key
            // press in a mode that has just opened.
            input.ToggleKey = false;
            Enter();
        }
    }
    controller.Tick(unscaledDeltaSeconds, input);
    // The store's growth may have changed how many slots each built rack offers.
    if (_scene.BuiltRacks) {
        _scene.BuiltRacks->RefreshCapacity();
    }
    // Refreshes when the replica changed or when the management right differs from the last
    // frame's. If the right goes from false to true, the catalog is refreshed once and then left
    // alone until the next change.
    if (const bool may = LocalMayManage(); _refreshLocks || _mayManage != may) {
        _mayManage = may;
        _refreshLocks = false;
        _coordinator->RefreshCatalogAccess();
    }
    if (controller.IsActive()) {
        _coordinator->PositionPlacement(0.0F, width, 0.0F);
    }
    // The tablet's expansion page, while the tablet shows it.
    _page->Present(ExpansionPage());
}

// The entries are runs of fragments with their numbers left out, such as ¥ without an amount, so
// they serve for the characters they contain and not as messages to display.
std::vector<std::string> GameConstruction::FontTexts() {
    std::vector<std::string> texts = Construction::Ui::ConstructionViewTexts();
    // The placement controls, the mode's refusals and the expansion page (its cards, details and block reasons).
    texts.insert(
        texts.end(),
        {"建筑摆放 左转 右转 放置 取消建造 出售 提交中 保留建筑 取消移动 确认出售 · 免费移动 · ¥",
         "出售返还 ¥；货架商品将销毁，不返库存。再次点击确认出售",
         "请先收摊再进入建造。当前开放区域无法容纳此建筑，请先扩建",
         "有其他玩家站在这里，请等他走开 门口通道不能摆摊，请移到绿色区域",
         "此处无法放置：请避开建筑与墙体，或移回建造范围 开局停机坪不能出售，可在停稳后移动。",
         "建造数据提交失败，请重试或反馈此问题。可放置，但服务区受阻，设施将停用",
         "可放置，但入口不通，设施将停用 已达到全店放置上限（个）。放置后有个设施不可用，请检查红色标记",
         "建造命令当前无法发送。连接中，请稍后重试 金币不足 商品同步中 货架配置不可用 商品未解锁 建筑配置不可用",
         "扩建 已扩建 可扩建 正在同步扩建 需先完成扩建 营业区 未开放 处理中 等级待同步 下一阶段",
         "左侧 右侧 后方 前方 同步中 正在同步店铺等级 需要店铺 Lv. 解锁条件不足 资金不足 +¥,",
         "营业区 × 米 ㎡ → 需先完成"});
    return texts;
}

// Gives the screen points where a drag of the preview starts and ends. The start is the lowest on
// the screen of three points: the preview's position and the ones 0.2 to either side in Z, taking
// screen Y to grow downwards. On equal Y the earlier choice stays.
PreviewDrag PreviewDragTo(const Construction::Mode::ConstructionModeController& mode,
                          Construction::Mode::WorldPoint to) {
    using Construction::Mode::WorldPoint;
    const WorldPoint at = mode.PoseToWorld(mode.PreviewPose());
    const auto& rig = mode.Camera();
    WorldPoint grab = at;
    for (const float dz : {-0.2F, 0.2F}) {
        const WorldPoint candidate{at.X, at.Y, at.Z + dz};
        if (rig.WorldToScreen(candidate).Y > rig.WorldToScreen(grab).Y) {
            grab = candidate;
        }
    }
    // The end point carries the same offset as the grab, so the preview's own position lands on
    // the target. With the preview at Z 3 and the grab at 3.2, a target at Z 5 is released at 5.2.
    return {rig.WorldToScreen(grab), rig.WorldToScreen({to.X + grab.X - at.X, to.Y, to.Z + grab.Z - at.Z})};
}

}  // namespace Quorvane::Pellowick::Apps::Game
