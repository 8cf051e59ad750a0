/*
 * Forwards three replica events as events without a payload, so listeners read details from a
 * captured snapshot.
 */
#include "features/store_day/hud/door/store_day_runtime_surface.hpp"

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

StoreDayClientRuntimeSurface::StoreDayClientRuntimeSurface(std::shared_ptr<StoreDayClientRuntime> runtime)
    : _runtime(std::move(runtime)) {
    // Must come before the replica is reached through the pointer.
    if (_runtime == nullptr) {
        throw Foundation::ArgumentNullError("runtime");
    }
    auto& replica = *_runtime->Replica();
    // The handlers capture this, so the surface must stay at its address while subscribed.
    _snapshotSubscription = replica.SnapshotApplied().Subscribe([this] { _snapshotApplied.Raise(); });
    _openedSubscription =
        replica.StoreDayOpened().Subscribe([this](const Shared::StoreDayOpenedCommitDto&) { _opened.Raise(); });
    _closedSubscription =
        replica.StoreDayClosed().Subscribe([this](const Shared::StoreDayClosedCommitDto&) { _closed.Raise(); });
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
