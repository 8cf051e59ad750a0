#pragma once

// Builds the two kinds of room runtime. A host composition runs the authority
// and talks to it through an in-process serialized loopback; a guest
// composition's client talks to a remote authority through the room
// transport. Feature code contributes by configuring the authority (command
// handlers, snapshot providers, ephemeral handlers), by configuring the
// replica registry (event appliers, snapshot consumers; frozen before the
// factory returns) and by adding runtime modules.
//
// Module order of a host: "network.loopback.host-client",
// "network.loopback.authority-server", the room transport (when present),
// "runtime.authority-server", "runtime.client", "runtime.multiplayer-router",
// then the additional modules. A guest: the room transport, the client, the
// router, the additional modules. The caller owns the transport it passes in
// and disposes it when construction fails.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/foundation/lifecycle/runtime_module.hpp"
#include "core/foundation/scheduling/monotonic_clock.hpp"
#include "core/protocol/wire_codec.hpp"
#include "core/runtime/compositions/runtime_composition.hpp"
#include "core/runtime/transport/transport_limits.hpp"

namespace Quorvane::Pellowick::Runtime {

class RuntimeCompositionFactory final {
public:
    using ConfigureAuthority = std::function<void(Server::Entry::AuthorityServerEntry&)>;
    using ConfigureReplica = std::function<void(Client::Replication::ClientReplicaRegistry&)>;
    using ModuleList = std::vector<std::shared_ptr<Foundation::Lifecycle::IRuntimeModule>>;

    static constexpr const char* HostClientLoopbackModuleId = "network.loopback.host-client";
    static constexpr const char* AuthorityLoopbackModuleId = "network.loopback.authority-server";
    static constexpr const char* PendingHostClientPlayerId = "pending-host-client";
    static constexpr const char* PendingHostAuthorityPlayerId = "pending-host-authority";
    static constexpr std::int32_t JournalMaxCommits = 2048;
    static constexpr std::int32_t JournalMaxUtf8Bytes = 4194304;
    // What the journal's entries may reserve: as the store's commits grow, the journal keeps fewer of them rather
    // than more memory. Still tens of seconds of commits, far beyond a guest's lease, and many times a snapshot.
    static constexpr std::int64_t JournalMaxHeldBytes = 1048576;
    static constexpr std::int32_t MaxQueuedIntents = 128;
    static constexpr std::int32_t MaxQueuedInbound = 512;

    RuntimeCompositionFactory() = delete;

    // ArgumentNullError (options); ArgumentError "Host composition requires Host
    // topology." (options); the options' validation; ArgumentError "Additional
    // runtime modules cannot contain null." (additionalModules); ArgumentError
    // (externalTransport) for a transport that is not a runtime module; and the
    // module host's and the modules' construction errors. Missing clock, codec
    // or loopback limits take the defaults.
    static RuntimeComposition CreateHost(
        std::shared_ptr<RuntimeLaunchOptions> options,
        std::shared_ptr<Networking::Transport::IWireTransport> externalTransport = nullptr,
        const ConfigureAuthority& configureAuthority = {}, const ConfigureReplica& configureReplica = {},
        std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock = nullptr,
        std::shared_ptr<const Networking::Protocol::IWireCodec> codec = nullptr,
        std::optional<Networking::Transport::TransportLimits> loopbackLimits = std::nullopt,
        const ModuleList& additionalModules = {});

    // ArgumentNullError (options); ArgumentError "Guest composition requires
    // Guest topology." (options), checked before the transport; ArgumentNullError
    // (transport); then as CreateHost.
    static RuntimeComposition CreateGuest(std::shared_ptr<RuntimeLaunchOptions> options,
                                          std::shared_ptr<Networking::Transport::IWireTransport> transport,
                                          const ConfigureReplica& configureReplica = {},
                                          std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock = nullptr,
                                          std::shared_ptr<const Networking::Protocol::IWireCodec> codec = nullptr,
                                          const ModuleList& additionalModules = {});

    // The loopback limits of a host composition when none are given.
    static Networking::Transport::TransportLimits DefaultLoopbackLimits();
};

}  // namespace Quorvane::Pellowick::Runtime
