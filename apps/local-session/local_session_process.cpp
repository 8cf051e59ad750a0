/*
 * Runs one host or guest of the counter session inside a headless engine. It builds a localhost
 * transport, a monitor module and the runtime composition for the role, starts them through the
 * runtime bridge and pumps the engine until the end. The monitor then supplies the final line and
 * the readiness that decides the exit code. The transport and the composition share one clock, and
 * the monitor and the composition share one replica.
 */
#include "local_session_process.hpp"

#include <cstdio>
#include <memory>
#include <stop_token>

#include "engine/core/engine_instance.hpp"
#include "core/foundation/scheduling/monotonic_clock.hpp"
#include "local_session_loop.hpp"
#include "local_session_monitor.hpp"
#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "features/player/replication/player_pose_authority_handler.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {
namespace {

using Networking::Development::LocalhostDevelopmentWireTransport;

// The content identity every process of a local session shares.
constexpr const char* AssetCatalogHash = "development-local-session";

// The host's options come from the CreateHost factory, the guest's are filled in field by field.
// Both use the same build version, catalog version and catalog hash.
std::shared_ptr<Runtime::RuntimeLaunchOptions> MakeOptions(const LocalSessionArguments& arguments) {
    if (arguments.Role == LocalSessionRole::Host) {
        auto options = std::make_shared<Runtime::RuntimeLaunchOptions>(Runtime::RuntimeLaunchOptions::CreateHost(
            HostPlayerId, "host-instance", BuildVersion, AssetCatalogVersion, AssetCatalogHash));
        // The host takes a seat as well: three guests make four players.
        options->MaxPlayers = arguments.GuestCount + 1;
        return options;
    }
    auto options = std::make_shared<Runtime::RuntimeLaunchOptions>();
    options->Topology = Runtime::RuntimeTopology::Guest;
    options->LocalPlayerId = arguments.PlayerId;  // no pinned authority: the monitor begins the handshake
    options->ClientInstanceId = arguments.PlayerId + "-instance";
    options->BuildVersion = BuildVersion;
    options->AssetCatalogVersion = AssetCatalogVersion;
    options->AssetCatalogHash = AssetCatalogHash;
    options->MaxPlayers = arguments.GuestCount + 1;
    return options;
}

}  // namespace

int RunLocalSessionProcess(const LocalSessionArguments& arguments) {
    Engine::EngineInstance engine(HeadlessEngineOptions());
    // The scene stays empty, but it has to be registered before Start can name it.
    engine.Scenes().Register("Main", [](Engine::Scene) {});
    engine.Start("Main");

    // One steady clock, read afresh at every call, for the transports' threads and the runtime.
    auto clock = std::make_shared<Foundation::Scheduling::StopwatchMonotonicClock>();
    const bool host = arguments.Role == LocalSessionRole::Host;
    // Declared before the composition, which refers to them until it is disposed.
    Runtime::Development::DevelopmentCounterAuthority authority;
    Runtime::Development::DevelopmentCounterReplica replica;
    // Declared outside the try block because the final line and the readiness are read from it
    // after the session has run.
    std::shared_ptr<LocalSessionMonitor> monitor;
    auto& bridge = Runtime::GameRuntimeBehaviour::EnsureInstance(engine);
    try {
        // The guest count goes only to the host's transport; a guest names itself and the host it
        // connects to.
        auto transport = host ? LocalhostDevelopmentWireTransport::CreateHost(HostPlayerId, arguments.Port, clock,
                                                                              std::nullopt, arguments.GuestCount)
                              : LocalhostDevelopmentWireTransport::CreateGuest(arguments.PlayerId, HostPlayerId,
                                                                               arguments.Port, clock);
        monitor = std::make_shared<LocalSessionMonitor>(arguments, transport, replica);
        // Used for both roles, so the host keeps a counter replica next to its authority and can
        // report the same figures as a guest.
        const auto configureReplica = [&replica](Client::Replication::ClientReplicaRegistry& registry) {
            Runtime::Development::ConfigureDevelopmentCounterReplica(registry, replica);
        };
        const Runtime::RuntimeCompositionFactory::ModuleList modules{monitor};
        auto options = MakeOptions(arguments);
        auto composition = std::make_shared<Runtime::RuntimeComposition>(
            host ? Runtime::RuntimeCompositionFactory::CreateHost(
                       options, transport,
                       [&authority](Server::Entry::AuthorityServerEntry& server) {
                           Runtime::Development::ConfigureDevelopmentCounterAuthority(server, authority);
                           // Every host checks player poses; without it the router relays none.
                           Features::Player::Replication::PlayerPoseAuthorityHandler::Register(server);
                       },
                       configureReplica, clock, nullptr, std::nullopt, modules)
                 : Runtime::RuntimeCompositionFactory::CreateGuest(options, transport, configureReplica, clock,
                                                                   nullptr, modules));
        // The monitor was handed over as a module before the composition existed, so it is bound
        // here, ahead of the start that sets the modules running.
        monitor->Bind(*composition);
        std::printf("[Session] %s starting (%s, port %d)\n", arguments.PlayerId.c_str(), host ? "host" : "guest",
                    static_cast<int>(arguments.Port));
        std::fflush(stdout);
        auto start = bridge.InstallAndStartAsync(composition);
        // The start is asynchronous and the engine has to be pumped for it to complete; if that
        // fails, the process ends with 1 and never enters the timed run.
        if (!PumpUntilStarted(engine, start, arguments.PlayerId)) {
            return 1;
        }
    } catch (const std::exception& error) {
        // Exceptions from creating the transport, from building the composition and from the start
        // all end here.
        return StartFailed(arguments.PlayerId, error.what());
    }

    RunUntilEnd(engine, {}, arguments.Seconds);
    // Both results are read while the runtime is still up; the shutdown below receives the line as
    // finished text.
    const std::string finalLine = monitor->FinalLine();
    const bool ready = monitor->ReachedReady();
    ShutDownAndReport(engine, bridge, arguments.PlayerId, finalLine);
    return ready ? 0 : 1;
}

}  // namespace Quorvane::Pellowick::Apps::LocalSession
