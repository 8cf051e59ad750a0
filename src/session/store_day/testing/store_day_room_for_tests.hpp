#pragma once

// A running store on the in-process bench, composed the way a launcher does
// it: each device has its inventory, economy and store-day sessions over a
// real runtime composition; the host also runs the customer day and the store
// checkpoint over a save slot, restores a given checkpoint before its session
// activates, and binds the store scene built in code (flat navigation,
// customers walking on the headless walker, a flat delivery stack).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "content/persistence/sections/save_section_registry.hpp"
#include "content/persistence/storage/save_checkpoint_writer.hpp"
#include "content/persistence/storage/save_repository.hpp"
#include "core/crypto/random.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"
#include "features/construction/shared/construction_json.hpp"
#include "features/player/replication/player_pose_authority_handler.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/testing/store_day_fixtures_for_tests.hpp"
#include "session/store_day/wiring/social/social_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay::Testing {

inline constexpr const char* HostId = "host";

// Raises with the message unless the condition holds (the room is shared by tests and benchmarks).
inline void Require(bool condition, const std::string& message) {
    if (!condition) {
        throw std::runtime_error(message);
    }
}
inline constexpr const char* SlotId = "store-1";

// Section 110 as the construction session would save it, from a fixed layout.
class FixedConstructionSave final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit FixedConstructionSave(Construction::Shared::ConstructionStoreSaveDto layout) : _layout(std::move(layout)) {}
    std::uint16_t TypeId() const override { return StoreCheckpointSections::Construction; }
    std::uint16_t SchemaVersion() const override { return 1; }
    std::string CapturePayload() override { return Construction::Shared::ConstructionJson::Write(_layout); }

private:
    Construction::Shared::ConstructionStoreSaveDto _layout;
};

struct StoreDevice {
    std::string Name;
    std::shared_ptr<Session::Inventory::InventoryRuntimeSession> Inventory;
    std::shared_ptr<Session::Economy::EconomyRuntimeSession> Economy;
    std::unique_ptr<StoreDayRuntimeSession> Store;
    std::shared_ptr<StoreCheckpointModule> Checkpoint;
    std::shared_ptr<Persistence::Sections::SaveSectionRegistry> Saves;
    std::unique_ptr<Engine::EngineInstance> Engine;
    std::optional<Runtime::RuntimeComposition> Composition;

    Networking::Multiplayer::MultiplayerSessionRouter& Router() const { return *Composition->Router(); }
    bool IsReady() const {
        return Composition->Router()->SessionState() == Networking::Multiplayer::NetworkSessionState::Ready &&
               Store->Client() != nullptr && Store->Client()->IsReady();
    }
    Pellowick::Server::Entry::AuthorityServerEntry& Server() const { return *Composition->Server(); }
};

// The section ids (400..699) whose snapshots the device's replica registry consumes.
inline std::vector<std::uint16_t> RegisteredSections(const StoreDevice& device) {
    std::vector<std::uint16_t> sections;
    for (std::uint16_t id = 400; id < 700; ++id) {
        if (device.Composition->ReplicaRegistry()->TryGetSnapshotConsumer(id)) {
            sections.push_back(id);
        }
    }
    return sections;
}

struct StoreRoomOptions {
    DataTables::StoreBalanceData Balance = StoreBalance();
    // The rule rows every device's session is given (employees, licences, cleaning...).
    StoreDayRules Rules;
    std::optional<std::int32_t> DaySeconds = 60;
    // Changes to the customers table's row after the day length.
    std::function<void(Json::Value& row)> CustomersEdit;
    // Where the host saves; none: no writer is bound.
    std::shared_ptr<Persistence::Storage::SaveRepository> Repository;
    // Restored into the host before its session activates.
    std::optional<StoreCheckpointState> Restore;
    bool BindScene = true;
    // Adds to each device's store scene after it is built (a street, trucks).
    std::function<void(Engine::Scene scene)> ExtendScene;
    double CheckpointSeconds = 15.0;
    // Wraps each device's room endpoint as it is made (given the device's name), for example in a wire tap.
    std::function<std::shared_ptr<Networking::Transport::IWireTransport>(
        const std::string& device, std::shared_ptr<Networking::Loopback::DevelopmentWireEndpoint> endpoint)>
        WrapTransport;
};

class StoreRoom {
public:
    static constexpr double FrameSeconds = 1.0 / 20.0;

    explicit StoreRoom(StoreRoomOptions options = {}) : _options(std::move(options)), _world(PackagedWorld()) {}

    StoreDevice& Host() { return *_devices.front(); }
    StoreDevice& Guest(std::size_t index = 0) { return *_devices.at(index + 1); }
    Runtime::Testing::RuntimeTestBench& Bench() noexcept { return _bench; }
    const StoreRoomOptions& Options() const noexcept { return _options; }

    StoreDevice& AddHost() {
        auto& device = NewDevice(HostId);
        auto* self = &device;
        device.Saves = std::make_shared<Persistence::Sections::SaveSectionRegistry>();
        device.Checkpoint = std::make_shared<StoreCheckpointModule>(
            [self] { return self->Store->CanCaptureCheckpoint(); }, [] { return std::int64_t{1'700'000'000'000}; },
            std::vector<std::string>{"runtime.multiplayer-router"}, _options.CheckpointSeconds);
        auto options = std::make_shared<Runtime::RuntimeLaunchOptions>(
            Runtime::RuntimeLaunchOptions::CreateHost(HostId, "host-instance", "1.0.0", "1", "catalog-a"));
        device.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateHost(
            options, Endpoint(HostId),
            [this, self](Pellowick::Server::Entry::AuthorityServerEntry& server) { ConfigureHost(*self, server); },
            [self](Pellowick::Client::Replication::ClientReplicaRegistry& registry) { RegisterReplicas(*self, registry); },
            _bench.Clock(), nullptr, std::nullopt, {device.Store->Customers(), device.Checkpoint}));
        BindDevice(device);
        if (_options.BindScene) {
            BindScene(device);
        }
        return device;
    }

    StoreDevice& AddGuest(const std::string& name) {
        auto& device = NewDevice(name);
        auto* self = &device;
        auto options = std::make_shared<Runtime::RuntimeLaunchOptions>();
        options->Topology = Runtime::RuntimeTopology::Guest;
        options->ClientInstanceId = name + "-instance";
        options->BuildVersion = "1.0.0";
        options->AssetCatalogVersion = "1";
        options->AssetCatalogHash = "catalog-a";
        device.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateGuest(
            options, Endpoint(name),
            [self](Pellowick::Client::Replication::ClientReplicaRegistry& registry) { RegisterReplicas(*self, registry); },
            _bench.Clock()));
        BindDevice(device);
        return device;
    }

    // Starts the runtimes, waits for the host and starts gameplay unless told not to.
    void StartHost(bool startGameplay = true) {
        _bench.StartAll();
        Require(StepUntil([&] {
                    return Host().IsReady() &&
                           Host().Server().Peers().IsReady(HostId, Host().Composition->Options()->ClientInstanceId);
                }),
                "The host did not become ready.");
        if (startGameplay) {
            StartGameplay();
        }
    }
    void StartGameplay() {
        std::string reason;
        Require(Host().Router().TryStartGameplay("StorePrototype", reason), reason);
    }
    void Join(StoreDevice& guest) {
        guest.Router().BeginGuestHandshake(HostId, "", 0);
        Require(StepUntil([&] { return guest.IsReady(); }), guest.Name + " did not become ready.");
        guest.Inventory->RefreshLocalPlayerId(guest.Router().LocalPlayerId());
        guest.Economy->RefreshLocalPlayerId(guest.Router().LocalPlayerId());
        guest.Store->RefreshLocalPlayerId(guest.Router().LocalPlayerId());
    }

    bool StepUntil(const std::function<bool()>& condition, double seconds = 30.0) {
        return _bench.StepUntil(condition, static_cast<std::int32_t>(seconds / FrameSeconds) + 1);
    }
    void StepFor(double seconds) { _bench.StepFor(seconds); }
    // Steps until `repository` holds a save of `slot`. The checkpoint is written on a worker thread, whose real time
    // the frames' clock does not wait for, so each frame without it also waits a little on the real clock.
    bool StepUntilSaved(Persistence::Storage::SaveRepository& repository, const std::string& slot,
                        double seconds = 30.0) {
        return StepUntil(
            [&] {
                if (repository.Load(slot).Success) {
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return false;
            },
            seconds);
    }

    // Every device's client has applied everything the host committed and nothing is queued.
    bool Settled() {
        auto& commands = Host().Server().Commands();
        if (commands.QueuedSystemPlanCount() > 0 || commands.QueuedCommandCount() > 0) {
            return false;
        }
        for (const auto& device : _devices) {
            if (device->Composition->Client()->Replication().AppliedRevision() != commands.Revision()) {
                return false;
            }
        }
        return true;
    }

    static std::string NewRequestId() { return Crypto::NewRandomHexId128(); }

    // The host grants a player the selling right (command 650), which carries the store's management right.
    void GrantSelling(const std::string& playerId) {
        const auto payload = Networking::Protocol::Mapping::RecordJson::Write(
            Features::RoomPlayers::Shared::RoomPlayerRequest{playerId, true, false});
        Require(Host().Composition->Client()->TrySubmitIntent(Pellowick::Client::Entry::ClientIntent{
                    Features::RoomPlayers::Shared::RoomPlayerRules::Command, 1, payload}),
                "The grant was not sent.");
        Require(StepUntil([&] { return Settled() && Host().Store->Social().CanManage(playerId); }),
                "The grant did not settle.");
    }

    // The guest, given the selling right, prices every shelved product at its market price (command 220) and
    // opens the store (230).
    void PriceAndOpen(StoreDevice& guest) {
        if (&guest != &Host()) {
            GrantSelling(guest.Name);
        }
        for (const auto& shelf : _world.Shelves) {
            for (const auto& lane : shelf.Lanes) {
                if (lane.ProductId.empty()) {
                    continue;
                }
                std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
                Require(guest.Store->Products()->TryGet(lane.ProductId, product), "Unknown product.");
                Require(guest.Economy->Client()->TrySetProductPrice(NewRequestId(), lane.ProductId,
                                                                    product->MarketPriceCents()),
                        "The price was not sent.");
                Require(StepUntil([&] { return Settled(); }), "The price did not settle.");
            }
        }
        Require(guest.Store->Client()->TryOpenStoreDay(NewRequestId()), "The opening was not sent.");
        Require(StepUntil([&] {
                    return guest.Store->Replica()->Phase() == Features::StoreDay::Shared::StoreDayPhase::Open;
                }),
                "The store did not open.");
    }

    const Features::Inventory::Shared::InventorySnapshotDto& World() const noexcept { return _world; }

private:
    StoreDevice& NewDevice(const std::string& name) {
        auto device = std::make_unique<StoreDevice>();
        device->Name = name;
        device->Inventory = std::make_shared<Session::Inventory::InventoryRuntimeSession>(_world);
        Features::Economy::Shared::EconomyStoreSaveDto economy;
        economy.Balances = {{Features::Economy::Shared::EconomyCurrencyId::Primary,
                             _options.Balance.InitialPrimaryAmountCents},
                            {Features::Economy::Shared::EconomyCurrencyId::Secondary, 0}};
        // Every product at its market price, not on sale yet, in ordinal order of id.
        const auto catalog = Products();
        for (const auto& product : catalog->Products()) {
            economy.Prices.push_back({product->ProductId(), std::clamp(product->MarketPriceCents(), 10, 999999), 0});
        }
        std::sort(economy.Prices.begin(), economy.Prices.end(), [](const auto& a, const auto& b) {
            return Foundation::Text::Utf16OrdinalCompare(a.ProductId, b.ProductId) < 0;
        });
        std::optional<Features::Economy::Shared::EconomyStoreSaveDto> saved;
        if (_options.Restore && name == HostId) {
            saved = _options.Restore->Economy;
        }
        device->Economy = std::make_shared<Session::Economy::EconomyRuntimeSession>(economy, saved);
        device->Store = std::make_unique<StoreDayRuntimeSession>(CustomerBalance(_options.DaySeconds, _options.CustomersEdit), Products(),
                                                                 device->Inventory, _options.Balance, _options.Rules);
        device->Store->ConfigureEconomy(device->Economy);
        _devices.push_back(std::move(device));
        return *_devices.back();
    }

    void ConfigureHost(StoreDevice& device, Pellowick::Server::Entry::AuthorityServerEntry& server) {
        Features::Player::Replication::PlayerPoseAuthorityHandler::Register(server);
        const auto* restore = _options.Restore ? &*_options.Restore : nullptr;
        device.Inventory->ConfigureAuthority(server, restore ? std::optional(restore->Inventory) : std::nullopt);
        device.Economy->ConfigureAuthority(server);
        device.Store->ConfigureAuthority(&server);
        if (restore != nullptr) {
            device.Store->RestoreBeforeActivation(restore);
        }
        device.Economy->RegisterSave(*device.Saves);
        device.Inventory->RegisterSave(*device.Saves);
        device.Saves->Register(std::make_shared<FixedConstructionSave>(restore ? restore->Construction
                                                                               : MatchingConstruction(_world)));
        device.Store->RegisterSave(device.Saves.get());
        device.Saves->Freeze();
        if (_options.Repository) {
            auto* store = device.Store.get();
            auto* entry = &server;
            device.Checkpoint->BindWriter(std::make_shared<Persistence::Storage::SaveCheckpointWriter>(
                _options.Repository, device.Saves, SlotId, HostId, restore ? restore->Revision : 0,
                [store] { return store->CanCaptureCheckpoint(); },
                [entry] { return entry->Commands().Revision(); }));
        }
        device.Store->ConfigureStoreCheckpoint(*device.Checkpoint);
    }

    static void RegisterReplicas(StoreDevice& device, Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
        device.Inventory->ConfigureReplica(registry);
        device.Store->ConfigureReplica(registry);
        device.Economy->ConfigureReplica(registry);
    }

    void BindDevice(StoreDevice& device) {
        device.Inventory->Bind(&*device.Composition);
        device.Economy->Bind(&*device.Composition);
        device.Store->Bind(&*device.Composition, true);
        _bench.AddKernel(device.Name, device.Composition->Kernel());
    }

    void BindScene(StoreDevice& device) {
        device.Engine = std::make_unique<Engine::EngineInstance>(Engine::Testing::TestOptions());
        const auto world = _world;
        device.Engine->Scenes().Register("Store", [world, extend = _options.ExtendScene](Engine::Scene scene) {
            BuildStoreScene(scene, world);
            if (extend) {
                extend(scene);
            }
        });
        device.Engine->Start("Store");
        device.Store->ConfigureShoppingNavigation(std::make_shared<FlatNavigation>());
        device.Store->Shopping().SetWalker(std::make_shared<Features::Customers::Server::HeadlessCustomerWalker>(
            ShoppingWorld::ToMillimeters({0.0f, 0.0f, 10.0f})));
        device.Store->BindScene(*device.Engine, device.Engine->Scenes().ActiveScene());
        device.Store->Settlement().SetDeliveryGround(
            [](std::int32_t column) -> std::optional<Features::Inventory::Shared::InventoryPositionDto> {
                return Features::Inventory::Shared::InventoryPositionDto{10.5f + 1.5f * static_cast<float>(column % 4),
                                                                         0.0f,
                                                                         -17.3f + 1.5f * static_cast<float>(column / 4)};
            });
    }

    std::shared_ptr<Networking::Transport::IWireTransport> Endpoint(const std::string& name) {
        auto endpoint = _bench.DevelopmentNetwork()->CreateEndpoint(
            name, "network.development." + name, Networking::Loopback::DevelopmentNetworkConditions::Direct());
        if (_options.WrapTransport) {
            return _options.WrapTransport(name, std::move(endpoint));
        }
        return endpoint;
    }

    StoreRoomOptions _options;
    Features::Inventory::Shared::InventorySnapshotDto _world;
    // Declared before the bench, which stops and disposes the runtimes first.
    std::vector<std::unique_ptr<StoreDevice>> _devices;
    Runtime::Testing::RuntimeTestBench _bench{Runtime::Testing::BenchNetwork::Development, FrameSeconds};
};

}  // namespace Quorvane::Pellowick::Session::StoreDay::Testing
