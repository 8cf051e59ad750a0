/*
 * Assembles the object graph for one device, either as host or as guest. Both paths check the
 * options, settle clock and codec, build a frozen replica registry, then the client and the
 * router, and finally hand an ordered module list to a module host inside a kernel. The host path
 * adds an authority and joins it to the local client through a serialized loopback pair, with an
 * optional external transport beside it; the guest path talks through its one required transport.
 * The wrapped clock and the codec are created once per composition and shared by the parts that
 * need them.
 */
#include "core/runtime/compositions/runtime_composition_factory.hpp"

#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/lifecycle/runtime_module_host.hpp"
#include "core/runtime/loopback/serialized_loopback_pair.hpp"

namespace Quorvane::Pellowick::Runtime {

using Foundation::ArgumentError;
using Foundation::ArgumentNullError;
using Foundation::Lifecycle::IRuntimeModule;
using Foundation::Scheduling::IMonotonicClock;
using Foundation::Scheduling::SuspensionAwareClock;
using Networking::Multiplayer::MultiplayerSessionRouter;
using Networking::Transport::IWireTransport;
using Networking::Transport::TransportLimits;

namespace {

// A missing clock is replaced by a stopwatch clock, and either kind is then wrapped, so the rest
// of the composition sees one SuspensionAwareClock.
std::shared_ptr<SuspensionAwareClock> ResolveClock(std::shared_ptr<IMonotonicClock> clock) {
    if (!clock) {
        clock = std::make_shared<Foundation::Scheduling::StopwatchMonotonicClock>();
    }
    return SuspensionAwareClock::Wrap(std::move(clock));
}

std::shared_ptr<const Networking::Protocol::IWireCodec> ResolveCodec(
    std::shared_ptr<const Networking::Protocol::IWireCodec> codec) {
    if (codec) {
        return codec;
    }
    return std::make_shared<Networking::Protocol::JsonWireCodec>(
        Networking::Protocol::WireProtocol::TransportHardMaxUtf8Bytes,
        Networking::Protocol::JsonWireCodec::DefaultMaxJsonDepth);
}

// Registrations are possible only inside the configureReplica callback, because the registry is
// frozen straight after it, also when no callback was given. The client and router therefore
// receive a registry whose registrations are settled.
std::shared_ptr<Client::Replication::ClientReplicaRegistry> BuildRegistry(
    const std::shared_ptr<const Networking::Protocol::IWireCodec>& codec, const RuntimeLaunchOptions& options,
    const RuntimeCompositionFactory::ConfigureReplica& configureReplica) {
    auto registry = std::make_shared<Client::Replication::ClientReplicaRegistry>(codec, options.AssetCatalogHash);
    if (configureReplica) {
        configureReplica(*registry);
    }
    registry->FreezeRegistrations();
    return registry;
}

std::shared_ptr<Client::Entry::ClientEntry> BuildClient(
    const RuntimeLaunchOptions& options, const std::shared_ptr<Client::Replication::ClientReplicaRegistry>& registry) {
    // The same registry fills two constructor parameters, so both roles work on one set of
    // replicas.
    return std::make_shared<Client::Entry::ClientEntry>(
        options.ClientInstanceId, registry, registry, options.AssetCatalogHash,
        RuntimeCompositionFactory::MaxQueuedIntents, RuntimeCompositionFactory::MaxQueuedInbound);
}

std::shared_ptr<IRuntimeModule> TransportModule(const std::shared_ptr<IWireTransport>& transport,
                                                const char* paramName) {
    // The cast yields a second shared owner of the same object, not a copy. A null transport would
    // also end in the error below, so callers deal with null first: the host skips the call and
    // the guest throws its own error.
    auto module = std::dynamic_pointer_cast<IRuntimeModule>(transport);
    if (!module) {
        throw ArgumentError("The transport must be a runtime module.", paramName);
    }
    return module;
}

// Appends in the caller's order after the built-in modules. The null check happens only here, so
// in both paths a null entry throws after the configuration callbacks have already run.
void AppendAdditional(RuntimeCompositionFactory::ModuleList& modules,
                      const RuntimeCompositionFactory::ModuleList& additionalModules) {
    for (const auto& module : additionalModules) {
        if (!module) {
            throw ArgumentError("Additional runtime modules cannot contain null.", "additionalModules");
        }
        modules.push_back(module);
    }
}

}  // namespace

TransportLimits RuntimeCompositionFactory::DefaultLoopbackLimits() {
    return TransportLimits(4096, 4096, 10000.0, 512.0, 512, 1024, 1048576, 512, 1048576, 256);
}

RuntimeComposition RuntimeCompositionFactory::CreateHost(
    std::shared_ptr<RuntimeLaunchOptions> options, std::shared_ptr<IWireTransport> externalTransport,
    const ConfigureAuthority& configureAuthority, const ConfigureReplica& configureReplica,
    std::shared_ptr<IMonotonicClock> clock, std::shared_ptr<const Networking::Protocol::IWireCodec> codec,
    std::optional<TransportLimits> loopbackLimits, const ModuleList& additionalModules) {
    if (!options) {
        throw ArgumentNullError("options");
    }
    // Topology is checked before Validate and before any callback runs, so options meant for a
    // guest cause no side effects here.
    if (options->Topology != RuntimeTopology::Host) {
        throw ArgumentError("Host composition requires Host topology.", "options");
    }
    options->Validate();
    std::shared_ptr<IRuntimeModule> externalModule;
    if (externalTransport) {
        externalModule = TransportModule(externalTransport, "externalTransport");
    }
    const auto runtimeClock = ResolveClock(std::move(clock));
    const auto wireCodec = ResolveCodec(std::move(codec));
    const auto registry = BuildRegistry(wireCodec, *options, configureReplica);

    // The loopback ends are given their player ids on construction, so an id still empty in the
    // options is replaced by a pending placeholder. Client and authority have separate
    // placeholders.
    const std::string clientPlayerId =
        options->LocalPlayerId.empty() ? PendingHostClientPlayerId : options->LocalPlayerId;
    const std::string authorityPlayerId =
        options->AuthorityPlayerId.empty() ? PendingHostAuthorityPlayerId : options->AuthorityPlayerId;
    Networking::Loopback::SerializedLoopbackPair loopback(clientPlayerId, authorityPlayerId, runtimeClock,
                                                          loopbackLimits ? *loopbackLimits : DefaultLoopbackLimits(),
                                                          HostClientLoopbackModuleId, AuthorityLoopbackModuleId);

    auto server = std::make_shared<Server::Entry::AuthorityServerEntry>(
        std::nullopt, options->MaxPlayers, options->PeerLeaseSeconds, JournalMaxCommits, JournalMaxUtf8Bytes,
        std::vector<std::string>{}, JournalMaxHeldBytes);
    // The callback sees the authority before client and router exist, so it can configure the
    // server but cannot reach either of them through this composition.
    if (configureAuthority) {
        configureAuthority(*server);
    }
    auto client = BuildClient(*options, registry);
    // The client side gets the first loopback end and the authority the second. The external
    // transport comes last and may be null, which leaves a host playing in a single process.
    auto router =
        std::make_shared<MultiplayerSessionRouter>(options, runtimeClock, wireCodec, client, registry, loopback.First(),
                                                   server, loopback.Second(), externalTransport);
    // Binding has to wait until here: the router takes the server in its constructor, and the
    // server in turn needs the broadcast services the router provides.
    server->BindAudio(router->ServerAudio());
    server->BindVisualEffects(router->ServerVisualEffects());

    ModuleList modules{loopback.First(), loopback.Second()};
    if (externalModule) {
        bool distinct = true;
        for (const auto& module : modules) {
            // An external transport that is itself a loopback end, or carries the module id of
            // one, is left out of the list. With no match against either end, it is added right
            // after them.
            distinct = distinct && module != externalModule && module->ModuleId() != externalModule->ModuleId();
        }
        if (distinct) {
            modules.push_back(externalModule);
        }
    }
    // These follow the transports they depend on, and additional modules come last.
    modules.push_back(server);
    modules.push_back(client);
    modules.push_back(router);
    AppendAdditional(modules, additionalModules);

    auto host = std::make_unique<Foundation::Lifecycle::RuntimeModuleHost>(modules);
    auto kernel = std::make_shared<GameRuntimeKernel>(
        std::move(host), runtimeClock, options->ServerTickRate, options->MaxCatchUpTicksPerFrame,
        [server, router] {
            return server->SessionActive() && router->AuthoritySimulationAllowed() &&
                   server->Commands().HasPublicationCapacity();
        },
        [server] { return server->SessionActive(); });
    // The local pointers are given up only now, after the kernel has read its tick settings
    // through options. The registry is const and is therefore copied.
    return RuntimeComposition(std::move(options), std::move(kernel), std::move(client), registry, std::move(router),
                              std::move(server), std::move(externalTransport));
}

RuntimeComposition RuntimeCompositionFactory::CreateGuest(std::shared_ptr<RuntimeLaunchOptions> options,
                                                          std::shared_ptr<IWireTransport> transport,
                                                          const ConfigureReplica& configureReplica,
                                                          std::shared_ptr<IMonotonicClock> clock,
                                                          std::shared_ptr<const Networking::Protocol::IWireCodec> codec,
                                                          const ModuleList& additionalModules) {
    if (!options) {
        throw ArgumentNullError("options");
    }
    if (options->Topology != RuntimeTopology::Guest) {
        throw ArgumentError("Guest composition requires Guest topology.", "options");
    }
    // Unlike the host, a guest has no loopback to fall back on, so a transport is mandatory.
    if (!transport) {
        throw ArgumentNullError("transport");
    }
    options->Validate();
    auto transportModule = TransportModule(transport, "transport");
    const auto runtimeClock = ResolveClock(std::move(clock));
    const auto wireCodec = ResolveCodec(std::move(codec));
    const auto registry = BuildRegistry(wireCodec, *options, configureReplica);
    auto client = BuildClient(*options, registry);
    // The same transport serves as the client's connection and as the external transport. The two
    // nulls stand where the host passes its authority and the authority's loopback end.
    auto router = std::make_shared<MultiplayerSessionRouter>(options, runtimeClock, wireCodec, client, registry,
                                                             transport, nullptr, nullptr, transport);

    ModuleList modules{std::move(transportModule), client, router};
    AppendAdditional(modules, additionalModules);
    auto host = std::make_unique<Foundation::Lifecycle::RuntimeModuleHost>(modules);
    // No callbacks are passed, since a guest has no authority session whose state they could
    // report.
    auto kernel = std::make_shared<GameRuntimeKernel>(std::move(host), runtimeClock, options->ServerTickRate,
                                                      options->MaxCatchUpTicksPerFrame);
    // The null server is what makes IsHost false for this composition.
    return RuntimeComposition(std::move(options), std::move(kernel), std::move(client), registry, std::move(router),
                              nullptr, std::move(transport));
}

}  // namespace Quorvane::Pellowick::Runtime
