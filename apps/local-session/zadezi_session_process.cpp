// One process of a ZadEzi room over the platform stand-in: the store day of a host or a guest, composed over the
// application's ZadEzi runtime with the lobby runtime module installed (app/room_store), the store scene and the
// driver's bots, run on the headless engine's real-time loop. The lobby steps are zadezi_session_lobby.cpp.
// The host leaves the room once its day is played (and its linger time passed), then exits; a guest plays until
// its room is lost and prints the lost-room return.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <stop_token>

#include "app/analytics/analytics_factory.hpp"
#include "app/room_store/zadezi_room_store.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/scheduling/monotonic_clock.hpp"
#include "core/foundation/threading/dispatcher.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/frame_loop.hpp"
#include "local_session_loop.hpp"
#include "local_session_process.hpp"
#include "online/kit_standin/standin_kit.hpp"
#include "online/zadezi/analytics_backend.hpp"
#include "online/zadezi/kit_context.hpp"
#include "online/zadezi/platform_service.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"
#include "session/store_bots/store_bot_driver.hpp"
#include "session/store_room/store_room_content.hpp"
#include "session/store_room/store_room_device.hpp"
#include "session/store_room/store_room_scene.hpp"
#include "zadezi_session_lobby.hpp"

#ifndef PWK_LOCAL_SESSION_DATA_DIR
#define PWK_LOCAL_SESSION_DATA_DIR "data"
#endif

namespace Quorvane::Pellowick::Apps::LocalSession {
namespace {

using Session::StoreBots::StoreBotDriver;
using Session::StoreBots::StoreBotDriverOptions;
using namespace Session::StoreRoom;

constexpr double RoomLeaveSeconds = 5.0;

// The stand-in needs no application credentials; the room transport only asks that these are present. Analytics
// are on: the store's events go to the stand-in's analytics sink.
const Networking::ZadEzi::ZadEziRuntimeOptions& StandinPlatformOptions() {
    static const Networking::ZadEzi::ZadEziRuntimeOptions options(
        "pellowick-local-session", "standin", Networking::ZadEzi::ZadEziRuntimeRegion::China, false, 0, false, false,
        true);
    return options;
}

// The platform of this process: the stand-in kit signed in as the account, its kit context and the platform
// service that makes the room facades. The kit's callbacks go before the context and the service do.
struct StandinPlatform {
    Networking::Kit::StandinKit Kit;
    std::shared_ptr<Networking::ZadEzi::ZadEziKitContext> Context;
    Networking::ZadEzi::ZadEziOnlinePlatformService Service;
    // The application's analytics front the store reports to, over the kit's analytics (no journal on disk).
    std::shared_ptr<Analytics::AnalyticsService> AnalyticsFront;

    StandinPlatform(const ZadEziSessionArguments& arguments,
                    const std::shared_ptr<Foundation::Scheduling::StopwatchMonotonicClock>& clock)
        // The account's token is read from PELLOWICK_STANDIN_TOKEN by the kit, never taken from the command line.
        : Kit(Networking::Kit::StandinKitOptions{arguments.StandinPort, arguments.Account, ""}),
          Context(std::make_shared<Networking::ZadEzi::ZadEziKitContext>(Kit.Services())),
          Service(
              Context,
              [] { return std::optional(Networking::Platform::OnlineRuntimeOptions(StandinPlatformOptions())); },
              Networking::Platform::OnlineRuntimeProfile(Networking::Transport::TransportLimits(), 20, 10, 0.1), {}, {},
              [clock] { return clock->ElapsedSeconds(); }),
          AnalyticsFront(std::make_shared<Analytics::AnalyticsService>(
              std::make_shared<Networking::ZadEzi::TapDbAnalyticsBackend>(Context, StandinPlatformOptions()),
              Analytics::GameAnalyticsFactory::CommonProperties("zadezi", {BuildVersion, true, {}, {}}), nullptr,
              nullptr)) {}
    ~StandinPlatform() {
        AnalyticsFront->Dispose();
        Service.Dispose();
        Kit.DetachCallbacks();
    }
};

std::filesystem::path NewSaveDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pellowick-room-store-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("Cannot create a save directory under " + pattern);
    }
    return pattern;
}

}  // namespace

int RunZadEziSessionProcess(const ZadEziSessionArguments& given) {
    ZadEziSessionArguments room = given;
    LocalSessionArguments& arguments = room.Store;
    const bool host = room.Host;
    const std::string& id = room.Account;
    if (!arguments.BotsGiven) {
        arguments.Bots = host ? std::set<std::string>{"voter"}
                              : std::set<std::string>{"pricer", "opener", "cashier", "orderer", "restocker", "voter"};
    }
    std::optional<StoreRoomContent> content;
    try {
        const std::filesystem::path data =
            arguments.DataDirectory.empty() ? PWK_LOCAL_SESSION_DATA_DIR : arguments.DataDirectory;
        content = LoadStoreRoomContent(data, arguments.DaySeconds);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "[Session] %s cannot load the store content: %s\n", id.c_str(), error.what());
        return 1;
    }

    Engine::EngineInstance engine(HeadlessEngineOptions());
    std::unique_ptr<Session::StoreScene::StoreScene> scene;
    engine.Scenes().Register("Store", [](Engine::Scene) {});
    engine.Start("Store");
    // The kit's answers and the lobby's waits resume on the engine's dispatcher.
    Foundation::Threading::Dispatcher::Scope dispatcherScope(engine.Dispatcher());

    auto clock = std::make_shared<Foundation::Scheduling::StopwatchMonotonicClock>();
    std::stop_source stop;
    // Declared before the composition's users: the platform and the device outlive the runtime.
    std::optional<StandinPlatform> platform;
    std::optional<StoreRoomDevice> device;
    std::shared_ptr<StoreBotDriver> driver;
    std::optional<App::RoomStore::ZadEziRoomStore> store;
    std::optional<ZadEziSessionLobby> lobby;
    Foundation::Subscription frames;
    auto& bridge = Runtime::GameRuntimeBehaviour::EnsureInstance(engine);
    try {
        platform.emplace(room, clock);
        platform->Service.Start();
        StoreRoomSettings settings;
        settings.Host = host;
        settings.PlayerId = id;
        settings.GuestCount = arguments.GuestCount;
        settings.BuildVersion = BuildVersion;
        settings.AssetCatalogVersion = AssetCatalogVersion;
        settings.RestoreCheckpoint = arguments.Restore;
        // A room through the platform vouches for its members' ids, as the window's platform rooms do.
        settings.IdentitiesVerified = host;
        if (host) {
            settings.SaveDirectory = arguments.SaveDirectory.empty() ? NewSaveDirectory()
                                                                     : std::filesystem::path(arguments.SaveDirectory);
        }
        settings.Services.Analytics = platform->AnalyticsFront;
        device.emplace(*content, settings);
        scene = BuildStoreRoomScene(engine.Scenes().ActiveScene(), *content, device->Construction().Replica());
        if (host) {
            std::printf("[Session] %s saves to %s\n", id.c_str(), settings.SaveDirectory.string().c_str());
        }
        StoreBotDriverOptions options{id, arguments.GuestCount, arguments.Bots, CashierStandPoint(*scene),
                                       arguments.Days, arguments.SpecialEvent, arguments.EarlyOrder};
        // The room's lobby starts gameplay once the guests are ready in the room.
        options.StartsGameplay = false;
        // The host leaves first: its guests see it go and take the lost-room return.
        options.WaitsForGuests = false;
        driver = std::make_shared<StoreBotDriver>(std::move(options), nullptr, *device, [&lobby] {
            if (lobby) {
                lobby->DayPlayed();
            }
        });
        App::RoomStore::ZadEziRoomStoreSettings roomSettings;
        roomSettings.PlatformOptions = &StandinPlatformOptions();
        roomSettings.Platform = &platform->Service;
        roomSettings.Profile = &platform->Service.Profile();
        roomSettings.Clock = clock;
        roomSettings.Modules = {driver};
        store.emplace(*device, std::move(roomSettings));
        auto motion = MotionOf(*scene);
        motion.ScriptedPlayer = true;
        device->BindScene(engine, engine.Scenes().ActiveScene(), std::move(motion));
        driver->Bind(*store->Composition());
        lobby.emplace(room, *store, [&stop] { stop.request_stop(); });
        std::printf("[Session] %s starting the store as ZadEzi %s over the stand-in on port %d (business day %d s)\n",
                    id.c_str(), host ? "host" : "guest", static_cast<int>(room.StandinPort),
                    static_cast<int>(content->DaySeconds));
        std::fflush(stdout);
        auto start = bridge.InstallAndStartAsync(store->Composition());
        if (!PumpUntilStarted(engine, start, id)) {
            return 1;
        }
        frames = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationIngress, [&platform, &lobby, clock] {
            platform->Service.Pump();
            platform->AnalyticsFront->Pump(8);
            lobby->Frame(clock->ElapsedSeconds());
        });
    } catch (const std::exception& error) {
        return StartFailed(id, error.what());
    }

    RunUntilEnd(engine, stop, arguments.Seconds);
    frames = {};
    const std::string finalLine = driver->FinalLine();
    const bool played = driver->Succeeded();
    // The departure: the lobby marks the flow as leaving, the room is left, then the runtime stops.
    const auto& last = store->Lobby().Snapshot();
    if (!last || last->FlowState() != App::Runtime::ZadEziLobbyFlowState::Failed) {
        store->Lobby().MarkLeaving();
    }
    auto departure = store->Handle().ShutdownGracefullyAsync(&bridge, RoomLeaveSeconds);
    Pump(engine, departure);
    if (departure.IsFaulted()) {
        std::printf("[Session] %s departure: %s\n", id.c_str(), Foundation::ErrorMessage(departure.Error()).c_str());
    }
    device->Shutdown();
    std::printf("[Session] %s stopped after %lld frames\n%s\n", id.c_str(),
                static_cast<long long>(engine.Time().FrameCount()), finalLine.c_str());
    std::fflush(stdout);
    const bool lobbyDone = host ? lobby->ReachedGameplay() && !lobby->Failed() : lobby->LostRoom().has_value();
    return played && lobbyDone ? 0 : 1;
}

}  // namespace Quorvane::Pellowick::Apps::LocalSession
