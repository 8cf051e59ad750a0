#pragma once

// Every device's copy of the claw machines: section 498 gives the whole snapshot, each event 398 the changed
// machines with only their changed poses, merged here into full pose lists. Create it with Create().

#include <memory>
#include <optional>
#include <string_view>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "features/claw/shared/claw_wire.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Client {

namespace Replication = ::Quorvane::Pellowick::Client::Replication;

class ClawReplica final : public Replication::IClientDomainEventApplier,
                          public Replication::IClientSnapshotSectionConsumer,
                          public std::enable_shared_from_this<ClawReplica> {
public:
    static std::shared_ptr<ClawReplica> Create();

    // ArgumentNullError "registry".
    void Register(Replication::ClientReplicaRegistry* registry);

    std::uint16_t EventTypeId() const override { return Shared::ClawWire::Event; }
    std::uint16_t SectionTypeId() const override { return Shared::ClawWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return Shared::ClawWire::Schema; }

    Shared::ClawSnapshot Capture() const { return _state.Copy(); }
    std::optional<Shared::ClawState> Find(std::string_view machineId) const;
    // The same machine read in place: valid until the replica next changes; null when it holds none.
    const Shared::ClawState* Machine(std::string_view machineId) const;
    // None for an empty player id.
    std::optional<Shared::ClawState> Owned(std::string_view playerId) const;

    // InvalidOperationError "Invalid claw update.", "Invalid claw pose update.", "Stale claw update.",
    // "Invalid claw pose." or "Conflicting claw ownership."; nothing changes then.
    Replication::UndoAction Apply(std::string_view payload) override;
    // InvalidOperationError "Invalid claw state." for a missing or invalid snapshot.
    std::unique_ptr<Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

private:
    class StageState;

    ClawReplica() = default;

    Shared::ClawSnapshot _state;
};

}  // namespace Quorvane::Pellowick::Features::Lottery::Client
