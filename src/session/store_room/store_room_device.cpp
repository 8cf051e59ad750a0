#include "session/store_room/store_room_device.hpp"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "content/persistence/game/game_save_protection.hpp"
#include "content/persistence/serialization/persistence_json_codec.hpp"
#include "content/persistence/storage/atomic_local_save_store.hpp"
#include "content/persistence/storage/save_checkpoint_writer.hpp"
#include "core/foundation/text.hpp"
#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"
#include "features/customers/server/headless_customer_walker.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "engine/core/frame_loop.hpp"
#include "engine/core/log.hpp"
#include "features/player/replication/player_pose_authority_handler.hpp"
#include "features/player/replication/player_pose_wire_contract.hpp"
#include "features/claw/ui/claw_controls_view.hpp"
#include "presentation/ui/ui_view_catalog.hpp"
#include "session/store_room/store_room_gifts.hpp"
#include "session/store_room/store_room_handcart.hpp"
#include "session/store_room/store_room_interaction.hpp"
#include "session/store_room/store_room_players.hpp"
#include "session/store_room/store_room_pricing.hpp"
#include "session/store_room/store_room_scene.hpp"
#include "session/store_day/wiring/auto_purchase_wiring.hpp"
#include "session/store_day/wiring/boss_phone_wiring.hpp"
#include "session/store_day/wiring/construction_wiring.hpp"
#include "session/store_day/wiring/gifts_wiring.hpp"
#include "session/store_day/wiring/handcart_wiring.hpp"
#include "session/store_day/wiring/licence_wiring.hpp"
#include "session/store_day/wiring/rewarded_ads_wiring.hpp"
#include "session/store_day/wiring/social_wiring.hpp"
#include "session/store_day/wiring/customer_motion_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

// Every product at its market price, not on sale yet, in ordinal order of id; the table's starting money.
Features::Economy::Shared::EconomyStoreSaveDto StartingEconomy(const StoreRoomContent& content) {
    Features::Economy::Shared::EconomyStoreSaveDto economy;
    economy.Balances = {{Features::Economy::Shared::EconomyCurrencyId::Primary, content.Balance.InitialPrimaryAmountCents},
                        {Features::Economy::Shared::EconomyCurrencyId::Secondary, 0}};
    for (const auto& product : content.Products->Products()) {
        economy.Prices.push_back({product->ProductId(), std::clamp(product->MarketPriceCents(), 10, 999999), 0});
    }
    std::sort(economy.Prices.begin(), economy.Prices.end(), [](const auto& a, const auto& b) {
        return Foundation::Text::Utf16OrdinalCompare(a.ProductId, b.ProductId) < 0;
    });
    return economy;
}

std::int64_t UtcMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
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
    options->ClientInstanceId = settings.PlayerId + "-instance";
    options->BuildVersion = settings.BuildVersion;
    options->AssetCatalogVersion = settings.AssetCatalogVersion;
    options->AssetCatalogHash = catalogHash;
    options->MaxPlayers = settings.GuestCount + 1;
    return options;
}

}  // namespace

StoreRoomDevice::StoreRoomDevice(const StoreRoomContent& content, StoreRoomSettings settings)
    : _content(content), _settings(std::move(settings)) {
    if (_settings.Host) {
        if (_settings.SaveDirectory.empty()) {
            throw std::invalid_argument("A store host needs a save directory.");
        }
        std::filesystem::create_directories(_settings.SaveDirectory);
        auto protection = _settings.SaveProtection ? _settings.SaveProtection
                                                   : Game::Persistence::GameSaveProtection::OnFirstUse();
        auto codec = std::make_shared<const Persistence::Serialization::PersistenceJsonCodec>(64, protection);
        _repository = std::make_shared<Persistence::Storage::SaveRepository>(
            std::make_shared<Persistence::Storage::AtomicLocalSaveStore>(_settings.SaveDirectory), codec);
        if (_settings.RestoreCheckpoint) {
            _restored = StoreDay::StoreCheckpointState::Load(_repository.get(), codec, _settings.SlotId,
                                                             StoreRoomHostPlayerId, false);
            if (_restored) {
                _restored->ValidateLayoutLinks(_content.Buildables.get(), {StoreScene::StoreSceneStaffArea::RackId});
            }
        }
    }
    _inventory = std::make_shared<Session::Inventory::InventoryRuntimeSession>(_content.World);
    _economy = std::make_shared<Session::Economy::EconomyRuntimeSession>(
        StartingEconomy(_content), _restored ? std::optional(_restored->Economy) : std::nullopt);
    _store = std::make_unique<StoreDay::StoreDayRuntimeSession>(_content.Customers, _content.Products, _inventory,
                                                                _content.Balance, _content.Rules);
    _store->ConfigureEconomy(_economy);
    // The store's warnings (a plan left out, boxes handed out without a truck) go to the process's error stream.
    _store->SetLogger(std::make_shared<Engine::Logger>(std::make_shared<Engine::StreamLogSink>(std::cerr)));
    _personalDirectory = !_settings.Services.PersonalDirectory.empty() ? _settings.Services.PersonalDirectory
                         : _settings.Host ? PersonalFolderOf(_settings.SaveDirectory, _settings.PlayerId)
                                          : std::filesystem::path();
    _services = std::make_unique<StoreRoomServices>(*_store, _settings.Services, _personalDirectory,
                                                    _settings.SaveProtection, StoreRoomHostPlayerId, _settings.SlotId);
    _construction = std::make_unique<StoreRoomConstruction>(_content);
    StoreDay::ConstructionWiring::Configure(*_store, _construction->Facilities());
    auto* handcart = &_store->Handcart();
    _construction->SetPlayerCartSlot([handcart](std::string_view slotId, bool requireAvailable) {
        return handcart->PlayerCartSlot(slotId, requireAvailable);
    });
    _saves = std::make_shared<Persistence::Sections::SaveSectionRegistry>();
    if (_settings.Host) {
        auto* store = _store.get();
        _checkpoint = std::make_shared<StoreDay::StoreCheckpointModule>(
            [store] { return store->CanCaptureCheckpoint(); }, UtcMilliseconds,
            std::vector<std::string>{"runtime.multiplayer-router"}, _settings.CheckpointIntervalSeconds);
        // The day moving on from the state first mirrored (opened, closing, completed, the next day prepared) is
        // saved at once.
        const auto dayChanged = [this] {
            const auto& replica = *_store->Replica();
            const auto day = replica.Capture().DayNumber;
            const auto phase = static_cast<std::int32_t>(replica.Phase());
            if (day == _checkpointedDay && phase == _checkpointedPhase) {
                return;
            }
            const bool first = _checkpointedPhase < 0;
            _checkpointedDay = day;
            _checkpointedPhase = phase;
            if (!first) {
                _checkpoint->RequestCheckpoint();
            }
        };
        auto& replica = *_store->Replica();
        _dayChanges.push_back(replica.StoreDayOpened().Subscribe([dayChanged](const auto&) { dayChanged(); }));
        _dayChanges.push_back(replica.StoreDayClosed().Subscribe([dayChanged](const auto&) { dayChanged(); }));
        _dayChanges.push_back(replica.SnapshotApplied().Subscribe(dayChanged));
    }
}

std::int64_t StoreRoomDevice::SavedCheckpointRevision() const {
    if (_writer) {
        return _writer->LastSuccessfulRevision();
    }
    return _restored ? _restored->Revision : 0;
}

StoreRoomDevice::~StoreRoomDevice() { Shutdown(); }

void StoreRoomDevice::ConfigureHost(Server::Entry::AuthorityServerEntry& server) {
    const auto* restore = _restored ? &*_restored : nullptr;
    Features::Player::Replication::PlayerPoseAuthorityHandler::Register(server);
    _inventory->ConfigureAuthority(server, restore ? std::optional(restore->Inventory) : std::nullopt);
    _economy->ConfigureAuthority(server);
    _store->ConfigureAuthority(&server);
    if (restore != nullptr) {
        _store->RestoreBeforeActivation(restore);
    } else {
        StartNewStore();
    }
    _economy->RegisterSave(*_saves);
    _inventory->RegisterSave(*_saves);
    _construction->ConfigureAuthority(server, *_economy->Authority(), *_inventory->Authority(),
                                      restore ? &restore->Construction : nullptr, _store->Social().ManagementCheck(),
                                      *_saves);
    if (auto* construction = _construction->Authority(); construction != nullptr && _store->Customers()) {
        _dronePad = std::make_unique<StoreRoomDronePad>(_store->Customers()->SimulationTicked(), *construction,
                                                        _content.Buildables->StockroomArea(), server);
    }
    _store->RegisterSave(_saves.get());
    _saves->Freeze();
    auto* store = _store.get();
    auto* entry = &server;
    _writer = std::make_shared<Persistence::Storage::SaveCheckpointWriter>(
        _repository, _saves, _settings.SlotId, StoreRoomHostPlayerId, restore ? restore->Revision : 0,
        [store] { return store->CanCaptureCheckpoint(); }, [entry] { return entry->Commands().Revision(); });
    _checkpoint->BindWriter(_writer);
    _store->ConfigureStoreCheckpoint(*_checkpoint);
    if (_services->Gifts() != nullptr) {
        // A gift's store cash is confirmed once a saved checkpoint holds its receipt.
        auto economy = _economy;
        _store->Gifts().ConfigureGiftCheckpoint(
            _settings.SlotId, [checkpoint = _checkpoint, repository = _repository, slot = _settings.SlotId,
                               economy](const std::string& giftId) {
                const auto* authority = economy->Authority();
                return SaveGiftCheckpointAsync(checkpoint, repository, slot, StoreRoomHostPlayerId,
                                               authority != nullptr && authority->HasGiftReceipt(giftId), giftId);
            });
    }
}

void StoreRoomDevice::StartNewStore() {
    const auto& start = _settings.NewStore;
    auto* licences = _store->Licences() != nullptr ? _store->Licences()->Authority() : nullptr;
    if (start.Level > 0 && licences != nullptr) {
        const auto& progression = licences->Rules().Progression();
        if (start.Level > progression.MaximumLevel()) {
            throw std::invalid_argument("The new store's level is above the progression's last level.");
        }
        auto state = licences->Rules().NewStore();
        if (start.Level > state.Level) {
            state.Level = start.Level;
            state.Experience = progression.RequiredExperience(start.Level);
        }
        licences->RestoreBeforeActivation(Features::Licenses::Shared::LicenseStoreSave::From(state));
    }
    if (auto* ads = _store->RewardedAds().Authority(); ads != nullptr && start.DroneLevel > 0) {
        auto save = ads->CaptureSave();
        save.DroneLevel = start.DroneLevel;
        ads->RestoreBeforeActivation(save, false);
    }
    auto* purchases = _store->AutoPurchase() != nullptr ? _store->AutoPurchase()->Authority() : nullptr;
    if (start.AutoPurchaseUnlocked && purchases != nullptr) {
        auto save = purchases->CaptureSave();
        save.Settings.Unlocked = true;
        save.Settings.Enabled = false;
        purchases->Restore(&save);
    }
}

std::shared_ptr<Runtime::RuntimeComposition> StoreRoomDevice::Compose(
    std::shared_ptr<Networking::Transport::IWireTransport> transport,
    std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock,
    const Runtime::RuntimeCompositionFactory::ModuleList& modules) {
    if (_composition) {
        throw std::logic_error("The store device is composed already.");
    }
    const auto configureReplica = [this](Client::Replication::ClientReplicaRegistry& registry) {
        _inventory->ConfigureReplica(registry);
        _store->ConfigureReplica(registry);
        _economy->ConfigureReplica(registry);
        _construction->ConfigureReplica(registry);
    };
    auto options = MakeOptions(_settings, _content.AssetCatalogHash);
    if (_settings.Host) {
        Runtime::RuntimeCompositionFactory::ModuleList all{_store->Customers(), _checkpoint};
        all.insert(all.end(), modules.begin(), modules.end());
        _composition = std::make_shared<Runtime::RuntimeComposition>(Runtime::RuntimeCompositionFactory::CreateHost(
            options, std::move(transport), [this](Server::Entry::AuthorityServerEntry& server) { ConfigureHost(server); },
            configureReplica, std::move(clock), nullptr, std::nullopt, all));
        // Nobody gets its own pose back, whether or not a player root binds a pose channel here.
        _composition->Router()->SuppressEphemeralEcho(
            Features::Player::Replication::PlayerPoseWireContract::StateTypeId);
    } else {
        _composition = std::make_shared<Runtime::RuntimeComposition>(Runtime::RuntimeCompositionFactory::CreateGuest(
            options, std::move(transport), configureReplica, std::move(clock), nullptr, modules));
    }
    _inventory->Bind(_composition.get());
    _economy->Bind(_composition.get());
    _store->Bind(_composition.get(), true);
    _construction->Bind(*_composition);
    return _composition;
}

void StoreRoomDevice::BindConstructionMode(Construction::Mode::IConstructionModeScene& scene,
                                           Construction::Mode::ConstructionModeSettings settings) {
    if (!_composition) {
        throw std::logic_error("Compose the store device before construction mode.");
    }
    _construction->BindMode(*_composition, scene, settings);
}

void StoreRoomDevice::BindScene(Engine::EngineInstance& engine, Engine::Scene scene, StoreRoomMotion motion) {
    _store->ConfigureShoppingNavigation(motion.Navigation ? std::move(motion.Navigation)
                                                          : std::make_shared<FlatStoreNavigation>());
    if (motion.Surface != nullptr && _settings.Host) {
        // Created after the scene's own presentation, so the shopping world takes this one (the last found).
        _walking = &scene.CreateObject("[CustomerWalking]").AddComponent<StoreRoomCustomerWalking>();
        _walking->Bind(*motion.Surface, motion.Points, _store->CustomerReplica());
    } else {
        _store->Shopping().SetWalker(std::make_shared<Features::Customers::Server::HeadlessCustomerWalker>(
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
    _store->BindScene(engine, scene);
    if (motion.Scene != nullptr && motion.Scene->BossPhone.LampView != nullptr) {
        // The lamp blinks while a call rings (waiting, not yet picked up).
        _phoneLamp = motion.Scene->BossPhone.LampView;
        _phoneLamp->SetRinging([replica = _store->BossPhone().Replica()] {
            const auto state = replica->Capture();
            return !state.Pending.empty() || (state.Active && !state.Active->Started);
        });
    }
    if (motion.Scene != nullptr && motion.Scene->Drones) {
        // The construction's pads with their drone model and its cargo, registered once the store day is bound.
        _drones = motion.Scene->Drones.get();
        _drones->Register(_store->Drones());
    }
    if (motion.Customers != nullptr && motion.Player != nullptr) {
        _store->BindCustomerPresentation(*motion.Customers, *motion.Player);
    } else {
        _frame = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this, &engine] {
            _presentationTicked.Raise(static_cast<float>(engine.Time().DeltaTime()));
        });
        _store->CustomerMotion().BindCustomerMotion(_presentationTicked);
    }
    if (auto* delivery = motion.Delivery) {
        _store->Settlement().SetDeliveryGround(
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
        _store->Settlement().SetDeliveryGround(
            [](std::int32_t column) -> std::optional<Features::Inventory::Shared::InventoryPositionDto> {
                return Features::Inventory::Shared::InventoryPositionDto{
                    10.5f + 1.5f * static_cast<float>(column % 4), 0.0f, -17.3f + 1.5f * static_cast<float>(column / 4)};
            });
    }
    if (motion.Scene != nullptr && _inventory->Authority() != nullptr) {
        // Tools put back go on the scene's hooks.
        RegisterToolStorage(*_inventory->Authority(), *motion.Scene);
        // Held boxes are disposed of into the scene's bin.
        RegisterDisposalTarget(*_inventory->Authority(), *motion.Scene);
        // Boxes stored on the staff area's rack, where restockers take them, and on the shared handcart.
        auto* handcart = &_store->Handcart();
        ComposeBoxStorage(*_inventory->Authority(), motion.Scene->Staff,
                          [handcart](std::string_view slotId, bool requireAvailable) {
                              return handcart->PlayerCartSlot(slotId, requireAvailable);
                          });
    }
    if (motion.Scene != nullptr && _economy->Client() != nullptr) {
        // Every lane's pricing-gun action and price label, the pricing panel on the scene's UI root.
        _pricing = std::make_unique<StoreRoomPricing>(*motion.Scene, scene, *_economy->Client(), _content.Products);
    }
    if (motion.Scene != nullptr) {
        _shelves = std::make_unique<StoreScene::StoreSceneShelves>(
            *motion.Scene, _inventory->Replica(),
            [this](Features::Inventory::Client::ShelfFixture& fixture) {
                _store->RegisterShoppingShelf(&fixture);
                if (_pricing) {
                    _pricing->AddShelf(fixture);
                }
            },
            [this](Features::Inventory::Client::ShelfFixture& fixture) {
                if (_pricing) {
                    _pricing->RemoveShelf(fixture);
                }
                _store->UnregisterShoppingShelf(&fixture);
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
            _store->TickPresentation(engine.Time().UnscaledDeltaTime());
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
        _handcart = std::make_unique<StoreRoomHandcart>(engine, *motion.Scene->Handcart, *_store,
                                                        players != nullptr ? &players->Root() : nullptr,
                                                        _interaction.get());
    }
    if (motion.Scene != nullptr && motion.Scene->FlyerRack != nullptr) {
        // The flyer packs in the hands of the players who hold flyers.
        auto* players = motion.Players != nullptr ? motion.Players : _scriptedPlayers.get();
        if (players != nullptr) {
            _carriedFlyers = std::make_unique<StoreRoomFlyers>(engine, *motion.Scene->FlyerRack, *_store,
                                                               players->Root());
        }
    }
    _sceneBound = true;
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
    _dayChanges.clear();
    _dronePad.reset();
    _frame = {};
    _hudFrame = {};
    _carriedFlyers.reset();
    _handcart.reset();
    _interaction.reset();
    _pricing.reset();
    _scriptedPlayers.reset();
    _shelves.reset();
    if (auto* lamp = _phoneLamp.Get()) {
        lamp->SetRinging({});
    }
    _phoneLamp = nullptr;
    if (auto* drones = std::exchange(_drones, nullptr)) {
        drones->Unregister();
    }
    if (_sceneBound) {
        _store->UnbindScene();
        if (auto* inventory = _inventory->Authority()) {
            inventory->ConfigureBoxStorageResolver({}, {});
        }
    }
    if (_walking != nullptr) {
        _walking->Unbind();
    }
    _construction->Dispose();
    _store->Dispose();
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
