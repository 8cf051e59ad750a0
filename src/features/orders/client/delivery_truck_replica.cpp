/*
 * Mirrors the host's delivery fleet by swapping a shared pointer to an immutable state. Events
 * must carry the next revision, while a snapshot may install a different one; either marks the
 * replica initialized. Undo and rollback put back the earlier pointer together with the earlier
 * initialized flag, so a first install that fails leaves the replica uninitialized again.
 */
#include "features/orders/client/delivery_truck_replica.hpp"

#include <limits>
#include <optional>
#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client {

using Shared::DeliveryFleetState;
using Shared::DeliveryTruckWire;

class DeliveryTruckReplica::Staged final : public Pellowick::Client::Replication::IClientSnapshotStage {
public:
    Staged(std::shared_ptr<DeliveryTruckReplica> replica, StatePointer staged)
        : _replica(std::move(replica)), _staged(std::move(staged)) {}

    void Commit() override {
        // Copies the staged pointer instead of moving it, so the stage still holds its fleet after
        // a rollback.
        _previous = std::exchange(_replica->_state, _staged);
        _previousInitialized = std::exchange(_replica->_initialized, true);
        _committed = true;
    }
    void Rollback() override {
        // Without this check, rolling back an uncommitted stage would move the null _previous into
        // _state, which Apply dereferences.
        if (!_committed) {
            return;
        }
        _replica->_state = std::move(_previous);
        _replica->_initialized = _previousInitialized;
        _committed = false;
    }
    void Dispose() override {}

private:
    std::shared_ptr<DeliveryTruckReplica> _replica;
    StatePointer _staged;
    StatePointer _previous;
    bool _previousInitialized = false;
    bool _committed = false;
};

// Starts with an empty fleet, not a null pointer, so the first event can be compared with revision
// 0.
DeliveryTruckReplica::DeliveryTruckReplica() : _state(std::make_shared<const DeliveryFleetState>()) {}

std::shared_ptr<DeliveryTruckReplica> DeliveryTruckReplica::Create() {
    return std::shared_ptr<DeliveryTruckReplica>(new DeliveryTruckReplica());
}

void DeliveryTruckReplica::Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry) {
    if (!registry) {
        throw Foundation::ArgumentNullError("registry");
    }
    auto self = shared_from_this();
    registry->RegisterEventApplier(self);
    registry->RegisterSnapshotConsumer(self);
}

std::uint16_t DeliveryTruckReplica::EventTypeId() const { return DeliveryTruckWire::Event; }
std::uint16_t DeliveryTruckReplica::SchemaVersion() const { return DeliveryTruckWire::Schema; }
std::uint16_t DeliveryTruckReplica::SectionTypeId() const { return DeliveryTruckWire::Snapshot; }

DeliveryTruckReplica::UndoAction DeliveryTruckReplica::Apply(std::string_view payload) {
    auto fleet = std::make_shared<const DeliveryFleetState>(DeliveryFleetState::Decode(payload));
    // The maximum is tested first because adding 1 to it would wrap to 0. From revision 0 only 1
    // is accepted; 0 and 2 are refused.
    if (_state->Revision == std::numeric_limits<std::uint64_t>::max() || fleet->Revision != _state->Revision + 1u) {
        throw Foundation::InvalidOperationError("Delivery truck revision gap");
    }
    StatePointer previous = std::exchange(_state, std::move(fleet));
    const bool previousInitialized = std::exchange(_initialized, true);
    std::weak_ptr<DeliveryTruckReplica> weak = weak_from_this();
    // Fleets are never modified once installed, so holding the old pointer is enough to restore it
    // without a copy. The weak pointer keeps a stored undo from prolonging the replica's life.
    return [weak, previous = std::move(previous), previousInitialized] {
        if (auto self = weak.lock()) {
            self->_state = previous;
            self->_initialized = previousInitialized;
        }
    };
}

std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> DeliveryTruckReplica::Stage(
    std::string_view payload) {
    auto fleet = std::make_shared<const DeliveryFleetState>(DeliveryFleetState::Decode(payload));
    return std::make_unique<Staged>(shared_from_this(), std::move(fleet));
}

}  // namespace Quorvane::Pellowick::Features::Orders::Client
