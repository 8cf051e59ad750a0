#pragma once

// The stock orders and the shared cart as the host last published them, on
// every device. Snapshot section 450 replaces the whole state; each event 340
// adds one order, delivers one more box of one, or replaces the cart, checked
// against the mirror first. Each applied event hands back an undo action that
// reinstalls the state it replaced. Create it with Create(): the registry and
// the undo actions hold it by shared pointer. Main thread only.

#include <memory>
#include <string_view>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "core/foundation/event.hpp"
#include "features/orders/shared/orders_records.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client {

class OrdersReplica final : public Pellowick::Client::Replication::IClientDomainEventApplier,
                            public Pellowick::Client::Replication::IClientSnapshotSectionConsumer,
                            public std::enable_shared_from_this<OrdersReplica> {
public:
    using UndoAction = Pellowick::Client::Replication::UndoAction;

    // Revision 0, no time elapsed, next order number 1, no orders, an empty cart.
    static std::shared_ptr<OrdersReplica> Create();

    // The applier of event 340 and the consumer of section 450. ArgumentNullError "registry" and the registry's errors.
    void Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry);

    // A copy of the mirrored state.
    Shared::OrdersSnapshotDto Capture() const { return _state.Copy(); }
    // Raised once for every applied event, committed or rolled-back snapshot and undo.
    Foundation::Event<>& Changed() noexcept { return _changed; }

    // Called by the replica registry only.
    std::uint16_t EventTypeId() const override;
    std::uint16_t SchemaVersion() const override;
    UndoAction Apply(std::string_view payload) override;
    std::uint16_t SectionTypeId() const override;
    std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

    // The checks of a whole state; InvalidOperationError with the first failure's message.
    static void ValidateSnapshot(const Shared::OrdersSnapshotDto* snapshot);
    // The checks of one order; InvalidOperationError "Invalid order state.".
    static void ValidateOrder(const Shared::OrderStateDto& order);

private:
    class StageState;

    OrdersReplica() = default;

    Shared::OrdersSnapshotDto ApplyOrder(const Shared::OrderCommitDto& commit) const;
    Shared::OrdersSnapshotDto ApplyCart(const Shared::OrderCommitDto& commit) const;
    // Installs `state`, raises Changed, and answers the undo that puts back what was there.
    UndoAction Install(Shared::OrdersSnapshotDto state);

    Shared::OrdersSnapshotDto _state;
    Foundation::Event<> _changed;
};

}  // namespace Quorvane::Pellowick::Features::Orders::Client
