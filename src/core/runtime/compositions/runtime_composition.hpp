#pragma once

// Everything one device runs for one room: the kernel with its module host,
// the client with its frozen replica registry, the session router, on a host
// also the authority, and the transport to the other devices. Built complete
// by RuntimeCompositionFactory; inert until its kernel is started. It owns
// nothing by itself: the modules belong to the kernel's module host, and
// disposing the kernel disposes them.

#include <memory>

#include "core/client/entry/client_entry.hpp"
#include "core/client/replication/client_replica_registry.hpp"
#include "core/runtime/kernel/game_runtime_kernel.hpp"
#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"
#include "core/runtime/settings/runtime_launch_options.hpp"
#include "core/runtime/transport/wire_transport.hpp"
#include "core/server/entry/authority_server_entry.hpp"

namespace Quorvane::Pellowick::Runtime {

class RuntimeComposition final {
public:
    // Declared first: the accessors below take the names Client and Server.
    using ClientPointer = std::shared_ptr<Client::Entry::ClientEntry>;
    using RegistryPointer = std::shared_ptr<Client::Replication::ClientReplicaRegistry>;
    using RouterPointer = std::shared_ptr<Networking::Multiplayer::MultiplayerSessionRouter>;
    using ServerPointer = std::shared_ptr<Server::Entry::AuthorityServerEntry>;
    using TransportPointer = std::shared_ptr<Networking::Transport::IWireTransport>;

    RuntimeComposition(std::shared_ptr<RuntimeLaunchOptions> options, std::shared_ptr<GameRuntimeKernel> kernel,
                       ClientPointer client, RegistryPointer replicaRegistry, RouterPointer router,
                       ServerPointer server, TransportPointer externalTransport)
        : _options(std::move(options)),
          _kernel(std::move(kernel)),
          _client(std::move(client)),
          _replicaRegistry(std::move(replicaRegistry)),
          _router(std::move(router)),
          _server(std::move(server)),
          _externalTransport(std::move(externalTransport)) {}

    // The options the composition was built from: the same, still mutable object.
    const std::shared_ptr<RuntimeLaunchOptions>& Options() const noexcept { return _options; }
    const std::shared_ptr<GameRuntimeKernel>& Kernel() const noexcept { return _kernel; }
    const ClientPointer& Client() const noexcept { return _client; }
    const RegistryPointer& ReplicaRegistry() const noexcept { return _replicaRegistry; }
    const RouterPointer& Router() const noexcept { return _router; }
    // Null in a guest composition.
    const ServerPointer& Server() const noexcept { return _server; }
    // The room transport; null in a single-process host composition.
    const TransportPointer& ExternalTransport() const noexcept { return _externalTransport; }

    bool IsHost() const noexcept { return _server != nullptr; }
    // The router's host-side broadcast services; null in a guest composition.
    std::shared_ptr<Audio::IServerAudio> ServerAudio() const { return _router->ServerAudio(); }
    std::shared_ptr<VisualEffects::IServerVisualEffects> ServerVisualEffects() const {
        return _router->ServerVisualEffects();
    }

private:
    std::shared_ptr<RuntimeLaunchOptions> _options;
    std::shared_ptr<GameRuntimeKernel> _kernel;
    ClientPointer _client;
    RegistryPointer _replicaRegistry;
    RouterPointer _router;
    ServerPointer _server;
    TransportPointer _externalTransport;
};

}  // namespace Quorvane::Pellowick::Runtime
