#pragma once

// Every device's consumer of snapshot section 420: the last committed physics
// states of the standalone bodies, by entity id, so that the scene can place
// them on joining. Each committed snapshot replaces the whole map; a rollback
// puts the replaced map back. Main thread only.
//
// Register with the replica registry through a std::shared_ptr owning the replica.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "core/foundation/event.hpp"
#include "core/multiplayer/physics/network_physics_wire.hpp"
#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Bootstrap::Multiplayer::Physics {

namespace Core = Pellowick::Multiplayer::Physics;

class NetworkPhysicsSceneReplica final : public Client::Replication::IClientSnapshotSectionConsumer,
                                         public std::enable_shared_from_this<NetworkPhysicsSceneReplica> {
public:
    using StateMap = std::map<std::string, Core::NetworkPhysicsStateDto, std::less<>>;

    class SnapshotStage final : public Client::Replication::IClientSnapshotStage {
    public:
        SnapshotStage(NetworkPhysicsSceneReplica& replica, StateMap staged);

        // The first call makes the staged map live and keeps the one it replaced.
        void Commit() override;
        // After a commit only: puts the replaced map back.
        void Rollback() override;
        void Dispose() override {}

    private:
        NetworkPhysicsSceneReplica& _replica;
        StateMap _staged;
        std::optional<StateMap> _replaced;
        bool _committed = false;
    };

    std::uint16_t SectionTypeId() const override { return Core::NetworkPhysicsWireContract::SnapshotSectionTypeId; }
    std::uint16_t SchemaVersion() const override { return Core::NetworkPhysicsWireContract::SnapshotSchemaVersion; }

    void Register(Client::Replication::ClientReplicaRegistry& registry);

    // A copy of the committed state of the body.
    bool TryGet(std::string_view entityId, std::optional<Core::NetworkPhysicsStateDto>& state) const;
    std::size_t Count() const noexcept { return _states.size(); }

    // Raises InvalidDataError for a payload that cannot be read, and
    // InvalidOperationError "Network physics snapshot is missing states." or
    // "Network physics snapshot contains an invalid or duplicate state.".
    std::unique_ptr<Client::Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

    // Raised after a stage is committed or rolled back.
    Foundation::Event<>& SnapshotApplied() noexcept { return _snapshotApplied; }

private:
    StateMap _states;
    Foundation::Event<> _snapshotApplied;
    Networking::Protocol::JsonWireCodec _codec;
};

}  // namespace Quorvane::Pellowick::Bootstrap::Multiplayer::Physics
