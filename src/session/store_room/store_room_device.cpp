#include "session/store_room/store_room_device.hpp"

#include <chrono>
#include <iostream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "content/persistence/game/game_save_protection.hpp"
#include "content/persistence/serialization/persistence_json_codec.hpp"
#include "content/persistence/storage/atomic_local_save_store.hpp"
#include "core/crypto/random.hpp"
#include "core/foundation/text.hpp"
#include "features/customers/server/headless_customer_walker.hpp"
#include "engine/core/frame_loop.hpp"
#include "engine/core/log.hpp"
#include "features/claw/ui/claw_controls_view.hpp"
#include "presentation/ui/ui_view_catalog.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "features/inventory/scene/inventory_scene_binding.hpp"
#include "features/progression/shared/business_operating_effects.hpp"
#include "session/store_room/store_room_gifts.hpp"
#include "session/store_room/store_room_handcart.hpp"
#include "session/store_room/store_room_interaction.hpp"
#include "session/store_room/store_room_players.hpp"
#include "session/store_room/store_room_pricing.hpp"
#include "session/store_room/store_room_scene.hpp"
#include "session/store_day/wiring/auto_purchase/auto_purchase_wiring.hpp"
#include "session/store_day/wiring/boss_phone/boss_phone_wiring.hpp"
#include "session/store_day/wiring/construction/construction_wiring.hpp"
#include "session/store_day/wiring/gifts/gifts_wiring.hpp"
#include "session/store_day/wiring/handcart/handcart_wiring.hpp"
#include "session/store_day/wiring/social/social_wiring.hpp"
#include "session/store_day/wiring/licence/licence_wiring.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"
#include "session/store_day/wiring/social/social_wiring.hpp"
#include "session/store_day/wiring/customers/customer_motion_wiring.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"
#include "session/store_day/wiring/drone/drone_wiring.hpp"
#include "session/store_day/wiring/combat/combat_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

// A host's repository over its save directory and, when it restores, the slot's checkpoint.
StoreRoomSavedStore OpenSavedStore(const StoreRoomContent& content, const StoreRoomSettings& settings) {
    StoreRoomSavedStore saved;
    if (!settings.Host) {
        return saved;
    }
    if (settings.SaveDirectory.empty()) {
        throw std::invalid_argument("A store host needs a save directory.");
    }
    std::filesystem::create_directories(settings.SaveDirectory);
    // An earlier device of the slot still open has written its last before this one reads the slot.
    TakeOverSaveSlot(settings.SaveDirectory, settings.SlotId);
    auto protection =
        settings.SaveProtection ? settings.SaveProtection : Game::Persistence::GameSaveProtection::OnFirstUse();
    auto codec = std::make_shared<const Persistence::Serialization::PersistenceJsonCodec>(64, protection);
    saved.Codec = codec;
    auto store = std::make_shared<Persistence::Storage::AtomicLocalSaveStore>(settings.SaveDirectory);
    if (settings.StagedWritePauseSeconds > 0.0) {
        store->SetStagedHook([pause = settings.StagedWritePauseSeconds](std::string_view) {
            std::this_thread::sleep_for(std::chrono::duration<double>(pause));
        });
    }
    saved.Repository = std::make_shared<Persistence::Storage::SaveRepository>(std::move(store), codec);
    if (settings.EarlierSave) {
        MoveEarlierStore(*saved.Repository, codec, settings.SlotId, settings.OwnerPlayerId, *settings.EarlierSave);
    }
    if (settings.RestoreCheckpoint) {
        saved.Restored = StoreDay::StoreCheckpointState::Load(saved.Repository.get(), codec, settings.SlotId,
                                                              settings.OwnerPlayerId, false);
        if (saved.Restored) {
            saved.Restored->ValidateLayoutLinks(content.Buildables.get(), StoreScene::StoreSceneStaffArea::SlotIds());
        }
    }
    return saved;
}

EconomyContributorSettings EconomySettingsOf(const StoreRoomSettings& settings) {
    EconomyContributorSettings economy;
    economy.SaveDirectory = settings.SaveDirectory;
    economy.SlotId = settings.SlotId;
    economy.OwnerPlayerId = settings.OwnerPlayerId;
    economy.CheckpointIntervalSeconds = settings.CheckpointIntervalSeconds;
    economy.NewStore = settings.NewStore;
    return economy;
}

std::shared_ptr<Runtime::RuntimeLaunchOptions> MakeOptions(const StoreRoomSettings& settings,
                                                           const std::string& catalogHash) {
    if (settings.Host) {
        auto options = std::make_shared<Runtime::RuntimeLaunchOptions>(Runtime::RuntimeLaunchOptions::CreateHost(
            StoreRoomHostPlayerId, "host-instance", settings.BuildVersion, settings.AssetCatalogVersion, catalogHash));
        options->MaxPlayers = settings.GuestCount + 1;
        return options;
    }
    auto options = std::make_shared<Runtime::RuntimeLaunchOptions>();
    options->Topology = Runtime::RuntimeTopology::Guest;
    options->LocalPlayerId = settings.PlayerId;
    // A new instance for every device: a guest started again under its id is a new client to the host, whose
    // command processor would otherwise take its commands for the old process's (their sequences start again).
    options->ClientInstanceId = "instance-" + Crypto::NewRandomHexId128();
    options->BuildVersion = settings.BuildVersion;
    options->AssetCatalogVersion = settings.AssetCatalogVersion;
    options->AssetCatalogHash = catalogHash;
    options->MaxPlayers = settings.GuestCount + 1;
    return options;
}

}  // namespace

StoreRoomDevice::StoreRoomDevice(const StoreRoomContent& content, StoreRoomSettings settings)
    : _content(content),
      _settings(std::move(settings)),
      _saved(OpenSavedStore(_content, _settings)),
      _inventory(_content, _saved),
      _economy(_content, _saved, _inventory, EconomySettingsOf(_settings)),
      _contributors{&_player, &_inventory, &_economy} {
    // Collected with the device: the construction replica is there for the store scene's shell before Compose.
    const auto role = _settings.Host ? StoreRuntimeRole::Host : StoreRuntimeRole::Guest;
    for (auto* contributor : _contributors) {
        contributor->CollectRuntimeModules(_modules, role);
    }
    if (_settings.Host && !_settings.BossCalls) {
        // Without the boss's calls the host's phone makes none, so no device rings or holds the opening back.
        Store()->BossPhone().SetCallsEnabled(false);
    }
    if (_settings.Host) {
        StoreDay::SocialWiringOptions social;
        social.SlotTitle = _settings.SlotTitle;
        social.SlotTitledAt = _settings.SlotTitledAt;
        if (_settings.IdentitiesVerified) social.IdentitiesVerified = [] { return true; };
        Store()->Social().Configure(std::move(social));
    }
    _personalDirectory = !_settings.Services.PersonalDirectory.empty() ? _settings.Services.PersonalDirectory
                         : _settings.Host ? PersonalFolderOf(_settings.SaveDirectory, _settings.PlayerId)
                                          : std::filesystem::path();
    _services = std::make_unique<StoreRoomServices>(*Store(), _settings.Services, _personalDirectory,
                                                    _settings.SaveProtection,
                                                    _settings.StoreKey.empty()
                                                        ? StoreRoomStoreKey(StoreRoomHostPlayerId, _settings.SlotId)
                                                        : _settings.StoreKey,
                                                    _settings.SlotId);
}

StoreRoomDevice::~StoreRoomDevice() { Shutdown(); }

StoreDay::StoreCheckpointState StoreRoomDevice::DecodeCheckpoint(
    const Persistence::Documents::SaveDocument& document) const {
    if (!_saved.Codec) {
        throw Foundation::InvalidOperationError("The store device has no save to decode a checkpoint of.");
    }
    return StoreDay::StoreCheckpointState::FromDocument(document, _saved.Codec, _settings.SlotId,
                                                        _settings.OwnerPlayerId,
                                                        Persistence::Storage::SaveLoadSource::Primary);
}

StoreGameplayScene StoreRoomDevice::GameplayScene() const { return {_engine, _scene, _storeScene}; }

std::shared_ptr<Runtime::RuntimeComposition> StoreRoomDevice::Compose(
    std::shared_ptr<Networking::Transport::IWireTransport> transport,
    std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock,
    const Runtime::RuntimeCompositionFactory::ModuleList& modules) {
    return ComposeThrough(
        [&](CompositionParts parts) {
            if (_settings.Host) {
                return std::make_shared<Runtime::RuntimeComposition>(Runtime::RuntimeCompositionFactory::CreateHost(
                    std::move(parts.Options), std::move(transport), parts.ConfigureAuthority, parts.ConfigureReplica,
                    std::move(clock), nullptr, std::nullopt, parts.Modules));
            }
            return std::make_shared<Runtime::RuntimeComposition>(Runtime::RuntimeCompositionFactory::CreateGuest(
                std::move(parts.Options), std::move(transport), parts.ConfigureReplica, std::move(clock), nullptr,
                parts.Modules));
        },
        modules);
}

std::shared_ptr<Runtime::RuntimeComposition> StoreRoomDevice::ComposeThrough(
    const Composer& compose, const Runtime::RuntimeCompositionFactory::ModuleList& modules) {
    auto composition = compose(PrepareComposition(modules));
    if (!composition) {
        throw std::logic_error("The store device's composer built no composition.");
    }
    BindComposition(std::move(composition));
    return _composition;
}

StoreRoomDevice::CompositionParts StoreRoomDevice::PrepareComposition(
    const Runtime::RuntimeCompositionFactory::ModuleList& modules) const {
    if (_composition) {
        throw std::logic_error("The store device is composed already.");
    }
    CompositionParts parts;
    parts.Options = MakeOptions(_settings, _content.AssetCatalogHash);
    if (_settings.Host) {
        parts.ConfigureAuthority = [this](Server::Entry::AuthorityServerEntry& server) {
            for (auto* contributor : _contributors) {
                contributor->ConfigureAuthority(server);
            }
        };
    }
    parts.ConfigureReplica = [this](Client::Replication::ClientReplicaRegistry& registry) {
        for (auto* contributor : _contributors) {
            contributor->ConfigureReplica(registry);
        }
    };
    parts.Modules = _modules;
    parts.Modules.insert(parts.Modules.end(), modules.begin(), modules.end());
    return parts;
}

void StoreRoomDevice::BindComposition(std::shared_ptr<Runtime::RuntimeComposition> composition) {
    if (_composition) {
        throw std::logic_error("The store device is composed already.");
    }
    if (!composition) {
        throw std::logic_error("The store device's composer built no composition.");
    }
    _composition = std::move(composition);
    const StoreRuntimeBinding binding{_composition.get(), true};
    for (auto* contributor : _contributors) {
        contributor->BindRuntime(binding);
    }
    if (auto* client = Inventory() ? Inventory()->Client() : nullptr) {
        // Every drop says where the local player's last pose sent put it, so the host judges the drop from there.
        client->SetLocalPlayerPosition(
            [poses = _player.PoseBridge()]() -> std::optional<Features::Inventory::Shared::InventoryPositionDto> {
                const auto& at = poses->LastSentPosition();
                if (!at) {
                    return std::nullopt;
                }
                return Features::Inventory::Shared::InventoryPositionDto{(*at)[0], (*at)[1], (*at)[2]};
            });
    }
}

void StoreRoomDevice::BindConstructionMode(Construction::Mode::IConstructionModeScene& scene,
                                           Construction::Mode::ConstructionModeSettings settings,
                                           Construction::Mode::ConstructionLivePreviewState::RemotePositions
                                               remotePositions) {
    if (!_composition) {
        throw std::logic_error("Compose the store device before construction mode.");
    }
    Construction().BindMode(*_composition, scene, settings, std::move(remotePositions));
    auto* const store = Store();
    if (store == nullptr) {
        return;
    }
    // The catalogue's second drone is bought for coupons; once unlocked its pad is chosen for placing.
    auto& hooks = Construction().Runtime().Controller().MutableHooks();
    hooks.SecondDroneOffer = [store]() -> std::optional<Construction::Mode::DroneOffer> {
        const auto offer = store->RewardedAds().SecondDroneOffer();
        if (!offer) {
            return std::nullopt;
        }
        return Construction::Mode::DroneOffer{offer->Label, offer->Enabled, offer->Place};
    };
    hooks.PurchaseSecondDrone = [store] { store->RewardedAds().PurchaseSecondDrone(); };
    // A knocked-down builder leaves construction mode.
    store->Combat().ExitConstructionMode = [this] {
        auto& runtime = Construction().Runtime();
        if (runtime.IsBound() && runtime.Controller().IsActive()) {
            runtime.Controller().ExitMode();
        }
    };
    _secondDroneBought = store->Drones().SecondDronePurchased().Subscribe([this](bool place) {
        auto& runtime = Construction().Runtime();
        if (place && runtime.IsBound() && runtime.Controller().IsActive()) {
            runtime.Controller().SelectNew(Construction::Shared::StockroomConstruction::DroneDefinition);
        }
    });
}

void StoreRoomDevice::BindScene(Engine::EngineInstance& engine, Engine::Scene scene, StoreRoomMotion motion) {
    auto* const store = Store();
    store->ConfigureShoppingNavigation(motion.Navigation ? std::move(motion.Navigation)
                                                          : std::make_shared<FlatStoreNavigation>());
    if (motion.Surface != nullptr && _settings.Host) {
        // Created after the scene's own presentation, so the shopping world takes this one (the last found).
        _walking = &scene.CreateObject("[CustomerWalking]").AddComponent<StoreRoomCustomerWalking>();
        _walking->Bind(*motion.Surface, motion.Points, store->CustomerReplica());
    } else {
        store->Shopping().SetWalker(std::make_shared<Features::Customers::Server::HeadlessCustomerWalker>(
            StoreDay::ShoppingWorld::ToMillimeters(FlatStoreNavigation::Spawn)));
    }
    if (_settings.Host && !_settings.BossCalls) {
        // A store without the boss's calls: no phone to answer, so none holds the opening back.
        for (auto* phone : scene.FindComponents<Features::Tutorial::Client::BossPhoneDevice>()) {
            phone->Object().DestroyImmediate();
        }
        if (motion.Scene != nullptr) {
            motion.Scene->BossPhone = {};
        }
    }
    if (motion.Scene != nullptr && motion.Players == nullptr && motion.ScriptedPlayer) {
        // The scripted player's root stands in the scene before the store day binds it, as a window's does: the
        // features that serve a local player (the litter shown and swept, the swing's targets) find it there.
        const auto& spawns = motion.Scene->PlayerSpawns;
        const std::size_t seat = _settings.Host || spawns.size() < 2 ? 0 : 1;
        const Engine::Vec3 spawn = seat < spawns.size() && spawns[seat].Get() != nullptr
                                       ? spawns[seat]->GetTransform().Position()
                                       : Engine::Vec3(0.0f);
        _scriptedPlayers =
            std::make_unique<StoreRoomPlayers>(engine, scene, *this, spawn, &motion.Scene->Navigation(), false);
    }
    _engine = &engine;
    _scene = scene;
    _storeScene = motion.Scene;
    // The store day's scene (the inventory contributor), then the pricing gun's (the economy contributor).
    _sceneBound = true;
    for (auto* contributor : _contributors) {
        contributor->OnGameplaySceneLoaded(GameplayScene());
    }
    if (motion.Scene != nullptr && motion.Scene->BossPhone.LampView != nullptr) {
        // The lamp blinks while a call rings (waiting, not yet picked up).
        _phoneLamp = motion.Scene->BossPhone.LampView;
        _phoneLamp->SetRinging([replica = store->BossPhone().Replica()] {
            const auto& state = replica->State();  // read in place every frame
            return !state.Pending.empty() || (state.Active && !state.Active->Started);
        });
    }
    if (motion.Scene != nullptr && motion.Scene->Drones) {
        // The construction's pads with their drone model and its cargo, registered once the store day is bound.
        _drones = motion.Scene->Drones.get();
        _drones->Register(store->Drones());
    }
    if (motion.Scene != nullptr && motion.Scene->Begging) {
        // The street's stalls, registered once the store day is bound (each with its interaction and seat).
        _begging = motion.Scene->Begging.get();
        _begging->Register(store->Begging());
    }
    if (motion.Scene != nullptr && motion.Scene->Checkouts) {
        // The counters built in construction mode are served as the initial one (those standing now are bound
        // with the scene's counters, later ones as they are built).
        _checkouts = motion.Scene->Checkouts.get();
        _checkouts->Register(*store);
    }
    if (motion.Scene != nullptr && motion.Scene->BuiltRacks) {
        // The racks built in construction mode: their slots bound to the inventory (usable by hand), as many shown
        // as the store's growth allows.
        _builtRacks = motion.Scene->BuiltRacks.get();
        const auto inventory = Inventory();
        _builtRacks->Register(
            [inventory](Features::Inventory::Client::BoxStorageRack& rack) {
                if (auto* binding = inventory ? inventory->SceneBinding() : nullptr) {
                    binding->RegisterRack(&rack);
                }
            },
            [inventory](Features::Inventory::Client::BoxStorageRack& rack) {
                if (auto* binding = inventory ? inventory->SceneBinding() : nullptr) {
                    binding->UnregisterRack(&rack);
                }
            });
        _builtRacks->SetCapacity([store]() -> std::int32_t {
            const auto& effects = store->Services().ClientBusinessEffects;
            return effects ? effects().RackSlots : 9;
        });
    }
    if (motion.Customers != nullptr && motion.Player != nullptr) {
        store->BindCustomerPresentation(*motion.Customers, *motion.Player);
    } else {
        _frame = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this, &engine] {
            _presentationTicked.Raise(static_cast<float>(engine.Time().DeltaTime()));
        });
        store->CustomerMotion().BindCustomerMotion(_presentationTicked);
    }
    if (auto* delivery = motion.Delivery) {
        store->Settlement().SetDeliveryGround(
            [delivery](std::int32_t column) -> std::optional<Features::Inventory::Shared::InventoryPositionDto> {
                auto ground = delivery->StackGround(column);
                if (!ground) {
                    try {
                        ground = delivery->GetDropPosition(column);
                    } catch (const std::exception&) {
                        return std::nullopt;
                    }
                }
                return Features::Inventory::Shared::InventoryPositionDto{ground->x, ground->y, ground->z};
            });
    } else {
        // The ordered boxes stand in rows of four beside the counter.
        store->Settlement().SetDeliveryGround(
            [](std::int32_t column) -> std::optional<Features::Inventory::Shared::InventoryPositionDto> {
                return Features::Inventory::Shared::InventoryPositionDto{
                    10.5f + 1.5f * static_cast<float>(column % 4), 0.0f, -17.3f + 1.5f * static_cast<float>(column / 4)};
            });
    }
    if (auto* inventory = Inventory()->Authority(); motion.Scene != nullptr && inventory != nullptr) {
        // Tools put back go on the scene's hooks.
        RegisterToolStorage(*inventory, *motion.Scene);
        // Held boxes are disposed of into the scene's bin.
        RegisterDisposalTarget(*inventory, *motion.Scene);
        // Boxes stored on the staff area's rack, where restockers take them, on the racks players built and on
        // the shared handcart.
        auto* handcart = &store->Handcart();
        auto builtRacks = Construction().BuiltRackStorage();
        ComposeBoxStorage(
            *inventory, motion.Scene->Staff,
            [handcart](std::string_view slotId, bool requireAvailable) {
                return handcart->PlayerCartSlot(slotId, requireAvailable);
            },
            std::move(builtRacks.Resolve), std::move(builtRacks.SlotIds));
    }
    if (motion.Scene != nullptr) {
        _shelves = std::make_unique<StoreScene::StoreSceneShelves>(
            *motion.Scene, Inventory()->Replica(),
            [this](Features::Inventory::Client::ShelfFixture& fixture) {
                Store()->RegisterShoppingShelf(&fixture);
                if (auto* pricing = Pricing()) {
                    pricing->AddShelf(fixture);
                }
                // The inventory's scene shows the built shelf's lanes and plays their restocks.
                if (auto* binding = Inventory()->SceneBinding(); binding != nullptr && !binding->IsDisposed()) {
                    try {
                        binding->RegisterShelf(&fixture);
                    } catch (const std::exception& error) {
                        std::cerr << "[StoreRoom] shelf " << fixture.ShelfEntityId()
                                  << " not shown by the inventory: " << error.what() << '\n';
                    }
                }
            },
            [this](Features::Inventory::Client::ShelfFixture& fixture) {
                if (auto* binding = Inventory()->SceneBinding(); binding != nullptr && !binding->IsDisposed()) {
                    binding->UnregisterShelf(&fixture);
                }
                if (auto* pricing = Pricing()) {
                    pricing->RemoveShelf(fixture);
                }
                Store()->UnregisterShoppingShelf(&fixture);
            });
    }
    if (motion.Scene != nullptr && (motion.Players != nullptr || _scriptedPlayers)) {
        auto* players = motion.Players != nullptr ? motion.Players : _scriptedPlayers.get();
        _interaction = std::make_unique<StoreRoomInteraction>(engine, *motion.Scene, *this, *players);
    }
    if (motion.ScriptedPlayer) {
        // Nobody's HUD ticks the store's per-frame player work (personal progress, adverts and coupons, gifts): the
        // scripted player's device does, every rendered frame.
        _hudFrame = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this, &engine] {
            if (auto* gifts = _services->Gifts()) {
                gifts->Tick();  // the gift requests and their replies, before the gifts wiring reads the records
            }
            Store()->TickPresentation(engine.Time().UnscaledDeltaTime());
        });
    }
    if (motion.Scene != nullptr && motion.Scene->UiRoot != nullptr && motion.Scene->Claw != nullptr) {
        // The claw controls a seated player plays with, opened once a window's HUD initialised the root.
        motion.Scene->UiRoot->AddCatalog(std::make_shared<const Ui::UiViewCatalog>(
            "Claw", std::vector<Ui::UiViewCatalog::Entry>{{Features::Lottery::UI::ClawControlsTemplate()}}));
    }
    if (motion.Scene != nullptr && motion.Scene->Handcart != nullptr) {
        // The shared handcart where the replica has it, grabbed and parked through the interaction.
        auto* players = motion.Players != nullptr ? motion.Players : _scriptedPlayers.get();
        _handcart = std::make_unique<StoreRoomHandcart>(engine, *motion.Scene->Handcart, *store,
                                                        players != nullptr ? &players->Root() : nullptr,
                                                        _interaction.get());
    }
    if (motion.Scene != nullptr && motion.Scene->FlyerRack != nullptr) {
        // The flyer packs in the hands of the players who hold flyers.
        auto* players = motion.Players != nullptr ? motion.Players : _scriptedPlayers.get();
        if (players != nullptr) {
            _carriedFlyers = std::make_unique<StoreRoomFlyers>(engine, *motion.Scene->FlyerRack, *store,
                                                               players->Root());
        }
    }
    _sceneBound = true;
}

void StoreRoomDevice::RefreshLocalPlayerId(std::string_view playerId) {
    if (Foundation::Text::IsNullOrWhiteSpace(playerId)) {
        return;
    }
    if (const auto& inventory = _inventory.Inventory()) {
        inventory->RefreshLocalPlayerId(playerId);
    }
    if (const auto& economy = _economy.Economy()) {
        economy->RefreshLocalPlayerId(playerId);
    }
    if (auto* const store = Store()) {
        store->RefreshLocalPlayerId(playerId);
    }
}

void StoreRoomDevice::ReleasePlayers() {
    _carriedFlyers.reset();
    _handcart.reset();
    _interaction.reset();
    _scriptedPlayers.reset();
}

void StoreRoomDevice::Shutdown() {
    if (_shutDown) {
        return;
    }
    _shutDown = true;
    _frame = {};
    _hudFrame = {};
    _carriedFlyers.reset();
    _handcart.reset();
    _interaction.reset();
    _scriptedPlayers.reset();
    _shelves.reset();
    if (auto* lamp = _phoneLamp.Get()) {
        lamp->SetRinging({});
    }
    _phoneLamp = nullptr;
    if (auto* checkouts = std::exchange(_checkouts, nullptr)) {
        checkouts->Unregister();
    }
    if (auto* racks = std::exchange(_builtRacks, nullptr)) {
        racks->Register({}, {});
        racks->SetCapacity({});
    }
    if (auto* drones = std::exchange(_drones, nullptr)) {
        drones->Unregister();
    }
    if (auto* stalls = std::exchange(_begging, nullptr)) {
        stalls->Unregister();
    }
    if (_sceneBound) {
        // The pricing gun's scene, then the store day's, in reverse list order.
        for (auto it = _contributors.rbegin(); it != _contributors.rend(); ++it) {
            (*it)->OnGameplaySceneUnloading(GameplayScene());
        }
    }
    if (_walking != nullptr) {
        _walking->Unbind();
    }
    for (auto it = _contributors.rbegin(); it != _contributors.rend(); ++it) {
        (*it)->ReleaseRuntime();
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
