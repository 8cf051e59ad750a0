#pragma once

// Automatic purchasing's settings and status as the host last published them,
// on every device. Event 721 and snapshot section 722 each carry the whole
// state; an event must carry the next revision. Changed is raised for every
// applied event, committed or rolled-back snapshot and undo. Create it with
// Create(). Main thread only.

#include <memory>
#include <string_view>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "core/foundation/event.hpp"
#include "features/orders/shared/auto_purchase_records.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client {

class AutoPurchaseReplica final : public Pellowick::Client::Replication::IClientDomainEventApplier,
                                  public Pellowick::Client::Replication::IClientSnapshotSectionConsumer,
                                  public std::enable_shared_from_this<AutoPurchaseReplica> {
public:
    using UndoAction = Pellowick::Client::Replication::UndoAction;

    // Every number 0, every flag false, no products.
    static std::shared_ptr<AutoPurchaseReplica> Create();

    // The applier of event 721 and the consumer of section 722. ArgumentNullError "registry" and the registry's
    // errors.
    void Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry);

    // A copy of the mirrored state.
    Shared::AutoPurchaseState Capture() const { return Shared::AutoPurchaseWire::Copy(_state); }
    // The mirrored state itself, read-only.
    const Shared::AutoPurchaseState& State() const noexcept { return _state; }
    Foundation::Event<>& Changed() noexcept { return _changed; }

    // Called by the replica registry only. A payload that is not a valid state raises the state check's error;
    // an event that is not the next revision raises InvalidOperationError "Automatic purchasing revision gap".
    std::uint16_t EventTypeId() const override;
    std::uint16_t SchemaVersion() const override;
    UndoAction Apply(std::string_view payload) override;
    std::uint16_t SectionTypeId() const override;
    std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

private:
    class SnapshotStage;

    AutoPurchaseReplica() = default;
    // Read and checked; InvalidOperationError for text that is not a state.
    static Shared::AutoPurchaseState Decode(std::string_view payload);
    void Install(Shared::AutoPurchaseState state);

    Shared::AutoPurchaseState _state;
    Foundation::Event<> _changed;
};

}  // namespace Quorvane::Pellowick::Features::Orders::Client
