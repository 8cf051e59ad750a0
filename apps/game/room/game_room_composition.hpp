#pragma once

// The store composed into every room the application controller runs: the store device (host or guest, as the
// room's role says) joins the controller's runtime with its modules, authorities and replicas; the gameplay scene
// "StorePrototype" is loaded beside the lobby's, made the active one and bound to the device, and the window's
// store (HUD, tablet, pricing panel, construction mode: GameStoreUi; the customers walking on the store's mesh,
// the store's day lighting, the settings panel) is built on it as in the window's own store; before the room is
// left the player's progress and a host's store are saved through the store's staged departure. The signed-in
// account's personal progress (the controller's, in the account's folder) is the room's personal file on the host
// and on a guest. Given to the controller with its options; main thread only.

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/controller/lobby_coupon_rewards.hpp"
#include "app/controller/zadezi_room_composition.hpp"
#include "content/persistence/serialization/save_payload_protection.hpp"
#include "content/persistence/documents/save_document.hpp"
#include "core/foundation/event.hpp"
#include "core/runtime/settings/project_runtime_settings.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene.hpp"
#include "store/game_departure.hpp"
#include "platform/game_profile_cards.hpp"
#include "room/game_room_social.hpp"
#include "settings/game_settings.hpp"
#include "store/game_store_scene_scope.hpp"
#include "presentation/settings/local_settings_service.hpp"
#include "features/personal/ui/wardrobe_panel_model.hpp"
#include "features/rewarded_ads/integration/isolated_ad_process_api.hpp"
#include "features/social/room_players/room_session_presenter.hpp"
#include "store/game_store_ui.hpp"
#include "session/store_day/wiring/gifts/account_gifts.hpp"
#include "session/store_room/store_room_content.hpp"
#include "session/store_room/store_room_device.hpp"
#include "session/store_room/store_room_players.hpp"
#include "session/store_scene/store_scene.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameRoomStatus;

// The store a host opens its room with: its title (the room's name) and its save folder. A store slot's store
// also names its save id and owner: its checkpoint is the slot's file in that folder (the account's), the one the
// store page lists and uploads; without a save id the folder holds the room's own store.
struct GameRoomStore {
    std::string Title;
    std::filesystem::path SaveDirectory;
    std::string SaveId;
    std::string Owner;
    std::int64_t NamedAt = 0;  // when the title was given (Unix ms); 0: not known
};

struct GameRoomSettings {
    std::filesystem::path DataDirectory;  // the packaged tables and world
    std::int32_t DaySeconds = 0;          // 0: the tables' business day
    // The store chosen for hosting (none: a host cannot open a room).
    std::function<std::optional<GameRoomStore>()> ChosenStore;
    // The signed-in player's id (a guest's device plays under it); empty: not known.
    std::function<std::string()> PlayerId;
    // The signed-in player's display name, shown on the others' name plates; empty: "玩家" there.
    std::function<std::string()> DisplayName;
    // The player's personal progress folder when no account's personal progress is bound (BindPersonalStore);
    // empty: a host's beside its saves, a guest plays without it.
    std::filesystem::path PersonalDirectory;
    // The signed-in account's gift records (the lobby's gift-code service) for the room's store, which binds and
    // claims store cash with them; none (or null): the store's gift tab stays hidden.
    std::function<std::shared_ptr<Session::StoreDay::IAccountGifts>()> AccountGifts;
    // Seals the account's personal file (CreatePersonalStore); null: the game's save protection.
    std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> PersonalProtection;
    // Captures (true) or releases the window's mouse; empty: nothing to capture.
    std::function<void(bool)> CaptureMouse;
    // The settings panel's 返回大厅 once confirmed: leaves the room; empty: the application controller's leave,
    // as the lobby's exit does (the room's departure, the scene, the room's network stage).
    std::function<void()> LeaveRoom;
    // The application's transition overlay covers the screen (entering, leaving or losing the room): gameplay
    // input is blocked meanwhile; none: never.
    std::function<bool()> TransitionCovers;
    // The application's device settings the room's settings panel changes; none (or null): a service of its own.
    std::function<std::shared_ptr<Settings::LocalSettingsService>()> DeviceSettings;
    // Whether the window's audio output plays; false: the room's volume sliders are locked and say why.
    std::function<bool()> AudioOutput;
    // The application's analytics user id, which the room's settings panel copies; empty: not offered.
    std::function<std::string()> AnalyticsIdentity;
    // The advert process's program the room's store plays rewarded videos through; empty: the one beside the
    // game (AdSandboxBesideExecutable), none there: the earn button says adverts are unavailable.
    std::filesystem::path AdSandbox;
    // The application's analytics front the room's store reports to (store, participation, presence and
    // progress events); none (or null): the store reports nothing.
    std::function<std::shared_ptr<Analytics::IAnalytics>()> AnalyticsFront;
    // The store id a host's store of (owner, save id) gives its analytics events (the lobby's pseudonymous key);
    // none: the store's slot id.
    std::function<std::string(const std::string& owner, const std::string& saveId)> AnalyticsStoreId;
    // A new profile-card service of the platform for each room (the platform's CreateSocialProfiles when it
    // supports social profiles); none (or null): the room shows no profile buttons.
    std::function<std::unique_ptr<App::Services::IGamePlayerSocialService>()> CreateSocialProfiles;
    // The platform stand-in's cards to draw in the room's store; none (or null): none drawn.
    std::function<std::shared_ptr<GameProfileCards>()> ProfileCards;
    // Host, the window's test switches as in its own store: the boss phone rings (--pwk-boss-calls=no: it does
    // not); a new store starts prepared for the business tree (--pwk-prepared-store=business, game_prepared_store.hpp).
    bool BossCalls = true;
    bool PreparedBusiness = false;
    // The claw machine opens on the first day (--pwk-activities, for the window's tests).
    bool Activities = false;
    // Single player's store is about to be composed: the account's personal progress is made ready for it (an
    // earlier version's single-player file of the profile moved in once); none: nothing.
    std::function<void()> PrepareSinglePlayer;
};

class GameRoomComposition final : public App::Controller::IZadEziRoomComposition {
public:
    static constexpr const char* GameplaySceneId = "StorePrototype";

    GameRoomComposition(Engine::EngineInstance& engine, GameRoomSettings settings);
    GameRoomComposition(const GameRoomComposition&) = delete;
    GameRoomComposition& operator=(const GameRoomComposition&) = delete;
    ~GameRoomComposition() override;

    // The content identity the room's devices compare: the packaged tables' balance (with the business day) and
    // the text filter's tag. Raises with the content's error.
    void ConfigureRuntimeSettings(Runtime::ProjectRuntimeSettings& settings);

    // The store page's check of a store copy downloaded from the cloud: read and restored on a throwaway store
    // day of the rooms' content, as a host restores its own checkpoint; raises the restore's error (or the
    // content's) for a copy the room could not open.
    void ValidateImportedStore(const Persistence::Documents::SaveDocument& document);

    std::optional<std::string> SelectedStoreTitle() const override;
    // Makes the room's device (raises with the content's or the device's error) and adds its modules.
    void CollectRuntimeModules(App::Runtime::ZadEziRuntimeFactory::ModuleList& modules,
                               App::Runtime::ZadEziLobbyRole role) override;
    void ConfigureAuthority(Server::Entry::AuthorityServerEntry& server) override;
    void ConfigureReplica(Client::Replication::ClientReplicaRegistry& registry) override;
    void BindRuntime(App::Runtime::ZadEziRuntimeHandle& handle, App::Lobby::ZadEziLobbyRuntimeModule& lobby) override;
    // BindRuntime's part of the lobby module (which outlives the binding): its advert question answers whether the
    // room's store shows a rewarded advert now, and its failed removals of a player are the store's error tips;
    // until ReleaseRuntime (the question then answers false, a failure shows nothing).
    void BindLobby(App::Lobby::ZadEziLobbyRuntimeModule& lobby);
    // Only GameplaySceneId is known; another id faults.
    Foundation::Threading::Task<void> LoadGameplaySceneAsync(const std::string& sceneId,
                                                             App::Runtime::ZadEziRuntimeHandle& handle) override;
    Foundation::Threading::Task<void> UnloadGameplaySceneAsync() override;
    // The store's departure without its network stage (the controller leaves the room afterwards), forced as
    // `reason` says: false when the player chose to stay.
    Foundation::Threading::Task<bool> PrepareToLeaveAsync(const App::Controller::ZadEziLeaveReason& reason) override;
    void ReleaseRuntime() override;
    // The local player's progress in the room's personal session (the profile its replica holds, the store's
    // key, whether it was imported); none for another player or while the device keeps no personal file.
    std::optional<App::Controller::ZadEziRoomPersonalCopy> RoomPersonalCopy(const std::string& playerId) const override;
    // The store takes part in personal progress when its tables have the wardrobe rows and career progress.
    bool TakesPersonalProgress() const override;
    // The account's personal file in `directory` (made when missing) with the tables' wardrobe and career rules;
    // null when the store takes no part in personal progress.
    std::shared_ptr<Features::Personal::Storage::PersonalProgressStore> CreatePersonalStore(
        const std::filesystem::path& directory, const std::string& owner, const std::string& playerId) override;
    // The lobby's home coupons over the account's personal file `store` (which outlives them): the tables'
    // balance and wardrobe rules, the system clock; null when the store takes no part in personal progress.
    std::unique_ptr<App::Controller::LobbyCouponRewards> CreateLobbyCoupons(
        Features::Personal::Storage::PersonalProgressStore& store);
    // The tables' wardrobe rules (the lobby's milestone outfits), new on every call; null without wardrobe rows.
    std::shared_ptr<const Features::Personal::Shared::WardrobeRules> LobbyWardrobeRules();
    // The advert settings the lobby's home video requests with (the same the rooms' stores use).
    Features::RewardedAds::Integration::MediationSettings LobbyAdsSettings() const;
    // The outfits' art the lobby's coupon milestones show (the store's wardrobe catalog, made once).
    const std::vector<Features::Personal::Client::WardrobeVisualEntry>& LobbyWardrobeVisuals();
    // The signed-in player's personal progress: the room's personal session (on the host and on a guest) reads
    // and writes through it, in this room and every later one, instead of a file of its own.
    void BindPersonalStore(std::shared_ptr<Features::Personal::Sync::PersonalProgressService> service) override;
    void ReleasePersonalStore() override;
    // A guest's store takes the player id its handshake gave it (nothing before), then the bound personal
    // progress when that is the room's player's; the host's took its id and file as its session activated.
    void BindRoomPersonal() override;

    // The engine the room's store runs in.
    Engine::EngineInstance& Engine() const noexcept { return _engine; }
    // The room's device while a room is composed.
    Session::StoreRoom::StoreRoomDevice* Device() const noexcept { return _device.get(); }
    // The room's social binding and the profile card drawn on the store.
    const GameRoomSocial& RoomSocial() const noexcept { return _roomSocial; }
    // The gameplay scene shows the store.
    bool GameplayLoaded() const noexcept { return _onScreen; }
    // The composed room is the single-player store (a room of one over the local session), from its binding to
    // the runtime until its release.
    bool SinglePlayer() const noexcept { return _singlePlayer; }
    // The failure of a single-player store that could not be opened (its save refused as the device restored it;
    // the file is left as it is), kept until taken: the lobby refuses the choice with it. Null: none.
    const std::exception_ptr& RefusedStore() const noexcept { return _refusedStore; }
    std::exception_ptr TakeRefusedStore() noexcept { return std::exchange(_refusedStore, nullptr); }
    // Called as the store on screen is let go, before anything of it goes (what plays it goes first); none: nothing.
    void SetStoreGoing(std::function<void()> going) { _storeGoing = std::move(going); }
    // The window's store on the gameplay scene while it is loaded, else null.
    GameStoreUi* Ui() const noexcept { return _ui.get(); }
    // The settings panel and its launcher over the window's store while it is loaded, else null.
    GameSettings* SettingsPanel() const noexcept { return _sceneScope ? _sceneScope->Settings() : nullptr; }
    // The room players panel's room buttons (invite, copy the room code, back to the lobby) while the store is
    // loaded, else null.
    Features::RoomPlayers::Client::UI::RoomSessionPresenter* RoomSession() const noexcept {
        return _sceneScope ? _sceneScope->RoomSession() : nullptr;
    }
    // The store's day lighting while the gameplay scene is loaded (bound by the HUD), else null.
    Features::StoreDay::Client::StoreDayLighting* Lighting() const noexcept { return _lighting.Get(); }
    // The customers' figures walking on the store's mesh while the gameplay scene is loaded, else null.
    const GameStoreCustomers* Customers() const noexcept { return _customers.get(); }
    // The gameplay scene's store (from the scene's load until the runtime is released) and its players (while
    // the scene is loaded), else null.
    Session::StoreScene::StoreScene* Store() const noexcept { return _store.get(); }
    Session::StoreRoom::StoreRoomPlayers* Players() const noexcept { return _players.get(); }
    // The last departure (null before the first).
    const GameDeparture* Departure() const noexcept { return _departure.get(); }
    // What the window's close (or SIGTERM) does while a room's store is composed (the composition holds the
    // application's close handler from then until the runtime's release): `leave` leaves the room as the
    // application closes and calls the quit it is given afterwards. None: the application quits at once.
    void SetLeaveOnClose(std::function<void(std::function<void()> quit)> leave) { _leaveOnClose = std::move(leave); }

private:
    void LoadContent();
    GameDepartureStages DepartureStages();
    void ReleaseStoreScene();
    // The scene's bindings over the loaded store: the settings panel with its 返回大厅, then the room players
    // panel's room buttons over the application's invite, room code and leaving.
    void BindSceneScope();
    void LeaveRoom();
    void ReleaseLobby();
    // A guest's store sessions take the player id the room's handshake gave it (before the personal gate and the
    // scene's load bind the personal file); `quiet`: nothing is said while the room has given none yet.
    void TakeGuestPlayerId(bool quiet = false);
    // Hands the bound personal progress to the composed device's store (once per device).
    void BindDevicePersonal();

    Engine::EngineInstance& _engine;
    GameRoomSettings _settings;
    std::optional<Session::StoreRoom::StoreRoomContent> _content;
    std::unique_ptr<Session::StoreRoom::StoreRoomDevice> _device;
    Session::StoreRoom::StoreRoomDevice::CompositionParts _parts;
    Foundation::Subscription _preparingHost;
    std::unique_ptr<Session::StoreScene::StoreScene> _store;
    std::unique_ptr<Session::StoreRoom::StoreRoomPlayers> _players;
    std::unique_ptr<GameStoreCustomers> _customers;
    Engine::ObjectRef<Features::StoreDay::Client::StoreDayLighting> _lighting;
    std::unique_ptr<GameStoreUi> _ui;
    std::unique_ptr<GameStoreSceneBindings> _sceneScope;  // the store's part of its scene's scope
    std::unique_ptr<GameRoomStatus> _status;  // the room and the others' plates as this window sees them
    // Blocks the players' gameplay input while the transition overlay covers the store (each frame it is loaded).
    Foundation::Subscription _transitionBlock;
    bool _transitionBlocked = false;
    Foundation::Subscription _quitting;  // the window closes: the scene's bindings go first
    Engine::Scene _gameplayScene;
    bool _onScreen = false;
    Engine::Scene _lobbyScene;
    std::unique_ptr<GameDeparture> _departure;
    Foundation::Subscription _departureWatch;
    std::function<void(std::function<void()> quit)> _leaveOnClose;
    bool _closeHandlerSet = false;  // the application's close handler is this composition's
    bool _businessPrepared = false;
    bool _singlePlayer = false;
    std::exception_ptr _refusedStore;
    std::function<void()> _storeGoing;  // the content took the prepared store's changes (once, for every room)
    // A single-player room says what its store and the account's progress in it hold (WatchStoreProgress).
    Foundation::Subscription _progressWatch;
    std::shared_ptr<Features::Personal::Sync::PersonalProgressService> _personalService;
    const Features::Personal::Sync::PersonalProgressService* _devicePersonal = nullptr;  // what the device has
    std::optional<std::vector<Features::Personal::Client::WardrobeVisualEntry>> _lobbyWardrobeVisuals;
    // The room's social binding and cards (released before the device goes).
    GameRoomSocial _roomSocial;
    // What the lobby module's advert question and failure subscription reach: the room's store until released.
    struct LobbyLink {
        Session::StoreDay::StoreDayRuntimeSession* Store = nullptr;
    };
    std::shared_ptr<LobbyLink> _lobbyLink;
    Foundation::Subscription _moderationFailed;
};

}  // namespace Quorvane::Pellowick::Apps::Game
