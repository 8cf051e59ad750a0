#pragma once

// A running store on the in-process bench, composed as the programs compose it: each device is a store-room device
// (StoreRoomDevice: its inventory, economy and store-day sessions, its construction and, on a host, the customer
// day and the store checkpoint over a save folder) over the packaged content with the options' tables and rules.
// A host binds the store scene built in code (flat navigation, customers walking on the headless walker, the
// boxes delivered beside the counter); a test may replace the save folder and the transport, nothing else.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "content/persistence/serialization/persistence_json_codec.hpp"
#include "content/persistence/storage/atomic_local_save_store.hpp"
#include "content/persistence/storage/save_repository.hpp"
#include "core/crypto/random.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/testing/store_day_fixtures_for_tests.hpp"
#include "session/store_day/wiring/social/social_wiring.hpp"
#include "session/store_room/store_room_device.hpp"

namespace Quorvane::Pellowick::Session::StoreDay::Testing {

inline constexpr const char* HostId = "host";

// Raises with the message unless the condition holds (the room is shared by tests and benchmarks).
inline void Require(bool condition, const std::string& message) {
    if (!condition) {
        throw std::runtime_error(message);
    }
}
inline constexpr const char* SlotId = "store-1";

// The save keys the rooms' hosts seal their checkpoints with: random, one pair for the test process.
inline std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> RoomSaveProtection() {
    static const auto protection = Persistence::Testing::RandomProtection();
    return protection;
}
// The codec a room's checkpoints are read with.
inline std::shared_ptr<const Persistence::Serialization::PersistenceJsonCodec> RoomSaveCodec() {
    static const auto codec =
        std::make_shared<const Persistence::Serialization::PersistenceJsonCodec>(64, RoomSaveProtection());
    return codec;
}
// A repository over a room's save folder, as its host reads and writes it.
inline std::shared_ptr<Persistence::Storage::SaveRepository> RoomSaveRepository(const std::filesystem::path& folder) {
    return std::make_shared<Persistence::Storage::SaveRepository>(
        std::make_shared<Persistence::Storage::AtomicLocalSaveStore>(folder), RoomSaveCodec());
}

// One device of the room: its store-room device and engine, with the views the tests read.
struct StoreDevice {
    std::string Name;
    // The device's engine, when it has a scene (declared first: the device lets go of its scene before it goes).
    std::unique_ptr<Engine::EngineInstance> Engine;
    std::unique_ptr<Session::StoreRoom::StoreRoomDevice> Device;
    // Views of the device's sessions, set once it is made.
    std::shared_ptr<Session::Inventory::InventoryRuntimeSession> Inventory;
    std::shared_ptr<Session::Economy::EconomyRuntimeSession> Economy;
    StoreDayRuntimeSession* Store = nullptr;
    // Host only: the checkpoint, its sections and the repository it writes.
    std::shared_ptr<StoreCheckpointModule> Checkpoint;
    std::shared_ptr<Persistence::Sections::SaveSectionRegistry> Saves;
    std::shared_ptr<Persistence::Storage::SaveRepository> Repository;
    std::shared_ptr<Runtime::RuntimeComposition> Composition;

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
    // The content every device plays (the packaged catalogs, world and construction beside them).
    DataTables::StoreBalanceData Balance = StoreBalance();
    // The rule rows every device's session is given (employees, licences, cleaning...).
    StoreDayRules Rules;
    std::optional<std::int32_t> DaySeconds = 60;
    // Changes to the customers table's row after the day length.
    std::function<void(Json::Value& row)> CustomersEdit;
    // The host's save folder (its slot SlotId, owned by HostId, sealed with RoomSaveProtection); empty: a folder of
    // the room's own, removed with it.
    std::filesystem::path SaveDirectory;
    // The host restores the checkpoint its save folder holds.
    bool Restore = false;
    // What seals the host's checkpoint and every device's personal file.
    std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> SaveProtection = RoomSaveProtection();
    // Each device's personal folder: <PersonalFolders>/<its name>; empty: the host's under its save folder, the
    // guests play without personal progress.
    std::filesystem::path PersonalFolders;
    // The store's key in personal progress on every device; empty: its save slot's.
    std::string StoreKey;
    // The analytics front every device reports through and the store id its events carry (none: the slot's).
    std::shared_ptr<Analytics::IAnalytics> Analytics;
    std::optional<std::string> AnalyticsStoreId;
    bool BindScene = true;
    // Adds to each device's store scene after it is built (a street, trucks).
    std::function<void(Engine::Scene scene)> ExtendScene;
    double CheckpointSeconds = 15.0;
    // Wraps each device's room endpoint as it is made (given the device's name), for example in a wire tap.
    std::function<std::shared_ptr<Networking::Transport::IWireTransport>(
        const std::string& device, std::shared_ptr<Networking::Loopback::DevelopmentWireEndpoint> endpoint)>
        WrapTransport;
};

// The packaged content with the options' store row, customers table and rules.
inline Session::StoreRoom::StoreRoomContent RoomContent(const StoreRoomOptions& options) {
    static const Session::StoreRoom::StoreRoomContent packaged =
        Session::StoreRoom::LoadStoreRoomContent(PWK_SOURCE_DATA_DIR, 0);
    auto content = packaged;
    content.Balance = options.Balance;
    content.Customers = CustomerBalance(options.DaySeconds, options.CustomersEdit);
    content.Rules = options.Rules;
    content.DaySeconds = options.DaySeconds.value_or(0);
    return content;
}

class StoreRoom {
public:
    static constexpr double FrameSeconds = 1.0 / 20.0;

    explicit StoreRoom(StoreRoomOptions options = {})
        : _options(std::move(options)), _content(RoomContent(_options)), _world(_content.World) {}

    StoreDevice& Host() { return *_devices.front(); }
    StoreDevice& Guest(std::size_t index = 0) { return *_devices.at(index + 1); }
    Runtime::Testing::RuntimeTestBench& Bench() noexcept { return _bench; }
    const StoreRoomOptions& Options() const noexcept { return _options; }

    StoreDevice& AddHost() {
        Session::StoreRoom::StoreRoomSettings settings;
        settings.GuestCount = 3;
        settings.SaveDirectory = _options.SaveDirectory.empty() ? _scratch.Path() : _options.SaveDirectory;
        settings.SlotId = SlotId;
        settings.OwnerPlayerId = HostId;
        settings.RestoreCheckpoint = _options.Restore;
        settings.CheckpointIntervalSeconds = _options.CheckpointSeconds;
        auto& device = NewDevice(HostId, std::move(settings));
        device.Checkpoint = device.Device->Checkpoint();
        device.Saves = device.Device->Saves();
        device.Repository = device.Device->Repository();
        if (_options.BindScene) {
            BindScene(device);
        }
        return device;
    }

    StoreDevice& AddGuest(const std::string& name) {
        Session::StoreRoom::StoreRoomSettings settings;
        settings.Host = false;
        settings.PlayerId = name;
        settings.GuestCount = 3;
        return NewDevice(name, std::move(settings));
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
        guest.Device->RefreshLocalPlayerId(guest.Router().LocalPlayerId());
    }

    bool StepUntil(const std::function<bool()>& condition, double seconds = 30.0) {
        return _bench.StepUntil(condition, static_cast<std::int32_t>(seconds / FrameSeconds) + 1);
    }
    void StepFor(double seconds) { _bench.StepFor(seconds); }
    // The host writes a checkpoint now: true once a write past the revision it had completed. The checkpoint is
    // written on a worker thread, so each frame without it also waits a little on the real clock.
    bool SaveCheckpoint(double seconds = 30.0) {
        const auto before = Host().Device->SavedCheckpointRevision();
        Host().Checkpoint->RequestCheckpoint();
        return StepUntil(
            [&] {
                if (Host().Device->SavedCheckpointRevision() > before) {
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

    // A scene `build` makes on a new engine of the device's, bound through the device as a window binds its store
    // scene (once a device; a guest's scene, or a host's made without BindScene).
    void BindScene(StoreDevice& device, const std::function<void(Engine::Scene scene)>& build) {
        device.Engine = std::make_unique<Engine::EngineInstance>(Engine::Testing::TestOptions());
        device.Engine->Scenes().Register("Store", [build](Engine::Scene scene) {
            if (build) {
                build(scene);
            }
        });
        device.Engine->Start("Store");
        device.Device->BindScene(*device.Engine, device.Engine->Scenes().ActiveScene());
    }

private:
    StoreDevice& NewDevice(const std::string& name, Session::StoreRoom::StoreRoomSettings settings) {
        settings.SaveProtection = _options.SaveProtection;
        settings.StoreKey = _options.StoreKey;
        settings.Services.Analytics = _options.Analytics;
        settings.Services.AnalyticsStoreId = _options.AnalyticsStoreId;
        if (!_options.PersonalFolders.empty()) {
            settings.Services.PersonalDirectory = _options.PersonalFolders / name;
        }
        auto device = std::make_unique<StoreDevice>();
        device->Name = name;
        device->Device = std::make_unique<Session::StoreRoom::StoreRoomDevice>(_content, std::move(settings));
        device->Inventory = device->Device->Inventory();
        device->Economy = device->Device->Economy();
        device->Store = device->Device->Store();
        device->Composition = device->Device->Compose(Endpoint(name), _bench.Clock());
        _bench.AddKernel(name, device->Composition->Kernel());
        _devices.push_back(std::move(device));
        return *_devices.back();
    }

    // The host's store scene built in code.
    void BindScene(StoreDevice& device) {
        BindScene(device, [world = _world, extend = _options.ExtendScene](Engine::Scene scene) {
            BuildStoreScene(scene, world);
            if (extend) {
                extend(scene);
            }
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
    // The host's save folder when the options give none (removed after the devices went).
    Persistence::Testing::ScratchDirectory _scratch;
    const Session::StoreRoom::StoreRoomContent _content;
    const Features::Inventory::Shared::InventorySnapshotDto& _world;
    // Declared before the bench, which stops and disposes the runtimes first.
    std::vector<std::unique_ptr<StoreDevice>> _devices;
    Runtime::Testing::RuntimeTestBench _bench{Runtime::Testing::BenchNetwork::Development, FrameSeconds};
};

}  // namespace Quorvane::Pellowick::Session::StoreDay::Testing
