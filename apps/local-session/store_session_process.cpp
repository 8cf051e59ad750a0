// One process of a store-mode local session: the host or a guest composing
// the inventory, economy and store-day sessions over a runtime composition on
// the localhost transport; the host also runs the customer day and the store
// checkpoint over an offline save directory, and every process binds the
// headless store scene. The driver's bots play the day.

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <stop_token>
#include <thread>

#include "content/persistence/sections/save_section_registry.hpp"
#include "content/persistence/serialization/persistence_json_codec.hpp"
#include "content/persistence/storage/atomic_local_save_store.hpp"
#include "content/persistence/storage/save_checkpoint_writer.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/scheduling/monotonic_clock.hpp"
#include "core/foundation/text.hpp"
#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/headless_runner.hpp"
#include "features/construction/shared/construction_json.hpp"
#include "features/customers/server/headless_customer_walker.hpp"
#include "features/player/replication/player_pose_authority_handler.hpp"
#include "local_session_loop.hpp"
#include "local_session_monitor.hpp"
#include "local_session_process.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "store_session_content.hpp"
#include "store_session_driver.hpp"

#ifndef PWK_LOCAL_SESSION_DATA_DIR
#define PWK_LOCAL_SESSION_DATA_DIR "data"
#endif

namespace Quorvane::Pellowick::Apps::LocalSession {
namespace {

using Networking::Development::LocalhostDevelopmentWireTransport;

constexpr const char* SlotId = "store-1";
// Only the driver's request after the vote saves; the periodic checkpoint stays out of a short run.
constexpr double CheckpointIntervalSeconds = 3600.0;

// Section 110 as the construction session would save it: one instance per packaged shelf.
class FixedConstructionSave final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit FixedConstructionSave(Construction::Shared::ConstructionStoreSaveDto layout) : _layout(std::move(layout)) {}
    std::uint16_t TypeId() const override { return Session::StoreDay::StoreCheckpointSections::Construction; }
    std::uint16_t SchemaVersion() const override { return 1; }
    std::string CapturePayload() override { return Construction::Shared::ConstructionJson::Write(_layout); }

private:
    Construction::Shared::ConstructionStoreSaveDto _layout;
};

std::filesystem::path SaveDirectory(const LocalSessionArguments& arguments) {
    if (!arguments.SaveDirectory.empty()) {
        std::filesystem::create_directories(arguments.SaveDirectory);
        return arguments.SaveDirectory;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "pellowick-local-store-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("Cannot create a save directory under " + pattern);
    }
    return pattern;
}

// Every product at its market price, not on sale yet, in ordinal order of id; the table's starting money.
Features::Economy::Shared::EconomyStoreSaveDto StartingEconomy(const StoreSessionContent& content) {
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

std::shared_ptr<Runtime::RuntimeLaunchOptions> MakeOptions(const LocalSessionArguments& arguments,
                                                           const std::string& catalogHash) {
    if (arguments.Role == LocalSessionRole::Host) {
        auto options = std::make_shared<Runtime::RuntimeLaunchOptions>(Runtime::RuntimeLaunchOptions::CreateHost(
            HostPlayerId, "host-instance", BuildVersion, AssetCatalogVersion, catalogHash));
        options->MaxPlayers = arguments.GuestCount + 1;
        return options;
    }
    auto options = std::make_shared<Runtime::RuntimeLaunchOptions>();
    options->Topology = Runtime::RuntimeTopology::Guest;
    options->LocalPlayerId = arguments.PlayerId;
    options->ClientInstanceId = arguments.PlayerId + "-instance";
    options->BuildVersion = BuildVersion;
    options->AssetCatalogVersion = AssetCatalogVersion;
    options->AssetCatalogHash = catalogHash;
    options->MaxPlayers = arguments.GuestCount + 1;
    return options;
}

void ConfigureHost(StoreSessionDevice& device, const StoreSessionContent& content,
                   Server::Entry::AuthorityServerEntry& server,
                   const std::shared_ptr<Persistence::Sections::SaveSectionRegistry>& saves) {
    Features::Player::Replication::PlayerPoseAuthorityHandler::Register(server);
    device.Inventory->ConfigureAuthority(server, std::nullopt);
    device.Economy->ConfigureAuthority(server);
    device.Store->ConfigureAuthority(&server);
    device.Economy->RegisterSave(*saves);
    device.Inventory->RegisterSave(*saves);
    saves->Register(std::make_shared<FixedConstructionSave>(MatchingConstruction(content.World)));
    device.Store->RegisterSave(saves.get());
    saves->Freeze();
    auto* store = device.Store.get();
    auto* entry = &server;
    device.Checkpoint->BindWriter(std::make_shared<Persistence::Storage::SaveCheckpointWriter>(
        device.Repository, saves, device.SlotId, HostPlayerId, 0, [store] { return store->CanCaptureCheckpoint(); },
        [entry] { return entry->Commands().Revision(); }));
    device.Store->ConfigureStoreCheckpoint(*device.Checkpoint);
}

std::int64_t UtcMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

int RunStoreSessionProcess(const LocalSessionArguments& given) {
    LocalSessionArguments arguments = given;
    const bool host = arguments.Role == LocalSessionRole::Host;
    if (!arguments.BotsGiven) {
        arguments.Bots = host ? std::set<std::string>{"voter"}
                              : std::set<std::string>{"pricer", "opener", "cashier", "voter"};
    }
    std::optional<StoreSessionContent> loaded;
    try {
        loaded = LoadStoreSessionContent(
            std::filesystem::path(arguments.DataDirectory.empty() ? PWK_LOCAL_SESSION_DATA_DIR : arguments.DataDirectory),
            arguments.DaySeconds);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "[Session] %s cannot load the store content: %s\n", arguments.PlayerId.c_str(),
                     error.what());
        return 1;
    }
    const StoreSessionContent& content = *loaded;

    Engine::EngineOptions engineOptions;
    engineOptions.LogSink = std::make_shared<Engine::StreamLogSink>(std::cerr);
    engineOptions.KeyValueStore = std::make_unique<Engine::MemoryKeyValueStore>();
    engineOptions.WorkerThreads = 1;
    Engine::EngineInstance engine(std::move(engineOptions));
    engine.Scenes().Register("Store", [&content](Engine::Scene scene) { BuildHeadlessStoreScene(scene, content); });
    engine.Start("Store");

    auto clock = std::make_shared<Foundation::Scheduling::StopwatchMonotonicClock>();
    // Declared before the composition, which refers to them until it is disposed.
    StoreSessionDevice device;
    device.Inventory = std::make_shared<Session::Inventory::InventoryRuntimeSession>(content.World);
    device.Economy = std::make_shared<Session::Economy::EconomyRuntimeSession>(StartingEconomy(content), std::nullopt);
    device.Store = std::make_unique<Session::StoreDay::StoreDayRuntimeSession>(content.Customers, content.Products,
                                                                               device.Inventory, content.Balance);
    device.Store->ConfigureEconomy(device.Economy);
    auto saves = std::make_shared<Persistence::Sections::SaveSectionRegistry>();
    std::stop_source stop;
    std::shared_ptr<StoreSessionDriver> driver;
    std::shared_ptr<Runtime::RuntimeComposition> composition;
    auto& bridge = Runtime::GameRuntimeBehaviour::EnsureInstance(engine);
    try {
        if (host) {
            const auto directory = SaveDirectory(arguments);
            device.SlotId = SlotId;
            device.Repository = std::make_shared<Persistence::Storage::SaveRepository>(
                std::make_shared<Persistence::Storage::AtomicLocalSaveStore>(directory),
                std::make_shared<const Persistence::Serialization::PersistenceJsonCodec>());
            auto* store = device.Store.get();
            device.Checkpoint = std::make_shared<Session::StoreDay::StoreCheckpointModule>(
                [store] { return store->CanCaptureCheckpoint(); }, UtcMilliseconds,
                std::vector<std::string>{"runtime.multiplayer-router"}, CheckpointIntervalSeconds);
            std::printf("[Session] host saves to %s\n", directory.string().c_str());
        }
        auto transport = host ? LocalhostDevelopmentWireTransport::CreateHost(HostPlayerId, arguments.Port, clock,
                                                                              std::nullopt, arguments.GuestCount)
                              : LocalhostDevelopmentWireTransport::CreateGuest(arguments.PlayerId, HostPlayerId,
                                                                               arguments.Port, clock);
        driver = std::make_shared<StoreSessionDriver>(arguments, transport, device, [&stop] { stop.request_stop(); });
        const auto configureReplica = [&device](Client::Replication::ClientReplicaRegistry& registry) {
            device.Inventory->ConfigureReplica(registry);
            device.Store->ConfigureReplica(registry);
            device.Economy->ConfigureReplica(registry);
        };
        auto options = MakeOptions(arguments, content.AssetCatalogHash);
        if (host) {
            composition = std::make_shared<Runtime::RuntimeComposition>(Runtime::RuntimeCompositionFactory::CreateHost(
                options, transport,
                [&](Server::Entry::AuthorityServerEntry& server) { ConfigureHost(device, content, server, saves); },
                configureReplica, clock, nullptr, std::nullopt, {device.Store->Customers(), device.Checkpoint, driver}));
        } else {
            composition = std::make_shared<Runtime::RuntimeComposition>(Runtime::RuntimeCompositionFactory::CreateGuest(options, transport, configureReplica,
                                                                                clock, nullptr, {driver}));
        }
        device.Inventory->Bind(composition.get());
        device.Economy->Bind(composition.get());
        device.Store->Bind(composition.get(), true);
        device.Store->ConfigureShoppingNavigation(std::make_shared<FlatStoreNavigation>());
        device.Store->Shopping().SetWalker(std::make_shared<Features::Customers::Server::HeadlessCustomerWalker>(
            Session::StoreDay::ShoppingWorld::ToMillimeters(HeadlessCustomerPoints::Spawn)));
        device.Store->BindScene(engine, engine.Scenes().ActiveScene());
        // The ordered boxes stand in rows of four beside the counter.
        device.Store->Settlement().SetDeliveryGround(
            [](std::int32_t column) -> std::optional<Features::Inventory::Shared::InventoryPositionDto> {
                return Features::Inventory::Shared::InventoryPositionDto{
                    10.5f + 1.5f * static_cast<float>(column % 4), 0.0f, -17.3f + 1.5f * static_cast<float>(column / 4)};
            });
        driver->Bind(*composition);
        std::printf("[Session] %s starting the store (%s, port %d, business day %d s)\n", arguments.PlayerId.c_str(),
                    host ? "host" : "guest", static_cast<int>(arguments.Port), static_cast<int>(content.DaySeconds));
        std::fflush(stdout);
        auto start = bridge.InstallAndStartAsync(composition);
        Pump(engine, start);
        if (!start.IsCompletedSuccessfully()) {
            std::fprintf(stderr, "[Session] %s failed to start: %s\n", arguments.PlayerId.c_str(),
                         start.IsFaulted() ? Foundation::ErrorMessage(start.Error()).c_str() : "timed out");
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "[Session] %s failed to start: %s\n", arguments.PlayerId.c_str(), error.what());
        return 1;
    }

    {
        auto watcher = WatchForEnd(stop, arguments.Seconds);
        Engine::RunRealtime(engine, FrameRate, stop.get_token());
    }
    const std::string finalLine = driver->FinalLine();
    const bool succeeded = driver->Succeeded();
    auto shutdown = bridge.ShutdownRuntimeAsync(Foundation::Lifecycle::RuntimeStopReason::Requested);
    Pump(engine, shutdown);
    device.Store->UnbindScene();
    device.Store->Dispose();
    std::printf("[Session] %s stopped after %lld frames\n%s\n", arguments.PlayerId.c_str(),
                static_cast<long long>(engine.Time().FrameCount()), finalLine.c_str());
    std::fflush(stdout);
    return succeeded ? 0 : 1;
}

}  // namespace Quorvane::Pellowick::Apps::LocalSession
