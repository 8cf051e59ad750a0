#pragma once

// The store in the game window: the packaged content, the store scene built in
// code, the local device of a store room over the localhost transport (the
// host by default, or a guest of a local host), the scripted players the
// switches ask for, the customers' figures walking on the scene's navigation
// mesh (bound by the store day: on a guest they follow the host's motion), the
// players (the scene's player root: the local player walking and acting through the interaction runtime,
// every other player of the room drawn where its poses put it), the live lanes
// and boxes, and the HUD with the day summary and the management tablet.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/foundation/event.hpp"
#include "core/foundation/threading/task.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/text_label.hpp"
#include "features/customers/scene/customer_scene_ports.hpp"
#include "features/customers/scene/player_feature_root_scene_player.hpp"
#include "features/customers/walking/scene/customer_navigation_agents.hpp"
#include "features/store_day/hud/door/store_day_client_surface.hpp"
#include "construction/game_construction.hpp"
#include "store/game_controls.hpp"
#include "store/game_departure.hpp"
#include "hud/game_hud.hpp"
#include "platform/game_player_id.hpp"
#include "platform/game_pointer.hpp"
#include "store/game_pricing.hpp"
#include "store/game_store_ui.hpp"
#include "tablet/game_tablet.hpp"
#include "store/game_tutorial.hpp"
#include "session/store_room/store_room_content.hpp"
#include "session/store_room/store_room_device.hpp"
#include "app/profile/player_profile.hpp"
#include "app/lobby_view/lobby_transition_view.hpp"
#include "session/store_bots/store_bot_driver.hpp"
#include "session/store_day/wiring/gifts/account_gifts.hpp"
#include "session/store_room/store_room_interaction.hpp"
#include "session/store_room/store_room_players.hpp"
#include "session/store_scene/store_scene.hpp"

namespace Quorvane::Pellowick::Apps::Game {

struct GameStoreOptions {
    std::optional<std::int32_t> JoinPort;  // a guest of the host on this port; the host otherwise
    std::int32_t Port = 0;                 // the host's port (0: any free one)
    std::set<std::string> Bots;            // pricer, opener, cashier, voter
    std::int32_t DaySeconds = 0;           // 0: the tables' business day
    std::int32_t BotGuests = 0;            // host: local-session guest processes whose bots fill the other seats
    std::filesystem::path DataDirectory;
    std::filesystem::path SaveDirectory;  // the host's; a new temporary folder when empty
    // A store slot's store (from the lobby): its checkpoint is the slot's file in SaveDirectory (the account's
    // folder) under this save id and owner; empty: the folder's own store.
    std::string SaveId;
    std::string SaveOwner;
    // Host: the slot's name and when it was given (Unix ms), the store's name; none: the one saved with it.
    std::optional<std::string> SlotTitle;
    std::int64_t SlotTitledAt = 0;
    std::optional<std::string> PlayerId;  // a joining window's id (--pwk-player-id=); else its profile slot's
    std::filesystem::path ProfileDirectory;  // the profile slots' folder; GamePlayerIdentity::DefaultProfiles when empty
    // --pwk-profile=NAME: the player's own persistent folder (its id, and the host's saves unless --pwk-save-dir=),
    // held by this process alone.
    std::optional<std::string> Profile;
    // The caller (the lobby) holds the profile's and the save folder's locks for this process: none is taken again.
    bool FoldersHeld = false;
    bool BossCalls = true;     // host: the boss phone rings (--pwk-boss-calls=no: the input pilot's scripted days)
    bool GuestsManage = true;  // host: joining players get the management right (--pwk-guests-manage=no: none does)
    // Host (--pwk-prepared-store=business, for the window's tests): a new store starts at level 3 with cash for the
    // business tree and its tree open from the first day (game_prepared_store.hpp).
    bool PreparedBusiness = false;
    // (--pwk-activities, for the window's tests): the claw machine opens on the first day instead of the tables'
    // unlock day, as the headless session's activities switch does.
    bool Activities = false;
    // The advert process program (--pwk-ad-sandbox=); empty: pellowick-ad-sandbox beside the game, else no adverts.
    std::filesystem::path AdSandbox;
    // Captures (true) or releases the mouse (the window's relative mouse mode); unset: nothing to capture.
    std::function<void(bool)> CaptureMouse;
    // Host, a store the lobby chose: the signed-in account's personal progress (the lobby's, in the account's
    // folder). The host then plays as the account's player and the store's personal session reads and writes
    // this one file, as a room's store does, instead of a file of the profile's; held "in a room" while the store
    // runs. Null: the personal folder above.
    std::shared_ptr<Features::Personal::Sync::PersonalProgressService> AccountPersonal;
    // Host, with AccountPersonal: the account's gift records (the lobby's gift-code service), so store cash is
    // bound to this store and claimed in it; null: the store's gift tab stays hidden.
    std::shared_ptr<Session::StoreDay::IAccountGifts> AccountGifts;
    // Host, a store the lobby chose: the application's analytics front (the lobby controller's), which the store's
    // store-day, participation, presence and progress events go to; null: the store reports nothing.
    std::shared_ptr<Analytics::IAnalytics> Analytics;
    // With Analytics: the store id its events carry (the lobby's pseudonymous key of the slot); none: the slot id.
    std::optional<std::string> AnalyticsStoreId;
};

class GameStore {
public:
    // Loads the content, makes the device (a host's save folder) and builds the scene in the engine's active scene
    // with the device's construction replica; raises with the content's or the device's error.
    GameStore(Engine::EngineInstance& engine, GameStoreOptions options);
    GameStore(const GameStore&) = delete;
    GameStore& operator=(const GameStore&) = delete;
    ~GameStore();

    // Composes the device, binds the scene and starts the runtime; false with `error` when it cannot (a failure
    // of `bindScene` too). `bindScene` runs once the players stand in the scene and before the window's store is
    // built on its UI root: the store scene's bindings (GameStoreSceneBindings) bind its UI binding there.
    bool Start(std::string& error, const std::function<void()>& bindScene = {});
    // Stops the runtime and releases the sessions; once.
    void Shutdown();

    Session::StoreScene::StoreScene& Scene() const { return *_scene; }
    // The scene's players (after Start).
    Session::StoreRoom::StoreRoomPlayers* Players() const { return _players.get(); }
    GameHud* Hud() const { return _ui ? &_ui->Hud() : nullptr; }
    bool IsHost() const noexcept { return !_options.JoinPort.has_value(); }
    // The local player's id: the host's, or this joining window's own.
    std::string PlayerId() const;
    // Who has the mouse, the world or the UI (after Start).
    GamePointer* Pointer() const { return _ui ? &_ui->Pointer() : nullptr; }
    const GameStoreOptions& Options() const noexcept { return _options; }
    std::int32_t Port() const;
    // The device (its replicas are what the window shows).
    const Session::StoreRoom::StoreRoomDevice* Device() const { return _device ? &*_device : nullptr; }
    Session::StoreRoom::StoreRoomDevice* Device() { return _device ? &*_device : nullptr; }
    // The local player's interaction with the store: what is aimed at, the prompts (after Start).
    Session::StoreRoom::StoreRoomInteraction* Interaction() const { return _device ? _device->Interaction() : nullptr; }
    // The window's side of the pricing panel (after Start).
    GamePricing* Pricing() const { return _ui ? &_ui->Pricing() : nullptr; }
    // The management tablet the HUD's 经营 button opens (after Start).
    GameTablet* Tablet() const { return _ui ? &_ui->Tablet() : nullptr; }
    // Construction mode and the expansion page in this window (after Start).
    GameConstruction* Construction() const { return _ui ? &_ui->Construction() : nullptr; }
    // The tutorial's highlight in this window (after Start).
    GameTutorial* Tutorial() const { return _ui ? &_ui->Tutorial() : nullptr; }
    // The device's driver (after Start): why the device stopped, when it did.
    const Session::StoreBots::StoreBotDriver* Driver() const { return _driver.get(); }
    // Leaves the store for the lobby: the departure a close runs, then `returned` in place of the quit. Joins a
    // departure that runs. A player who stays (a failed save, "留在房间") keeps playing and may leave again.
    void Leave(std::function<void()> returned);
    // The store's departures (their last result), or null before the first began.
    const GameDeparture* Departure() const { return _departure.get(); }
    // A departure runs now.
    bool Departing() const { return _departure && _departure->IsRunning(); }

private:
    // --pwk-profile=: the profile's folders (its player slots, the host's saves) and their locks; a given save
    // folder is locked too. Raises with the refusal when another process holds one.
    void TakeProfile();
    std::int32_t Seats() const;
    // A host playing as the signed-in account's player (AccountPersonal given).
    bool AccountPlayer() const noexcept;
    // Hands the device's store the account's personal progress and gift records; marks the progress held.
    void BindAccount();
    void StartBotGuests();
    void StopBotGuests();
    // What is bound to the scene, released before the engine destroys it (a window closed by the player).
    void ReleaseScene();
    // The player closes the window (or SIGTERM): the store's departure (personal progress, a host's final
    // checkpoint, the room's runtime), then the quit.
    void Close();
    // The staged departure; `ended` follows it (none: the quit).
    void Depart(std::function<void()> ended);
    GameDepartureStages DepartureStages();
    // The departure's transition and questions over the store (the lobby's transition view on the store's UI
    // root, which then blocks gameplay and frees the mouse); null when the UI root cannot show it.
    App::LobbyView::LobbyTransitionView* DepartureView();

    Engine::EngineInstance& _engine;
    GameStoreOptions _options;
    std::optional<Session::StoreRoom::StoreRoomContent> _content;
    std::unique_ptr<Session::StoreScene::StoreScene> _scene;
    std::optional<Session::StoreRoom::StoreRoomDevice> _device;
    std::unique_ptr<Session::StoreRoom::StoreRoomPlayers> _players;
    std::shared_ptr<Networking::Development::LocalhostDevelopmentWireTransport> _transport;
    std::shared_ptr<Session::StoreBots::StoreBotDriver> _driver;
    // The customer figures walking on the scene's mesh (after Start, until the scene is released).
    std::unique_ptr<GameStoreCustomers> _customers;
    // The HUD, tablet, pricing panel, construction mode and the rest of the window's store (after Start).
    std::unique_ptr<GameStoreUi> _ui;
    // The scene's day lighting over the sun (the HUD binds and renders it).
    Features::StoreDay::Client::StoreDayLighting* _lighting = nullptr;
    std::vector<App::Profile::PersistentFolderLock> _folderLocks;  // the profile's and a given save folder's
    std::optional<GamePlayerIdentity> _identity;  // a joining window's
    Foundation::Subscription _quitting;
    std::unique_ptr<GameDeparture> _departure;
    Foundation::Subscription _departureViewCreated;
    bool _departureViewAdded = false;
    bool _runtimeStopped = false;  // the departure shut the runtime down
    std::vector<int> _botGuests;  // process ids of the guests this game started
    bool _started = false;
    bool _shutDown = false;
    bool _accountHeld = false;  // the account's personal progress is marked held by this store
    Foundation::Subscription _accountWatch;
};

// Says once a second, whenever it changed, what the store of the device `device` returns holds and the local
// player's personal progress in it, with `gifts`' records bound to that store and those it paid (none: 0 each):
// "pellowick-game: the store holds cash=N; personal revision=R coupons=C labor=L manual-checkout=yes|no; gifts
// bound=B paid=P". Nothing while the device, its client or its progress is not there; ends with the subscription.
Foundation::Subscription WatchStoreProgress(Engine::EngineInstance& engine,
                                            std::function<const Session::StoreRoom::StoreRoomDevice*()> device,
                                            std::shared_ptr<Session::StoreDay::IAccountGifts> gifts);

// The personal, checkpoint and saved ("revision=N sales=M") stages of a departure over the store device that
// `device` returns when each stage runs (none: the stage has nothing to do).
void SetStoreDeviceStages(GameDepartureStages& stages, std::function<Session::StoreRoom::StoreRoomDevice*()> device,
                          Engine::EngineInstance& engine);

}  // namespace Quorvane::Pellowick::Apps::Game
