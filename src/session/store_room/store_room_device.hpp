#pragma once

// One device of a store room: the inventory, economy and store-day sessions
// composed over a host or guest runtime composition through the store's
// runtime contributors (store_room_contributors.hpp), in the list order
// player, inventory and store day, economy. A host also owns the
// store checkpoint over an offline save directory (one slot), restores that
// slot's checkpoint when asked to and it exists, and runs the customer day.
// Construction (StoreRoomConstruction) answers the store day's facility
// queries on every device; its layout is the checkpoint's section 110.
// Every device binds a store scene: the scene's customers walk either on the
// flat floor (the headless walker) or through a navigation adapter given, and
// their motion goes from the host to the guests every rendered frame (a window
// gives its customer figures and player, which the store day binds).
//
// Order: construct (a host loads the checkpoint here), Compose, BindScene,
// run the kernel through the runtime bridge, then Shutdown after the runtime
// stopped. The device outlives its composition's server. Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/persistence/sections/save_section_registry.hpp"
#include "content/persistence/serialization/save_payload_protection.hpp"
#include "content/persistence/storage/save_checkpoint_writer.hpp"
#include "content/persistence/storage/save_repository.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/scheduling/monotonic_clock.hpp"
#include "core/runtime/compositions/runtime_composition.hpp"
#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "core/runtime/transport/wire_transport.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene.hpp"
#include "features/economy/session/economy_runtime_session.hpp"
#include "features/inventory/session/inventory_runtime_session.hpp"
#include "features/inventory/ui/delivery/inventory_delivery_scene_settings.hpp"
#include "session/store_day/checkpoint/store_checkpoint_module.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/world/shopping_scene_ports.hpp"
#include "session/store_room/store_room_construction.hpp"
#include "session/store_room/store_room_contributors.hpp"
#include "session/store_room/store_room_economy_contributor.hpp"
#include "session/store_room/store_room_inventory_contributor.hpp"
#include "session/store_room/store_room_player_contributor.hpp"
#include "session/store_room/store_room_flyers.hpp"
#include "session/store_room/store_room_content.hpp"
#include "session/store_room/store_room_customer_walking.hpp"
#include "session/store_room/store_room_saves.hpp"
#include "session/store_room/store_room_services.hpp"
#include "session/store_scene/store_scene_boss_phone.hpp"
#include "session/store_scene/store_scene_begging.hpp"
#include "session/store_scene/store_scene_drones.hpp"
#include "session/store_scene/store_scene_shelves.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

class StoreRoomInteraction;
class StoreRoomPricing;
class StoreRoomPlayers;
class StoreRoomHandcart;

inline constexpr const char* StoreRoomHostPlayerId = "host";
inline constexpr const char* StoreRoomGameplaySceneId = "StorePrototype";

struct StoreRoomSettings {
    bool Host = true;
    std::string PlayerId = StoreRoomHostPlayerId;  // a guest's own id
    std::int32_t GuestCount = 1;                   // the room's guest seats (1 to 3)
    std::string BuildVersion = "0.1.0";
    std::string AssetCatalogVersion = "1";
    // Host: the save directory (required), its slot and the checkpoint's owner; an account's store slot sets
    // all three with UseAccountStore (store_room_saves.hpp).
    std::filesystem::path SaveDirectory;
    std::string SlotId = "store-1";
    std::string OwnerPlayerId = StoreRoomHostPlayerId;
    // Host: the store's key in personal progress (career ledger, gifts bound to the store); an account's store
    // slot's is PersonalProgressWire::AccountStoreKey (UseAccountStore); empty: StoreRoomStoreKey(host, SlotId).
    std::string StoreKey;
    // Host: where an earlier layout kept this store; moved into the slot at construction when the slot holds
    // nothing yet (MoveEarlierStore).
    std::optional<StoreRoomEarlierSave> EarlierSave;
    // Host: restore the slot's checkpoint when one is stored (a new store otherwise).
    bool RestoreCheckpoint = false;
    // Host: the chosen store slot's name and when it was given (Unix ms): the store's name, for a new store and
    // over the one saved with a restored store; none: the saved name (a new store's default).
    std::optional<std::string> SlotTitle;
    std::int64_t SlotTitledAt = 0;
    // Host: the room's transport vouches for its players' ids (a room through the platform): a seller keeps the
    // selling right through leaving and coming back, and the right is saved with the store. False (the local
    // network, the development localhost): a seller's right ends with its leaving.
    bool IdentitiesVerified = false;
    // Host: the periodic checkpoint, in seconds of play; every change of the day's number or phase and every
    // request also saves.
    double CheckpointIntervalSeconds = StoreDay::StoreCheckpointModule::DefaultIntervalSeconds;
    // Host: what seals the checkpoint and opens a stored one (an unsealed older file still opens and is written
    // sealed from then on); none: the installation's save keys, looked up at the first seal or read.
    std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> SaveProtection;
    // Host, development: every checkpoint write waits this long once its staging file is written, before it is
    // committed (the kill tests stop the host in the middle of a write); 0: no wait.
    double StagedWritePauseSeconds = 0.0;
    // Host, a new store only (nothing restored): what it starts with in development runs and tests.
    using NewStoreStart = StoreRoomNewStore;
    NewStoreStart NewStore;
    // The player's personal folder, advert process and analytics front (StoreRoomServices); none given: personal
    // progress in a host's <SaveDirectory>/personal/<PlayerId> only, no adverts, nothing reported.
    StoreRoomServiceSettings Services;
    // Host: the boss's calls ring at the scene's phone and a waiting call holds the opening back until a player
    // answers it there. Off for development runs and tests that play without the boss: the host's phone makes no
    // call (the intro counts as heard), so no device rings, shows the phone's line or is held back, and the host
    // takes its scene's phone away before binding.
    bool BossCalls = true;
};

// How the scene's customers find their way (BindScene). Without a navigation, the flat floor. With a surface, the
// host's customers walk on it as crowd agents between the points (StoreRoomCustomerWalking); without one, the
// scene's own customer presentation (or, lacking that, the headless walker) answers.
struct StoreRoomMotion {
    std::shared_ptr<StoreDay::IShoppingNavigation> Navigation;
    Engine::Navigation::NavigationSurface* Surface = nullptr;
    StoreRoomCustomerPoints Points;
    // Where ordered boxes are stacked (its stack ground, else its drop spots); none: a row beside (10.5, 0, -17.3).
    Session::Inventory::InventoryDeliverySceneSettings* Delivery = nullptr;
    // A window's customer figures and the local player: both given, the store day binds them (and the customer
    // motion to the player's presentation tick); otherwise the motion runs on every rendered frame.
    Features::Customers::Client::CustomerPresentationSceneRoot* Customers = nullptr;
    Features::Customers::Client::ICustomerScenePlayer* Player = nullptr;
    // The store scene: its shelves follow the mirrored inventory (shelves built or sold at run time), and the
    // store day's shopping world takes the built ones.
    StoreScene::StoreScene* Scene = nullptr;
    // With the scene: the local player acts on it through the interaction runtime (StoreRoomInteraction), as the
    // window's players (given, kept by the caller until Shutdown) or, with ScriptedPlayer, a player root of the
    // device's own whose local player the scripted players move (it sends no pose: they send their own); the
    // device then ticks the store's HUD work (personal progress, adverts, gifts) every rendered frame.
    StoreRoomPlayers* Players = nullptr;
    bool ScriptedPlayer = false;
};

class StoreRoomDevice {
public:
    // Raises when the host has no save directory or its stored checkpoint cannot be restored.
    StoreRoomDevice(const StoreRoomContent& content, StoreRoomSettings settings);
    StoreRoomDevice(const StoreRoomDevice&) = delete;
    StoreRoomDevice& operator=(const StoreRoomDevice&) = delete;
    ~StoreRoomDevice();

    // The host or guest composition over `transport`; `modules` (a driver) join the device's own.
    std::shared_ptr<Runtime::RuntimeComposition> Compose(
        std::shared_ptr<Networking::Transport::IWireTransport> transport,
        std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock,
        const Runtime::RuntimeCompositionFactory::ModuleList& modules = {});

    // What an outside runtime factory composes the device from: its launch options (a copy the factory may
    // change), the contributors' authority (host) and replica callbacks, and the runtime modules (the device's,
    // then the ones given to ComposeThrough).
    struct CompositionParts {
        std::shared_ptr<Runtime::RuntimeLaunchOptions> Options;
        Runtime::RuntimeCompositionFactory::ConfigureAuthority ConfigureAuthority;
        Runtime::RuntimeCompositionFactory::ConfigureReplica ConfigureReplica;
        Runtime::RuntimeCompositionFactory::ModuleList Modules;
    };
    using Composer = std::function<std::shared_ptr<Runtime::RuntimeComposition>(CompositionParts parts)>;
    // The composition `compose` builds from the parts (a room's runtime factory), bound to the contributors as
    // Compose binds its own. The composer must call the callbacks of the parts' only from the composition.
    std::shared_ptr<Runtime::RuntimeComposition> ComposeThrough(
        const Composer& compose, const Runtime::RuntimeCompositionFactory::ModuleList& modules = {});
    // The same in two steps, for a runtime its owner composes before the store joins it (a room the application
    // runs): the parts first (the owner calls their callbacks while composing), then the composition built from
    // them. Both raise when the device is composed already; BindComposition also on a null composition.
    CompositionParts PrepareComposition(const Runtime::RuntimeCompositionFactory::ModuleList& modules = {}) const;
    void BindComposition(std::shared_ptr<Runtime::RuntimeComposition> composition);
    void BindScene(Engine::EngineInstance& engine, Engine::Scene scene, StoreRoomMotion motion = {});
    // After Compose: construction mode and live previews over `scene`, kept by the caller until Shutdown; a preview
    // on one of the `remotePositions` (the other players' bodies now; none: nobody in the way) is refused.
    void BindConstructionMode(Construction::Mode::IConstructionModeScene& scene,
                              Construction::Mode::ConstructionModeSettings settings = {},
                              Construction::Mode::ConstructionLivePreviewState::RemotePositions remotePositions = {});
    // Unbinds the scene and disposes the sessions; call once the runtime has stopped.
    void Shutdown();
    // Lets go of the players given to BindScene (the interaction over them goes first); before they go.
    void ReleasePlayers();
    // The store's sessions (inventory, economy, store day) take the local player id the room gave this device
    // (a host's as its session activates, a guest's once its handshake began); a blank id changes nothing.
    void RefreshLocalPlayerId(std::string_view playerId);

    bool IsHost() const noexcept { return _settings.Host; }
    const StoreRoomSettings& Settings() const noexcept { return _settings; }
    const StoreRoomContent& Content() const noexcept { return _content; }
    // Host: the checkpoint restored at construction, if any.
    const std::optional<StoreDay::StoreCheckpointState>& Restored() const noexcept { return _saved.Restored; }
    // Host: a checkpoint document of this slot decoded as a restore decodes it (the document the checkpoint module
    // reports written, so what the file holds is known without reading it back); StoreCheckpointState::FromDocument's
    // errors. InvalidOperationError on a device without a save.
    StoreDay::StoreCheckpointState DecodeCheckpoint(const Persistence::Documents::SaveDocument& document) const;

    const std::shared_ptr<Session::Inventory::InventoryRuntimeSession>& Inventory() const noexcept {
        return _inventory.Inventory();
    }
    const std::shared_ptr<Session::Economy::EconomyRuntimeSession>& Economy() const noexcept {
        return _economy.Economy();
    }
    StoreDay::StoreDayRuntimeSession* Store() const noexcept { return _inventory.Store(); }
    // The construction replica exists from construction on, so the store scene's shell can follow it.
    StoreRoomConstruction& Construction() const noexcept { return *_economy.Construction(); }
    // Host only.
    const std::shared_ptr<StoreDay::StoreCheckpointModule>& Checkpoint() const noexcept {
        return _economy.Checkpoint();
    }
    // Host: the sections its checkpoint captures, frozen once the authority is configured.
    const std::shared_ptr<Persistence::Sections::SaveSectionRegistry>& Saves() const noexcept {
        return _economy.Saves();
    }
    const std::shared_ptr<Persistence::Storage::SaveRepository>& Repository() const noexcept {
        return _saved.Repository;
    }
    // Host: the revision of the last checkpoint written, once its write completed (before any: the restored
    // revision, 0 for a new store). Any thread.
    std::int64_t SavedCheckpointRevision() const { return _economy.SavedCheckpointRevision(); }
    // Host: a checkpoint is being written on its worker now. Any thread.
    bool IsCheckpointWriting() const { return _economy.IsCheckpointWriting(); }
    const std::shared_ptr<Runtime::RuntimeComposition>& Composition() const noexcept { return _composition; }
    // The player's services given to the store (made with the device).
    const StoreRoomServices& Services() const noexcept { return *_services; }
    // The personal folder in use, empty when this device plays without personal progress.
    const std::filesystem::path& PersonalDirectory() const noexcept { return _personalDirectory; }
    // Host with a navigation surface: the customers' walking agents.
    StoreRoomCustomerWalking* CustomerWalking() const noexcept { return _walking; }
    // The local player's interaction with the bound scene (BindScene with players), else null.
    StoreRoomInteraction* Interaction() const noexcept { return _interaction.get(); }
    // The players of the scripted player (BindScene with ScriptedPlayer), else null.
    StoreRoomPlayers* ScriptedPlayers() const noexcept { return _scriptedPlayers.get(); }
    // The pricing gun's lane actions, price labels and panel in the bound scene (BindScene with a scene), else null.
    StoreRoomPricing* Pricing() const noexcept { return _economy.Pricing(); }
    // The scene's shared handcart (BindScene with a scene that has one), else null.
    StoreRoomHandcart* Handcart() const noexcept { return _handcart.get(); }
    // The flyer packs drawn in the players' hands, or null without a scene rack or players.
    StoreRoomFlyers* CarriedFlyers() const noexcept { return _carriedFlyers.get(); }
    // The composition's player module ("presentation.player"), which attaches, ticks and pauses the players' root.
    Features::Player::Replication::PlayerGameplayRuntimeModule* PlayerModule() const noexcept {
        return _player.Module();
    }
    // The pose bridge the player module is bound with; the scene's players point it at their own.
    const std::shared_ptr<StoreRoomPoseBridge>& PlayerPoses() const noexcept { return _player.PoseBridge(); }

private:
    StoreGameplayScene GameplayScene() const;

    const StoreRoomContent& _content;
    StoreRoomSettings _settings;
    // Host: the save repository and the checkpoint restored at construction.
    StoreRoomSavedStore _saved;
    PlayerRuntimeContributor _player;
    InventoryRuntimeContributor _inventory;
    EconomyRuntimeContributor _economy;
    // The contributors in list order, and the runtime modules they collected.
    std::vector<IStoreRuntimeContributor*> _contributors;
    Runtime::RuntimeCompositionFactory::ModuleList _modules;
    std::filesystem::path _personalDirectory;
    std::unique_ptr<StoreRoomServices> _services;
    std::shared_ptr<Runtime::RuntimeComposition> _composition;
    // The scene BindScene bound, for the contributors' unloading.
    Engine::EngineInstance* _engine = nullptr;
    Engine::Scene _scene;
    StoreScene::StoreScene* _storeScene = nullptr;
    StoreRoomCustomerWalking* _walking = nullptr;
    std::unique_ptr<StoreScene::StoreSceneShelves> _shelves;
    // The scene's drone pads, registered with the store day while the scene is bound.
    StoreScene::StoreSceneDrones* _drones = nullptr;
    StoreScene::StoreSceneBegging* _begging = nullptr;
    StoreScene::StoreSceneCheckouts* _checkouts = nullptr;
    StoreScene::StoreSceneBuiltRacks* _builtRacks = nullptr;
    // Released before the scene: the interaction first, then the scripted player's root.
    std::unique_ptr<StoreRoomPlayers> _scriptedPlayers;
    std::unique_ptr<StoreRoomInteraction> _interaction;
    // The scene's handcart following the replica (released with the players it reads).
    std::unique_ptr<StoreRoomHandcart> _handcart;
    // The flyer packs the players carry (released with the players it reads).
    std::unique_ptr<StoreRoomFlyers> _carriedFlyers;
    // The scene's phone lamp, blinking while a call waits.
    Engine::ObjectRef<StoreScene::StoreSceneBossPhoneLamp> _phoneLamp;
    // Each rendered frame's seconds, for the customer motion between devices.
    Foundation::Event<float> _presentationTicked;
    Foundation::Subscription _frame;
    // With the scripted player: the store's HUD tick, which a window's HUD gives otherwise.
    Foundation::Subscription _hudFrame;
    Foundation::Subscription _secondDroneBought;  // selects the second drone's pad once it is unlocked
    bool _sceneBound = false;
    bool _shutDown = false;
};

}  // namespace Quorvane::Pellowick::Session::StoreRoom
