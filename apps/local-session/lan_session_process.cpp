// One process of a local-network session: the shared counter's host or guest
// runtime over a LAN room facade, driven by the lobby once a frame on the
// headless engine's real-time loop. Sockets stay on 127.0.0.1 unless the
// command line names other addresses.

#include <cstdio>
#include <memory>
#include <stop_token>

#include "core/foundation/event.hpp"
#include "core/foundation/scheduling/monotonic_clock.hpp"
#include "engine/core/engine_instance.hpp"
#include "features/player/replication/player_pose_authority_handler.hpp"
#include "lan_session_lobby.hpp"
#include "local_session_loop.hpp"
#include "local_session_monitor.hpp"
#include "local_session_poses.hpp"
#include "local_session_process.hpp"
#include "online/runtime/online_runtime_factory.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {
namespace {

using Networking::Lan::LanRoomFacade;
using Runtime::Online::OnlineRuntimeFactory;

// Every process of a LAN session shares this content identity; a host refuses other builds.
constexpr const char* AssetCatalogHash = "development-lan-session";
// The host's own seat plus the most guests that the argument check lets through: 1 + 3 = 4.
constexpr std::int32_t LanRoomSeats = 4;

// The player ids come from the room (the facade's player id) once it exists.
std::shared_ptr<Runtime::RuntimeLaunchOptions> MakeOptions(const LocalSessionArguments& arguments) {
    // The host's options come from one factory call, while a guest's are filled in field by field.
    // Both roles set the same build version, catalog version and catalog hash, so a change to one
    // branch must be made in the other too.
    std::shared_ptr<Runtime::RuntimeLaunchOptions> options;
    if (arguments.Role == LocalSessionRole::LanHost) {
        options = std::make_shared<Runtime::RuntimeLaunchOptions>(Runtime::RuntimeLaunchOptions::CreateHost(
            HostPlayerId, "host-instance", BuildVersion, AssetCatalogVersion, AssetCatalogHash));
    } else {
        options = std::make_shared<Runtime::RuntimeLaunchOptions>();
        options->Topology = Runtime::RuntimeTopology::Guest;
        // Derived from the player id, so guests with different ids get different instance ids:
        // "guest-1" becomes "guest-1-instance".
        options->ClientInstanceId = arguments.PlayerId + "-instance";
        options->BuildVersion = BuildVersion;
        options->AssetCatalogVersion = AssetCatalogVersion;
        options->AssetCatalogHash = AssetCatalogHash;
    }
    options->MaxPlayers = LanRoomSeats;
    return options;
}

}  // namespace

// Builds the engine, the facade, the runtime and the lobby in that order, runs until the time is
// up or the lobby asks to stop, then takes them down. A start that fails or throws returns early,
// and the locals then go in reverse order of declaration, so the declaration order here matters.
int RunLanSessionProcess(const LocalSessionArguments& arguments) {
    Engine::EngineInstance engine(HeadlessEngineOptions());
    engine.Scenes().Register("Main", [](Engine::Scene) {});
    engine.Start("Main");

    auto clock = std::make_shared<Foundation::Scheduling::StopwatchMonotonicClock>();
    const bool host = arguments.Role == LocalSessionRole::LanHost;
    // The lobby's stop callback and the main loop share this source, which is how a failed or lost
    // room ends the run.
    std::stop_source stop;
    // Declared before the composition, which refers to them until it is disposed.
    Runtime::Development::DevelopmentCounterAuthority authority;
    Runtime::Development::DevelopmentCounterReplica replica;
    std::shared_ptr<LocalSessionMonitor> monitor;
    std::shared_ptr<LocalSessionPoses> poses;
    std::unique_ptr<Runtime::Online::OnlineRuntimeHandle> handle;
    std::unique_ptr<LanSessionLobby> lobby;
    // Declared after the lobby, so on an early return it is destroyed before the lobby that its
    // callback uses.
    Foundation::Subscription frames;
    auto& bridge = Runtime::GameRuntimeBehaviour::EnsureInstance(engine);
    try {
        auto facade = MakeLanFacade(arguments, AssetCatalogHash);
        // Taken before the facade is moved into the handle. The move passes on only the pointer,
        // so this reference still names the same object, while `facade` itself is null afterwards.
        auto& lan = *facade;
        monitor = std::make_shared<LocalSessionMonitor>(arguments, nullptr, replica);
        const auto configureReplica = [&replica](Client::Replication::ClientReplicaRegistry& registry) {
            Runtime::Development::ConfigureDevelopmentCounterReplica(registry, replica);
        };
        Runtime::RuntimeCompositionFactory::ModuleList modules{monitor};
        if (arguments.LanPoses) {
            poses = std::make_shared<LocalSessionPoses>(arguments.PlayerId);
            modules.push_back(poses);
        }
        // Both roles get the same replica setup, modules, room profile and clock. The host alone
        // also registers the authority side: the counter and the player pose handler.
        handle = host ? OnlineRuntimeFactory::CreateHostLobby(
                            LanPlatformOptions(), MakeOptions(arguments), std::move(facade),
                            [&authority](Server::Entry::AuthorityServerEntry& server) {
                                Runtime::Development::ConfigureDevelopmentCounterAuthority(server, authority);
                                Features::Player::Replication::PlayerPoseAuthorityHandler::Register(server);
                            },
                            configureReplica, {}, modules, &LanRoomFacade::Profile(), clock)
                      : OnlineRuntimeFactory::CreateGuestLobby(LanPlatformOptions(), MakeOptions(arguments),
                                                               std::move(facade), configureReplica, {}, modules,
                                                               &LanRoomFacade::Profile(), clock);
        // The composition exists only once the handle does, so the modules are bound here, before
        // the runtime is started.
        monitor->Bind(*handle->Composition());
        if (poses) {
            poses->Bind(*handle->Composition());
        }
        lobby = std::make_unique<LanSessionLobby>(arguments, *handle, lan, [&stop] { stop.request_stop(); });
        // The callback holds the lobby by reference and the clock by shared ownership.
        frames = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationIngress,
                                          [&lobby, clock] { lobby->Frame(clock->ElapsedSeconds()); });
        const std::string where = host ? "LAN host at " + lan.LocalAddress()
                                       : arguments.LanJoinAddress.empty()
                                           ? "LAN guest searching port " + std::to_string(arguments.Port)
                                           : "LAN guest of " + arguments.LanJoinAddress;
        std::printf("[Session] %s starting (%s)\n", arguments.PlayerId.c_str(), where.c_str());
        std::fflush(stdout);
        auto start = bridge.InstallAndStartAsync(handle->Composition());
        if (!PumpUntilStarted(engine, start, arguments.PlayerId)) {
            return 1;
        }
    } catch (const std::exception& error) {
        return StartFailed(arguments.PlayerId, error.what());
    }

    RunUntilEnd(engine, stop, arguments.Seconds);
    // The result is read before the room is left and the runtime shut down, so that the teardown
    // cannot change what is reported.
    const std::string finalLine = monitor->FinalLine();
    const bool ready = monitor->ReachedReady();
    // The frame subscription is still held while this steps the engine. It is dropped before the
    // shutdown, so that no later frame calls the lobby.
    LeaveLanRoom(engine, *handle);
    frames = {};
    ShutDownAndReport(engine, bridge, arguments.PlayerId, finalLine);
    // A run that ends before the monitor has reached ready counts as failed, even when it ended by
    // its own time limit.
    return ready ? 0 : 1;
}

}  // namespace Quorvane::Pellowick::Apps::LocalSession
