#pragma once

// The delivery fleet as the host last published it, on every device. Event 341
// and snapshot section 451 each carry the whole fleet; an event must carry the
// next revision. Nothing is raised on a change: the truck scene polls State
// each frame, and draws nothing until Initialized. Create it with Create().
// Main thread only.

#include <memory>
#include <string_view>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "features/orders/shared/delivery_fleet_records.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client {

class DeliveryTruckReplica final : public Pellowick::Client::Replication::IClientDomainEventApplier,
                                   public Pellowick::Client::Replication::IClientSnapshotSectionConsumer,
                                   public std::enable_shared_from_this<DeliveryTruckReplica> {
public:
    using UndoAction = Pellowick::Client::Replication::UndoAction;
    using StatePointer = std::shared_ptr<const Shared::DeliveryFleetState>;

    // Revision 0, clock 0, next id 1, no trucks, not initialized.
    static std::shared_ptr<DeliveryTruckReplica> Create();

    // The applier of event 341 and the consumer of section 451. ArgumentNullError "registry" and the registry's errors.
    void Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry);

    // The installed fleet itself; it is replaced, never modified.
    const StatePointer& State() const noexcept { return _state; }
    // A fleet snapshot or event has been installed.
    bool Initialized() const noexcept { return _initialized; }

    // Called by the replica registry only.
    std::uint16_t EventTypeId() const override;
    std::uint16_t SchemaVersion() const override;
    UndoAction Apply(std::string_view payload) override;
    std::uint16_t SectionTypeId() const override;
    std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

private:
    class Staged;

    DeliveryTruckReplica();

    StatePointer _state;
    bool _initialized = false;
};

}  // namespace Quorvane::Pellowick::Features::Orders::Client
