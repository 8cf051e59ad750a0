#pragma once

// Every device's copy of the guard dogs: snapshot section 692 and event 691 change the set (a despawned dog
// leaves it); pose samples 1090 move a mirrored dog between commits but never add, remove or re-task one.
// Create it with Create(): the registry and the undo actions hold it by shared pointer. Runtime thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "core/foundation/text.hpp"
#include "features/staff/guard_dog/shared/dog_wire.hpp"

namespace Quorvane::Pellowick::Features::StoreDog::Client {

class StoreDogReplica final : public Pellowick::Client::Replication::IClientDomainEventApplier,
                              public Pellowick::Client::Replication::IClientSnapshotSectionConsumer,
                              public std::enable_shared_from_this<StoreDogReplica> {
public:
    using UndoAction = Pellowick::Client::Replication::UndoAction;
    using DogMap = std::map<std::string, Shared::DogState, Foundation::Text::Utf16OrdinalLess>;

    class Snapshot final : public Pellowick::Client::Replication::IClientSnapshotStage {
    public:
        Snapshot(std::shared_ptr<StoreDogReplica> owner, DogMap next);
        void Commit() override;
        void Rollback() override;
        void Dispose() override {}

    private:
        std::shared_ptr<StoreDogReplica> _owner;
        DogMap _next;
        std::optional<DogMap> _replaced;
    };

    static std::shared_ptr<StoreDogReplica> Create();
    void Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry);

    std::uint16_t EventTypeId() const override { return Shared::DogWire::Event; }
    std::uint16_t SectionTypeId() const override { return Shared::DogWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return Shared::DogWire::Schema; }

    std::optional<Shared::DogState> Capture(std::string_view employeeId) const;
    std::vector<Shared::DogState> CaptureAll() const;

    // Raises "Invalid dog state." and InvalidOperationError "Stale dog commit".
    UndoAction Apply(std::string_view payload) override;
    // Raises ArgumentError "Invalid dog roster" (and "Invalid dog state." for a bad entry).
    std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> Stage(std::string_view payload) override;
    // Same checks as a snapshot.
    void ReceivePose(std::string_view payload);

private:
    StoreDogReplica() = default;
    static DogMap ParseRoster(std::string_view payload);

    DogMap _dogs;
};

}  // namespace Quorvane::Pellowick::Features::StoreDog::Client
