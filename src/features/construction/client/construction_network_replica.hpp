#pragma once

// The construction replica's seat in the client replica registry: the applier of event 330 and the consumer of
// snapshot section 440, both of schema 3. An applied commit hands back an undo that reinstalls the mirror as
// it was; a staged snapshot swaps the whole mirror on commit and back on rollback.

#include <memory>
#include <string_view>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "features/construction/client/construction_replica.hpp"

namespace Quorvane::Pellowick::Construction::Client {

class ConstructionNetworkReplica final : public Pellowick::Client::Replication::IClientDomainEventApplier,
                                         public Pellowick::Client::Replication::IClientSnapshotSectionConsumer,
                                         public std::enable_shared_from_this<ConstructionNetworkReplica> {
public:
    // ArgumentNullError "replica".
    explicit ConstructionNetworkReplica(std::shared_ptr<ConstructionReplica> replica);

    // Registers the applier of 330 and the consumer of 440; ArgumentNullError "registry".
    void Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry);

    const std::shared_ptr<ConstructionReplica>& Replica() const noexcept { return _replica; }

    std::uint16_t EventTypeId() const override;
    std::uint16_t SchemaVersion() const override;
    // InvalidOperationError "Construction commit JSON is invalid." or "Construction commit revision is invalid.".
    Pellowick::Client::Replication::UndoAction Apply(std::string_view payload) override;
    std::uint16_t SectionTypeId() const override;
    // InvalidOperationError "Construction snapshot JSON is invalid." or "Construction snapshot is missing.".
    std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

private:
    std::shared_ptr<ConstructionReplica> _replica;
};

}  // namespace Quorvane::Pellowick::Construction::Client
