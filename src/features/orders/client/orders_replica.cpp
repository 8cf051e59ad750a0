/*
 * Mirrors the host's orders and shared cart, and refuses whatever does not follow from the state
 * already held. An event is either an order commit or a cart commit; each builds a complete next
 * state on a copy, and only the install step replaces the mirror and raises Changed. A snapshot is
 * validated as a whole and staged, then replaces everything on commit. Events, stages and undos
 * all keep or carry the earlier state, so a failed update can be taken back.
 */
#include "features/orders/client/orders_replica.hpp"

#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/foundation/errors.hpp"
#include "features/orders/shared/orders_json.hpp"
#include "core/protocol/network_identity_rules.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client {

using Multiplayer::Core::NetworkIdentityRules;
using Shared::OrderCommitDto;
using Shared::OrdersSnapshotDto;
using Shared::OrderStateDto;
using Shared::OrdersWireContract;
namespace OrdersJson = Shared::OrdersJson;

namespace {

// No revision can follow this one: adding 1 would wrap to 0, so both the overall and the cart
// revision checks refuse at this value.
constexpr std::uint32_t MaximumRevision = std::numeric_limits<std::uint32_t>::max();

[[noreturn]] void Refuse(const char* message) { throw Foundation::InvalidOperationError(message); }

// Raises Changed without letting a handler's error replace the one being reported.
void RaiseQuietly(Foundation::Event<>& changed) {
    try {
        changed.Raise();
    } catch (...) {
    }
}

}  // namespace

class OrdersReplica::StageState final : public Pellowick::Client::Replication::IClientSnapshotStage {
public:
    StageState(std::shared_ptr<OrdersReplica> replica, OrdersSnapshotDto staged)
        : _replica(std::move(replica)), _staged(std::move(staged)) {}

    void Commit() override {
        // A second commit would overwrite _previous with the staged state and lose the one to roll
        // back to.
        if (_committed) {
            Refuse("Stage already committed.");
        }
        _previous = std::move(_replica->_state);
        // Copied, not moved, so the stage keeps its snapshot. The mirror was moved from on the
        // line above and must be refilled before Changed is raised.
        _replica->_state = _staged.Copy();
        // Set before Changed is raised, so that if a handler throws, Rollback still restores the
        // earlier state.
        _committed = true;
        _replica->_changed.Raise();
    }
    void Rollback() override {
        if (!_committed) {
            return;
        }
        _replica->_state = std::move(*_previous);
        _previous.reset();
        _committed = false;
        _replica->_changed.Raise();
    }
    void Dispose() override {}

private:
    std::shared_ptr<OrdersReplica> _replica;
    OrdersSnapshotDto _staged;
    std::optional<OrdersSnapshotDto> _previous;
    bool _committed = false;
};

std::shared_ptr<OrdersReplica> OrdersReplica::Create() { return std::shared_ptr<OrdersReplica>(new OrdersReplica()); }

void OrdersReplica::Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry) {
    if (!registry) {
        throw Foundation::ArgumentNullError("registry");
    }
    auto self = shared_from_this();
    registry->RegisterEventApplier(self);
    registry->RegisterSnapshotConsumer(self);
}

std::uint16_t OrdersReplica::EventTypeId() const { return OrdersWireContract::CommitEvent; }
std::uint16_t OrdersReplica::SchemaVersion() const { return OrdersWireContract::Schema; }
std::uint16_t OrdersReplica::SectionTypeId() const { return OrdersWireContract::Snapshot; }

void OrdersReplica::ValidateOrder(const OrderStateDto& order) {
    const bool ids = NetworkIdentityRules::IsValidStableId(order.OrderId) &&
                     NetworkIdentityRules::IsValidStableId(order.RequestId) &&
                     NetworkIdentityRules::IsValidStableId(order.ActorPlayerId) &&
                     NetworkIdentityRules::IsValidStableId(order.ProductId);
    // Delivered boxes may run from 0 up to the box count: an order of 3 boxes accepts 0 to 3 and
    // refuses 4.
    if (!ids || order.BoxCount < 1 || order.BoxCount > OrdersWireContract::MaximumBoxesPerOrder ||
        order.DeliveredBoxes < 0 || order.DeliveredBoxes > order.BoxCount || order.UnitsPerBox < 1 ||
        !order.HasValidAcquisition() || order.DueMilliseconds < 0) {
        Refuse("Invalid order state.");
    }
}

void OrdersReplica::ValidateSnapshot(const OrdersSnapshotDto* snapshot) {
    // A null pointer stands for a payload that could not be read, and is refused with the same
    // message as bad numbers.
    if (!snapshot || snapshot->ElapsedMilliseconds < 0 || snapshot->NextOrderNumber < 1 ||
        snapshot->Orders.size() > static_cast<std::size_t>(OrdersWireContract::MaximumHistory)) {
        Refuse("Invalid orders snapshot.");
    }
    Shared::SharedOrderCart::Validate(snapshot->Cart);
    for (const auto& line : snapshot->Cart.Lines) {
        if (!NetworkIdentityRules::IsValidStableId(line.ProductId)) {
            Refuse("Invalid cart product identity.");
        }
    }
    std::set<std::string> orderIds;
    std::set<std::string> requests;
    int pending = 0;
    for (const auto& order : snapshot->Orders) {
        ValidateOrder(order);
        // Order ids are unique across the snapshot, but request ids only per player: two players
        // may both use "req.1", while one player may not use it twice.
        if (!orderIds.insert(order.OrderId).second ||
            !requests.insert(order.ActorPlayerId + "/" + order.RequestId).second) {
            Refuse("Duplicate order identity.");
        }
        pending += order.Completed() ? 0 : 1;
    }
    if (pending > OrdersWireContract::MaximumPendingOrders) {
        Refuse("Too many pending orders.");
    }
}

OrdersReplica::UndoAction OrdersReplica::Apply(std::string_view payload) {
    std::optional<OrderCommitDto> commit;
    // The order of these tests matters: commit is dereferenced only once it is known to be read
    // and present. An unreadable payload is reported as a gap too.
    if (!OrdersJson::TryRead(payload, commit) || !commit || _state.Revision == MaximumRevision ||
        commit->Revision != _state.Revision + 1u) {
        Refuse("Order revision gap.");
    }
    // A commit that carries both a cart and an order takes the cart path, which refuses it.
    // Nothing has been installed yet when either path throws.
    return Install(commit->Cart ? ApplyCart(*commit) : ApplyOrder(*commit));
}

OrdersSnapshotDto OrdersReplica::ApplyOrder(const OrderCommitDto& commit) const {
    if (!commit.Order) {
        Refuse("Invalid order state.");
    }
    const OrderStateDto& order = *commit.Order;
    ValidateOrder(order);
    OrdersSnapshotDto next = _state.Copy();
    auto& orders = next.Orders;
    auto stored = orders.begin();
    while (stored != orders.end() && stored->OrderId != order.OrderId) {
        ++stored;
    }
    if (stored == orders.end()) {
        // An unknown order id is accepted only as the next number: with NextOrderNumber 12 it must
        // be "order.12", with no box delivered yet.
        if (order.DeliveredBoxes != 0 || order.OrderId != "order." + std::to_string(next.NextOrderNumber)) {
            Refuse("Invalid new order.");
        }
        for (const auto& other : orders) {
            if (other.ActorPlayerId == order.ActorPlayerId && other.RequestId == order.RequestId) {
                Refuse("Duplicate order request.");
            }
        }
        if (commit.RemovedHistoryId) {
            auto removed = orders.begin();
            while (removed != orders.end() && removed->OrderId != *commit.RemovedHistoryId) {
                ++removed;
            }
            // Pruning is allowed only when the history is full, and only for a completed order, so
            // the new one takes its place. A full history without a removal id goes one over the
            // limit and fails the snapshot check below.
            if (removed == orders.end() || !removed->Completed() ||
                orders.size() < static_cast<std::size_t>(OrdersWireContract::MaximumHistory)) {
                Refuse("Invalid order history pruning.");
            }
            orders.erase(removed);
        }
        orders.push_back(order.Copy());
        ++next.NextOrderNumber;
    } else {
        // A known order may change in one way only: one more box delivered. From 1 of 3 the commit
        // must say 2 of 3 with the rest the same; comparing the written JSON covers every field
        // that is written.
        OrderStateDto expected = stored->Copy();
        ++expected.DeliveredBoxes;
        if (commit.RemovedHistoryId || stored->Completed() ||
            OrdersJson::Write(order) != OrdersJson::Write(expected)) {
            Refuse("Delivery changed locked order contents.");
        }
        *stored = order.Copy();
    }
    next.Revision = commit.Revision;
    // Checks the whole result again, since limits such as the number of pending orders span
    // several orders and are not tested above.
    ValidateSnapshot(&next);
    return next;
}

OrdersSnapshotDto OrdersReplica::ApplyCart(const OrderCommitDto& commit) const {
    Shared::SharedOrderCart::Validate(*commit.Cart);
    // The cart has its own revision beside the overall one, and a cart commit advances both:
    // overall 20 and cart 5 become 21 and 6. An order commit leaves the cart's revision alone.
    if (commit.Order || commit.RemovedHistoryId || _state.Cart.Revision == MaximumRevision ||
        commit.Cart->Revision != _state.Cart.Revision + 1u) {
        Refuse("Invalid cart revision.");
    }
    OrdersSnapshotDto next = _state.Copy();
    next.Cart = commit.Cart->Copy();
    next.Revision = commit.Revision;
    return next;
}

OrdersReplica::UndoAction OrdersReplica::Install(OrdersSnapshotDto state) {
    OrdersSnapshotDto previous = std::exchange(_state, std::move(state));
    try {
        _changed.Raise();
    } catch (...) {
        // The registry gets no undo from a failed Apply: put the state back here.
        _state = std::move(previous);
        // Some handlers may already have seen the new state, so they are told again after it is
        // put back. Their errors are dropped so that the first one is what gets rethrown.
        RaiseQuietly(_changed);
        throw;
    }
    std::weak_ptr<OrdersReplica> weak = weak_from_this();
    return [weak, previous = std::move(previous)] {
        if (auto self = weak.lock()) {
            // Copies the saved state instead of moving it, so the undo still holds it after being
            // called.
            self->_state = previous.Copy();
            self->_changed.Raise();
        }
    };
}

std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> OrdersReplica::Stage(std::string_view payload) {
    std::optional<OrdersSnapshotDto> snapshot;
    if (!OrdersJson::TryRead(payload, snapshot)) {
        snapshot.reset();
    }
    // A failed read becomes null here and throws, so the optional is known to hold a value on the
    // next line.
    ValidateSnapshot(snapshot ? &*snapshot : nullptr);
    return std::make_unique<StageState>(shared_from_this(), std::move(*snapshot));
}

}  // namespace Quorvane::Pellowick::Features::Orders::Client
