/*
 * Mirrors the host's automatic purchasing state through two paths: events that step the revision
 * by exactly one, and snapshots that may jump to another revision. Both paths decode and validate
 * the whole payload before the mirrored state is touched, then share one install step that swaps
 * the state and raises Changed. Each path keeps the state it replaced, so the change can be
 * undone.
 */
#include "features/orders/client/auto_purchase_replica.hpp"

#include <limits>
#include <optional>
#include <utility>

#include "core/foundation/errors.hpp"
#include "features/orders/shared/orders_json.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client {

using Shared::AutoPurchaseState;
using Shared::AutoPurchaseWire;

class AutoPurchaseReplica::SnapshotStage final : public Pellowick::Client::Replication::IClientSnapshotStage {
public:
    SnapshotStage(std::shared_ptr<AutoPurchaseReplica> replica, AutoPurchaseState staged)
        : _replica(std::move(replica)), _staged(std::move(staged)) {}

    void Commit() override {
        // Saved at commit, not at staging, so a rollback returns to what the replica held just
        // before the commit.
        _previous = _replica->_state;
        _replica->Install(_staged);
    }
    void Rollback() override {
        // Empty means not committed or already rolled back; then nothing is installed and Changed
        // stays silent.
        if (auto previous = std::exchange(_previous, std::nullopt)) {
            _replica->Install(std::move(*previous));
        }
    }
    void Dispose() override {}

private:
    std::shared_ptr<AutoPurchaseReplica> _replica;
    AutoPurchaseState _staged;
    std::optional<AutoPurchaseState> _previous;
};

std::shared_ptr<AutoPurchaseReplica> AutoPurchaseReplica::Create() {
    return std::shared_ptr<AutoPurchaseReplica>(new AutoPurchaseReplica());
}

void AutoPurchaseReplica::Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry) {
    if (!registry) {
        throw Foundation::ArgumentNullError("registry");
    }
    auto self = shared_from_this();
    registry->RegisterEventApplier(self);
    registry->RegisterSnapshotConsumer(self);
}

std::uint16_t AutoPurchaseReplica::EventTypeId() const { return AutoPurchaseWire::Event; }
std::uint16_t AutoPurchaseReplica::SchemaVersion() const { return AutoPurchaseWire::Schema; }
std::uint16_t AutoPurchaseReplica::SectionTypeId() const { return AutoPurchaseWire::Snapshot; }

AutoPurchaseState AutoPurchaseReplica::Decode(std::string_view payload) {
    AutoPurchaseState state;
    std::string error;
    if (!Shared::OrdersJson::TryReadObject(payload, state, &error)) {
        throw Foundation::InvalidOperationError("Invalid automatic purchasing payload: " + error);
    }
    // Readable JSON can still break the state's own rules, for example enabled while locked.
    AutoPurchaseWire::Validate(state);
    return state;
}

void AutoPurchaseReplica::Install(AutoPurchaseState state) {
    _state = std::move(state);
    _changed.Raise();
}

AutoPurchaseReplica::UndoAction AutoPurchaseReplica::Apply(std::string_view payload) {
    auto next = Decode(payload);
    // The maximum is tested first because adding 1 to it would wrap to 0 and let revision 0 pass
    // as the next one. At revision 4 only 5 is taken; 4 and 6 are refused.
    if (_state.Revision == std::numeric_limits<std::uint32_t>::max() || next.Revision != _state.Revision + 1u) {
        throw Foundation::InvalidOperationError("Automatic purchasing revision gap");
    }
    auto previous = _state;
    Install(std::move(next));
    // A weak pointer, so a kept undo does not keep the replica alive; once the replica is gone the
    // undo does nothing.
    std::weak_ptr<AutoPurchaseReplica> weak = weak_from_this();
    return [weak, previous = std::move(previous)] {
        if (auto self = weak.lock()) {
            self->Install(previous);
        }
    };
}

std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> AutoPurchaseReplica::Stage(
    std::string_view payload) {
    return std::make_unique<SnapshotStage>(shared_from_this(), Decode(payload));
}

}  // namespace Quorvane::Pellowick::Features::Orders::Client
