#include "room/game_room_composition.hpp"

#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/controller/zadezi_application_bootstrap.hpp"
#include "app/controller/zadezi_application_controller.hpp"
#include "app/runtime/zadezi_runtime_handle.hpp"
#include "content/text_moderation/local_text_moderation.hpp"
#include "core/foundation/errors.hpp"
#include "features/personal/shared/wardrobe_rules.hpp"
#include "features/personal/storage/personal_progress_store.hpp"
#include "features/personal/sync/personal_progress_service.hpp"
#include "session/store_day/wiring/gifts/gifts_wiring.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"
#include "session/store_day/wiring/social/social_wiring.hpp"
#include "session/store_day/wiring/wardrobe/wardrobe_wiring.hpp"
#include "session/store_room/store_room_import.hpp"
#include "session/store_room/store_room_players.hpp"
#include "session/store_room/store_room_scene.hpp"
#include "session/store_room/store_room_services.hpp"
#include "session/store_scene/store_scene_art.hpp"
#include "session/store_scene/store_scene_wardrobe.hpp"
#include "platform/game_icons.hpp"
#include "store/game_lighting.hpp"
#include "store/game_prepared_store.hpp"
#include "room/game_room_status.hpp"
#include "store/game_store.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using namespace Session::StoreRoom;

// The versions a room's devices compare; the window's own store uses the same.
constexpr const char* RoomBuildVersion = "0.1.0";
constexpr const char* RoomAssetCatalogVersion = "1";
constexpr std::int32_t RoomGuestSeatCount = 3;

// One page of the store's leaderboard panel from the application's boards; none without the application.
Foundation::Threading::Task<std::optional<App::LobbyView::LeaderboardPage>> StoreBoardPage(
    App::Controller::ZadEziApplicationController* controller, bool total, bool friends,
    std::optional<std::string> nextPage, std::optional<std::string> period,
    Foundation::Threading::CancellationToken cancellation) {
    if (controller == nullptr) co_return std::nullopt;
    co_return co_await controller->LoadLeaderboardAsync(total, friends, std::move(nextPage), std::move(period),
                                                        cancellation);
}

}  // namespace

GameRoomComposition::GameRoomComposition(Engine::EngineInstance& engine, GameRoomSettings settings)
    : _engine(engine), _settings(std::move(settings)) {
    // A closed window lets go of the gameplay scene's bindings before the engine destroys the scene.
    _quitting = _engine.App().Quitting().Subscribe([this] {
        if (_departure && _departure->IsRunning()) {
            std::printf("pellowick-game: closed again while leaving the room; quit at once\n");
            std::fflush(stdout);
        }
        ReleaseStoreScene();
    });
}

GameRoomComposition::~GameRoomComposition() {
    ReleaseStoreScene();
    ReleaseRuntime();
}

void GameRoomComposition::LoadContent() {
    if (_content) return;
    _content.emplace(LoadStoreRoomContent(_settings.DataDirectory, _settings.DaySeconds));
    if (_settings.Activities) _content->Balance.Claw.UnlockDay = 1;
    Session::StoreScene::DressProducts(*_content->Products);
    GameIcons::DressProducts(*_content->Products, GameIcons::Set(_settings.DataDirectory));
}

void GameRoomComposition::ConfigureRuntimeSettings(Runtime::ProjectRuntimeSettings& settings) {
    LoadContent();
    settings.SetBalanceTableHash(_content->AssetCatalogHash);
    settings.SetTextModerationCompatibilityTag(Features::TextModeration::LocalTextModeration::CompatibilityTag());
}

void GameRoomComposition::ValidateImportedStore(const Persistence::Documents::SaveDocument& document) {
    LoadContent();
    Session::StoreRoom::ValidateImportedStore(*_content, document);
}

std::optional<std::string> GameRoomComposition::SelectedStoreTitle() const {
    if (!_settings.ChosenStore) return std::nullopt;
    auto chosen = _settings.ChosenStore();
    if (!chosen) return std::nullopt;
    return chosen->Title;
}

void GameRoomComposition::CollectRuntimeModules(App::Runtime::ZadEziRuntimeFactory::ModuleList& modules,
                                                App::Runtime::ZadEziLobbyRole role) {
    if (_device) {
        throw Foundation::InvalidOperationError("The room's store is composed already.");
    }
    LoadContent();
    StoreRoomSettings settings;
    settings.Host = role == App::Runtime::ZadEziLobbyRole::Host;
    settings.GuestCount = RoomGuestSeatCount;
    settings.BuildVersion = RoomBuildVersion;
    settings.AssetCatalogVersion = RoomAssetCatalogVersion;
    settings.BossCalls = _settings.BossCalls;
    // Single player's room of one is the player's store (the controller's single-player choice); BindRuntime
    // confirms it from the runtime.
    const auto* bootstrap = App::Controller::ZadEziApplicationBootstrap::Instance();
    const auto* controller = bootstrap != nullptr ? bootstrap->Controller() : nullptr;
    _singlePlayer = settings.Host && controller != nullptr && !controller->IsDisposed() &&
                    controller->SessionMode == App::Controller::GameSessionMode::SinglePlayer;
    const char* store = _singlePlayer ? "the store" : "the room's store";
    if (settings.Host && _settings.PreparedBusiness && !std::exchange(_businessPrepared, true)) {
        PrepareBusinessContent(*_content);
    }
    if (!settings.Host) {
        const std::string id = _settings.PlayerId ? _settings.PlayerId() : std::string();
        if (id.empty()) throw Foundation::InvalidOperationError("The guest's player is not signed in.");
        settings.PlayerId = id;
    }
    if (settings.Host) {
        auto chosen = _settings.ChosenStore ? _settings.ChosenStore() : std::nullopt;
        if (!chosen || chosen->SaveDirectory.empty()) {
            throw Foundation::InvalidOperationError("The room's store has no save folder.");
        }
        if (!chosen->SaveId.empty()) {
            UseAccountStore(settings, chosen->SaveDirectory, chosen->SaveId, chosen->Owner);
        } else {
            settings.SaveDirectory = chosen->SaveDirectory;
        }
        // A room through the platform vouches for its members' ids: the rights the host gives stay with them.
        settings.IdentitiesVerified = controller != nullptr && !controller->IsDisposed() &&
                                      controller->SessionMode == App::Controller::GameSessionMode::Multiplayer;
        // The player's own store goes on from its last checkpoint, under the name its slot shows.
        settings.RestoreCheckpoint = true;
        if (!chosen->Title.empty()) {
            settings.SlotTitle = chosen->Title;
            settings.SlotTitledAt = chosen->NamedAt;
        }
    }
    if (!_settings.PersonalDirectory.empty()) settings.Services.PersonalDirectory = _settings.PersonalDirectory;
    if (_settings.AnalyticsFront) settings.Services.Analytics = _settings.AnalyticsFront();
    if (settings.Host && _settings.AnalyticsStoreId) {
        const auto chosen = _settings.ChosenStore ? _settings.ChosenStore() : std::nullopt;
        if (chosen) settings.Services.AnalyticsStoreId = _settings.AnalyticsStoreId(chosen->Owner, chosen->SaveId);
    }
    // Rewarded videos over the advert process, as in the window's own store: the round's end and gap events go
    // to the store, whose gap telemetry the controller sets, and its receipts recover a reward a lost round left.
    settings.Services.AdSandbox = !_settings.AdSandbox.empty() ? _settings.AdSandbox : AdSandboxBesideExecutable();
    settings.Services.AdVideoMilliseconds = GameStoreUi::AdvertMilliseconds;
    _refusedStore = nullptr;
    if (_singlePlayer && _settings.PrepareSinglePlayer) _settings.PrepareSinglePlayer();
    try {
        _device = std::make_unique<StoreRoomDevice>(*_content, settings);
    } catch (...) {
        // The player's own store could not be opened: the lobby says why (the controller's start fails with it).
        if (_singlePlayer) _refusedStore = std::current_exception();
        throw;
    }
    _devicePersonal = nullptr;
    BindDevicePersonal();
    if (settings.Host) {
        std::printf("pellowick-game: %s saves to %s\n", store,
                    (_singlePlayer ? settings.SaveDirectory : settings.SaveDirectory / (settings.SlotId + ".save"))
                        .string()
                        .c_str());
    }
    if (_device->Restored()) {
        std::printf("pellowick-game: %s resumes from revision %lld%s\n", store,
                    static_cast<long long>(_device->SavedCheckpointRevision()), _device->Restored()->SourceNote().c_str());
    }
    _parts = _device->PrepareComposition();
    // From here a closed window leaves the room in stages before the game ends; closed again, it ends at once.
    _closeHandlerSet = true;
    _engine.App().SetCloseHandler([this] {
        if (!_leaveOnClose) {
            _engine.App().Quit();
            return;
        }
        std::printf("pellowick-game: the window closes; the room is left first\n");
        std::fflush(stdout);
        _leaveOnClose([&engine = _engine] { engine.App().Quit(); });
    });
    modules.insert(modules.end(), _parts.Modules.begin(), _parts.Modules.end());
    _roomSocial.Collect(modules, _settings.CreateSocialProfiles ? _settings.CreateSocialProfiles() : nullptr);
    std::printf("pellowick-game: the room's store is composed as the %s\n", settings.Host ? "host" : "guest");
    if (settings.Host) {
        std::printf("pellowick-game: the room's store keeps its sellers' rights %s\n",
                    settings.IdentitiesVerified ? "by their verified ids (saved with the store)"
                                                : "only while they stay (ids not verified)");
    }
    std::fflush(stdout);
}

void GameRoomComposition::ConfigureAuthority(Server::Entry::AuthorityServerEntry& server) {
    if (_parts.ConfigureAuthority) _parts.ConfigureAuthority(server);
}

void GameRoomComposition::ConfigureReplica(Client::Replication::ClientReplicaRegistry& registry) {
    if (_parts.ConfigureReplica) _parts.ConfigureReplica(registry);
}

void GameRoomComposition::BindRuntime(App::Runtime::ZadEziRuntimeHandle& handle,
                                      App::Lobby::ZadEziLobbyRuntimeModule& lobby) {
    if (!_device) return;
    _device->BindComposition(handle.Composition());
    std::printf("pellowick-game: the room's store is bound to the room's runtime\n");
    std::fflush(stdout);
    // A new prepared store takes its licences before the session activates.
    if (_device->IsHost() && _settings.PreparedBusiness && !_device->Restored()) PrepareBusinessStore(*_device);
    // Single player says what its store and the account's progress hold, as the window's own store did.
    _singlePlayer = handle.IsSinglePlayer;
    if (handle.IsSinglePlayer) {
        _progressWatch = WatchStoreProgress(_engine, [this]() -> const StoreRoomDevice* { return _device.get(); },
                                            _settings.AccountGifts ? _settings.AccountGifts() : nullptr);
    }
    if (_device->IsHost()) {
        // The room gives the host its player id as it activates the session: the store's sessions take it before
        // the authority activates, and its personal session the account's file, before the personal gate looks.
        _preparingHost = handle.PreparingHostSession().Subscribe([this](const std::string& playerId) {
            if (!_device) return;
            _device->RefreshLocalPlayerId(playerId);
            BindDevicePersonal();
        });
    }
    // The room player list is the platform room's: its members, profile cards and friends; a kick the host
    // commits also takes the member off the platform's room, not only off the session.
    _roomSocial.Bind(_device->Store()->Social(), lobby, _device->IsHost() ? &handle.Rooms() : nullptr,
                     _engine.Frame());
    BindLobby(lobby);
}

void GameRoomComposition::BindLobby(App::Lobby::ZadEziLobbyRuntimeModule& lobby) {
    ReleaseLobby();
    if (!_device || _device->Store() == nullptr) return;
    _lobbyLink = std::make_shared<LobbyLink>(LobbyLink{_device->Store()});
    // The lobby keeps a lost room waiting while this store's advert is on screen, and a player it could not take
    // off the platform's room is the store's error tip.
    lobby.IsPresentingRewardedAd = [link = _lobbyLink] {
        return link->Store != nullptr && link->Store->RewardedAds().IsPresentingRewardedAd();
    };
    _moderationFailed = lobby.RoomModerationFailed().Subscribe([link = _lobbyLink](const std::string& message) {
        if (link->Store != nullptr) link->Store->Social().ReportRoomPlayerError(message);
    });
}

void GameRoomComposition::ReleaseLobby() {
    _moderationFailed = {};
    // The lobby module may outlive the room's store: its advert question then answers false.
    if (_lobbyLink) _lobbyLink->Store = nullptr;
    _lobbyLink.reset();
}

Foundation::Threading::Task<void> GameRoomComposition::LoadGameplaySceneAsync(
    const std::string& sceneId, App::Runtime::ZadEziRuntimeHandle& /*handle*/) {
    if (sceneId != GameplaySceneId) {
        throw Foundation::InvalidOperationError("Unknown gameplay scene: " + sceneId);
    }
    if (!_device || !_device->Composition()) {
        throw Foundation::InvalidOperationError("The room's store is not composed.");
    }
    if (_onScreen) co_return;
    // The room's player is known by now (a guest's from its handshake, which began as it joined the room's game
    // session): its personal session takes the account's file before it opens (the personal gate bound it
    // already when it ran).
    if (!_device->IsHost()) TakeGuestPlayerId();
    BindDevicePersonal();
    auto loading = _engine.Scenes().LoadAdditiveAsync(GameplaySceneId);
    if (!loading) throw Foundation::InvalidOperationError("The gameplay scene cannot be loaded.");
    const Engine::Scene scene = co_await *loading;
    _lobbyScene = _engine.Scenes().ActiveScene();
    _gameplayScene = scene;
    if (!_engine.Scenes().SetActiveScene(scene)) {
        throw Foundation::InvalidOperationError("The gameplay scene cannot be activated.");
    }
    // The store's shell follows the device's construction replica; the local player stands at the first spawn
    // (a guest at the next one) and the store day's motion binds to the scene.
    _store = BuildWindowStoreScene(scene, *_content, _device->Construction().Replica());
    const auto& spawns = _store->PlayerSpawns;
    const std::size_t spawn = !_device->IsHost() && spawns.size() > 1 ? 1 : 0;
    _players = std::make_unique<StoreRoomPlayers>(_engine, scene, *_device, spawns[spawn]->GetTransform().Position(),
                                                  &_store->Navigation());
    // The others' plates over the local player show the signed-in account's name.
    _players->SetLocalDisplayName(_settings.DisplayName ? _settings.DisplayName() : std::string());
    GameStoreUi::PrepareConstruction(*_device, *_store, *_players);
    // The customers' figures walk on the store's mesh as in the window's own store: the host's are the customers'
    // bodies, a guest's follow the host's motion pages.
    _customers = std::make_unique<GameStoreCustomers>(*_store, *_players);
    _device->BindScene(_engine, scene, _customers->Motion());
    // The store's sun over the business day; the HUD binds it (taking over the lobby's sky and light) and its
    // release gives them back.
    _lighting = &MakeStoreDayLighting(_engine);
    // The window's store over the bound device: what a guest may do follows the rights the host gives it.
    GameStoreUi::Sources ui;
    ui.Device = _device.get();
    ui.Scene = _store.get();
    ui.Players = _players.get();
    ui.Content = &*_content;
    ui.EngineScene = scene;
    ui.DataDirectory = _settings.DataDirectory;
    ui.LocalPlayerId = _device->Store()->LocalPlayerId();
    if (ui.LocalPlayerId.empty()) ui.LocalPlayerId = _device->Settings().PlayerId;
    ui.CaptureMouse = _settings.CaptureMouse;
    ui.Lighting = _lighting.Get();
    // The scene's bindings first: they bind the store's UI root the window's store is built on.
    BindSceneScope();
    _ui = std::make_unique<GameStoreUi>(_engine, std::move(ui));
    _roomSocial.ShowCards(_engine, *_store->UiRoot, _settings.ProfileCards ? _settings.ProfileCards() : nullptr);
    // The room's players, the figures drawn and the others' plates, said as they change.
    _status = std::make_unique<GameRoomStatus>(_engine, GamePilotStore(*this));
    _transitionBlocked = false;
    _transitionBlock = _engine.Frame().Subscribe(Engine::FrameSlot::Input, [this] {
        const bool covered = _settings.TransitionCovers && _settings.TransitionCovers();
        if (covered == _transitionBlocked || !_players) return;
        _transitionBlocked = covered;
        _players->Root().SetApplicationInputBlocked(covered);
        std::printf("pellowick-game: gameplay input %s\n",
                    covered ? "blocked under the transition overlay" : "follows the player again");
        std::fflush(stdout);
    });
    _onScreen = true;
    std::printf("pellowick-game: %s is on screen\n", _singlePlayer ? "the store" : "the room's store");
    std::fflush(stdout);
}

void GameRoomComposition::BindSceneScope() {
    // The scene's bindings to the application: the device settings reach the local player as it comes and
    // 返回大厅 leaves the room as the lobby's exit does; the room players panel's buttons invite, copy the room's
    // code and leave, refreshed as the application's invitation state changes; the counters and the interaction
    // take the scene's player root.
    using Controller = App::Controller::ZadEziApplicationController;
    const auto controller = []() -> Controller* {
        const auto* bootstrap = App::Controller::ZadEziApplicationBootstrap::Instance();
        auto* found = bootstrap != nullptr ? bootstrap->Controller() : nullptr;
        return found != nullptr && !found->IsDisposed() ? found : nullptr;
    };
    auto* bridge = Runtime::GameRuntimeBehaviour::Instance(_engine);
    GameStoreSceneSources sources;
    sources.Audio = bridge != nullptr ? bridge->Audio() : nullptr;
    // The tablet's actions outside it: the store's wardrobe, and the leaderboards through the application.
    sources.ManagementActions.OpenWardrobe = [this] {
        if (auto* store = _device ? _device->Store() : nullptr) store->Wardrobe().OpenWardrobe();
    };
    sources.ManagementActions.OffersRankings = [controller] {
        auto* found = controller();
        return found == nullptr || found->SupportsLeaderboards();
    };
    if (controller() != nullptr) {
        sources.ManagementActions.LoadLeaderboard = [controller](bool total, bool friends,
                                                                 std::optional<std::string> nextPage,
                                                                 std::optional<std::string> period,
                                                                 Foundation::Threading::CancellationToken cancellation) {
            return StoreBoardPage(controller(), total, friends, std::move(nextPage), std::move(period), cancellation);
        };
        sources.ManagementActions.LeaderboardNotice = [controller]() -> std::optional<std::string> {
            auto* found = controller();
            auto text = found != nullptr ? found->LeaderboardNotice() : std::string();
            if (text.empty()) return std::nullopt;
            return text;
        };
    }
    sources.Settings.Players = [this]() -> Features::Player::Client::PlayerFeatureRoot* {
        return _players ? &_players->Root() : nullptr;
    };
    sources.Settings.Camera = [this]() -> Engine::Camera* { return _players ? _players->LocalCamera() : nullptr; };
    sources.Settings.Input = [this]() -> Features::Player::Client::InputSystemPlayerInputSource* {
        auto* avatar = _players ? _players->LocalPlayer() : nullptr;
        return avatar != nullptr ? avatar->InputSource() : nullptr;
    };
    sources.Settings.ReturnHome = [this] { LeaveRoom(); };
    sources.Settings.AnalyticsIdentity = _settings.AnalyticsIdentity;
    sources.Settings.AudioOutput = _settings.AudioOutput;
    // 退出登录 while the application offers it: its sign-out leaves the room through the store's departure first.
    if (controller() != nullptr) {
        sources.Settings.Logout = [controller]() -> Foundation::Threading::Task<void> {
            if (auto* found = controller()) co_await found->LogoutAsync();
        };
        sources.Settings.CanLogout = [controller] {
            auto* found = controller();
            return found != nullptr && found->CanLogout();
        };
    }
    sources.DeviceSettings = _settings.DeviceSettings ? _settings.DeviceSettings() : nullptr;
    GameRoomSessionSources room;
    room.Leave = [this]() -> Foundation::Threading::Task<void> {
        LeaveRoom();
        co_return;
    };
    room.Invite = [controller] {
        if (auto* found = controller(); found != nullptr && found->Operations().InviteFriends) {
            found->Operations().InviteFriends();
        }
    };
    room.CopyRoomCode = [controller] {
        if (auto* found = controller()) found->CopyCurrentRoomId();
    };
    room.CanInvite = [controller] {
        auto* found = controller();
        return found != nullptr && found->CanInviteFriends();
    };
    room.SaveSettings = [this] {
        if (auto* panel = SettingsPanel(); panel != nullptr && !panel->Service().IsDisposed()) panel->Service().Save();
    };
    auto* now = controller();
    room.LocalMultiplayer = now != nullptr && now->IsLan();
    room.InvitationStateChanged = now != nullptr ? &now->InvitationStateChanged() : nullptr;
    sources.RoomSession = std::move(room);
    sources.Device = [this]() -> StoreRoomDevice* { return _device.get(); };
    // They join the scope the application bound the gameplay scene with as it loaded.
    _sceneScope = std::make_unique<GameStoreSceneBindings>(_engine, std::move(sources));
    _sceneScope->Bind(_gameplayScene);
}

void GameRoomComposition::LeaveRoom() {
    if (_departure && _departure->IsRunning()) return;  // leaving already
    // Single player's room is the player's store.
    const char* left = _singlePlayer ? "pellowick-game: leaving the store for the lobby\n"
                                     : "pellowick-game: leaving the room for the lobby\n";
    if (_settings.LeaveRoom) {
        std::printf("%s", left);
        std::fflush(stdout);
        _settings.LeaveRoom();
        return;
    }
    const auto* bootstrap = App::Controller::ZadEziApplicationBootstrap::Instance();
    auto* controller = bootstrap != nullptr ? bootstrap->Controller() : nullptr;
    if (controller == nullptr || controller->IsDisposed() || controller->IsClosing() ||
        controller->IsTransitionInProgress()) {
        std::fprintf(stderr, "pellowick-game: the room cannot be left now\n");
        return;
    }
    std::printf("%s", left);
    std::fflush(stdout);
    controller->HandleExitRequested();
}

void GameRoomComposition::ReleaseStoreScene() {
    // As the window's own store lets go: its presentation first (the settings panel leading), the scene's bindings
    // next, then the customers' figures and the players bound with it; the store's sun last (the HUD gave the
    // lobby's sky and light back as it went).
    if (_onScreen && _storeGoing) _storeGoing();
    _onScreen = false;
    _status.reset();
    _transitionBlock = {};
    if (_transitionBlocked && _players) _players->Root().SetApplicationInputBlocked(false);
    _transitionBlocked = false;
    _roomSocial.HideCards();
    if (_sceneScope) {
        try {
            _sceneScope->Release();
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "pellowick-game: %s\n", failure.what());
        }
    }
    _sceneScope.reset();
    _ui.reset();
    if (_device && _device->Store() != nullptr) _device->Store()->UnbindScene();
    if (_device && _players) _device->Construction().UnbindClearance();
    _customers.reset();
    if (_device) _device->ReleasePlayers();
    _players.reset();
    if (auto* lighting = _lighting.Get()) {
        lighting->Unbind();
        lighting->Object().Destroy();
    }
    _lighting = {};
    // The store scene's objects stay until the device is shut down: it keeps what it bound of them till then.
}

Foundation::Threading::Task<void> GameRoomComposition::UnloadGameplaySceneAsync() {
    if (!_onScreen && !_gameplayScene.IsValid()) co_return;
    ReleaseStoreScene();
    if (_lobbyScene.IsValid()) _engine.Scenes().SetActiveScene(_lobbyScene);
    const Engine::Scene scene = std::exchange(_gameplayScene, Engine::Scene());
    if (scene.IsValid() && scene.IsLoaded()) {
        if (auto unloading = _engine.Scenes().UnloadAsync(scene)) co_await *unloading;
    }
}

GameDepartureStages GameRoomComposition::DepartureStages() {
    GameDepartureStages stages;
    SetStoreDeviceStages(stages, [this] { return _device.get(); }, _engine);
    // The controller leaves the room and stops its runtime after this.
    stages.Network = [](double) -> std::optional<Foundation::Threading::Task<void>> { return std::nullopt; };
    return stages;
}

Foundation::Threading::Task<bool> GameRoomComposition::PrepareToLeaveAsync(
    const App::Controller::ZadEziLeaveReason& reason) {
    if (!_device) co_return true;
    if (!_departure) _departure = std::make_unique<GameDeparture>(_engine, DepartureStages());
    Foundation::Threading::TaskCompletionSource<bool> left;
    auto* departure = _departure.get();
    GameDepartureForce force;
    force.Closing = reason.Closing;
    force.Notice = reason.Notice;
    departure->Start([left]() mutable { left.TrySetResult(true); }, std::move(force));
    // A player who stays (a failed save answered "留在房间") ends the departure without its home stage; one that
    // could not finish shows the recovery screen and the room is left.
    _departureWatch = _engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [departure, left]() mutable {
        if (departure->IsRunning()) return;
        left.TrySetResult(departure->Result().State != SessionDepartureState::Retained);
    });
    const bool leave = co_await left.GetTask();
    _departureWatch = {};
    co_return leave;
}

void GameRoomComposition::ReleaseRuntime() {
    if (std::exchange(_closeHandlerSet, false)) _engine.App().SetCloseHandler({});
    _preparingHost = {};
    _departureWatch = {};
    _progressWatch = {};
    _singlePlayer = false;
    ReleaseLobby();
    _roomSocial.Release();
    ReleaseStoreScene();
    if (_device) _device->Shutdown();
    _store.reset();
    _departure.reset();
    _device.reset();
    _devicePersonal = nullptr;
    _parts = {};
}

std::optional<App::Controller::ZadEziRoomPersonalCopy> GameRoomComposition::RoomPersonalCopy(
    const std::string& playerId) const {
    auto* store = _device ? _device->Store() : nullptr;
    if (store == nullptr || playerId.empty() || !_settings.PlayerId || _settings.PlayerId() != playerId) {
        return std::nullopt;
    }
    const auto& personal = store->PersonalProgress();
    if (personal.PersonalStore() == nullptr) return std::nullopt;
    return App::Controller::ZadEziRoomPersonalCopy{personal.LocalProgress(), personal.CareerStoreKey(),
                                                   personal.Imported()};
}

bool GameRoomComposition::TakesPersonalProgress() const {
    return _content && _content->Rules.WardrobeRows &&
           _content->Balance.Features.value_or(DataTables::StoreFeatureSwitchData{}).CareerProgress;
}

std::shared_ptr<Features::Personal::Storage::PersonalProgressStore> GameRoomComposition::CreatePersonalStore(
    const std::filesystem::path& directory, const std::string& owner, const std::string& playerId) {
    LoadContent();
    if (!TakesPersonalProgress()) return nullptr;
    std::filesystem::create_directories(directory);
    using Features::Personal::Storage::PersonalProgressStore;
    auto wardrobe = std::make_shared<const Features::Personal::Shared::WardrobeRules>(*_content->Rules.WardrobeRows);
    auto career = std::make_shared<const DataTables::CareerProgressRuleData>(_content->Balance.CareerProgress);
    return std::make_shared<PersonalProgressStore>(directory, owner, std::move(wardrobe), std::move(career),
                                                   PersonalProgressStore::BeforeReplace{}, playerId,
                                                   _settings.PersonalProtection);
}

std::unique_ptr<App::Controller::LobbyCouponRewards> GameRoomComposition::CreateLobbyCoupons(
    Features::Personal::Storage::PersonalProgressStore& store) {
    auto wardrobe = LobbyWardrobeRules();
    if (!wardrobe || !TakesPersonalProgress()) return nullptr;
    return std::make_unique<App::Controller::LobbyCouponRewards>(store, _content->Balance, std::move(wardrobe), [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    });
}

std::shared_ptr<const Features::Personal::Shared::WardrobeRules> GameRoomComposition::LobbyWardrobeRules() {
    LoadContent();
    if (!_content->Rules.WardrobeRows) return nullptr;
    return std::make_shared<const Features::Personal::Shared::WardrobeRules>(*_content->Rules.WardrobeRows);
}

Features::RewardedAds::Integration::MediationSettings GameRoomComposition::LobbyAdsSettings() const {
    return StoreRoomAdSettings();
}

const std::vector<Features::Personal::Client::WardrobeVisualEntry>& GameRoomComposition::LobbyWardrobeVisuals() {
    if (!_lobbyWardrobeVisuals) _lobbyWardrobeVisuals = Session::StoreScene::StoreSceneWardrobe::OutfitArt();
    return *_lobbyWardrobeVisuals;
}

void GameRoomComposition::BindPersonalStore(
    std::shared_ptr<Features::Personal::Sync::PersonalProgressService> service) {
    IZadEziRoomComposition::BindPersonalStore(service);
    _personalService = std::move(service);
    BindDevicePersonal();
}

void GameRoomComposition::ReleasePersonalStore() { _personalService.reset(); }

void GameRoomComposition::BindRoomPersonal() {
    if (!_device || !_device->Composition()) return;
    if (!_device->IsHost()) TakeGuestPlayerId(true);
    BindDevicePersonal();
}

void GameRoomComposition::TakeGuestPlayerId(bool quiet) {
    const auto& router = _device->Composition()->Router();
    const std::string id = router ? router->LocalPlayerId() : std::string();
    if (id.empty()) {
        if (!quiet) std::fprintf(stderr, "pellowick-game: the room has not given the guest its player id yet\n");
        return;
    }
    if (id == _device->Store()->LocalPlayerId()) return;
    _device->RefreshLocalPlayerId(id);
    std::printf("pellowick-game: the room's guest plays as %s\n", id.c_str());
    std::fflush(stdout);
}

void GameRoomComposition::BindDevicePersonal() {
    auto* store = _device ? _device->Store() : nullptr;
    if (store == nullptr || !_personalService || _devicePersonal == _personalService.get()) return;
    // Only a session that plays as the account's player takes its file (a guest before the room gave it its id,
    // or one the room knows under another player, keeps no personal session).
    if (store->LocalPlayerId() != _personalService->Store().PlayerId()) {
        if (!store->LocalPlayerId().empty()) {
            std::fprintf(stderr, "pellowick-game: the room's player %s is not the account's %s: no personal file\n",
                         store->LocalPlayerId().c_str(), _personalService->Store().PlayerId().c_str());
        }
        return;
    }
    try {
        store->PersonalProgress().ConfigureAccountPersonalStore(_personalService);
        _devicePersonal = _personalService.get();
        // The account's gift records go with its progress: store cash is bound and claimed in this store.
        auto gifts = _settings.AccountGifts ? _settings.AccountGifts() : nullptr;
        const bool withGifts = gifts != nullptr;
        if (gifts) store->Gifts().ConfigureAccountGifts(std::move(gifts));
        if (_singlePlayer) {
            std::printf("pellowick-game: the store plays as %s with the account's personal file %s%s\n",
                        store->LocalPlayerId().c_str(), _personalService->Store().PrimaryPath().string().c_str(),
                        withGifts ? " and its gifts" : "");
        } else {
            std::printf("pellowick-game: the room's personal session uses the account's personal file %s\n",
                        _personalService->Store().PrimaryPath().string().c_str());
        }
    } catch (const std::exception& failure) {
        // The session already imported the progress it has: it keeps that one for this room.
        std::fprintf(stderr, "pellowick-game: the room keeps its personal session: %s\n", failure.what());
    }
    std::fflush(stdout);
}

}  // namespace Quorvane::Pellowick::Apps::Game
