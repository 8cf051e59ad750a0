/*
 * Serves both HUD balances directly from the economy replica, keeping no copy, and turns each
 * applied commit or snapshot into one BalancesChanged notice.
 */
#include "features/store_day/hud/feed/economy_replica_money_source.hpp"

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Store::Client {

using Economy::Shared::EconomyCurrencyId;

EconomyReplicaMoneySource::EconomyReplicaMoneySource(std::shared_ptr<Economy::Client::EconomyReplica> replica)
    : _replica(std::move(replica)) {
    if (_replica == nullptr) {
        throw Foundation::ArgumentNullError("replica");
    }
    // Both handlers capture this. The subscriptions are declared after _changed, so they are
    // destroyed before the event they raise.
    _commits =
        _replica->CommitApplied().Subscribe([this](const Economy::Shared::EconomyCommitDto&) { _changed.Raise(); });
    _snapshots = _replica->SnapshotApplied().Subscribe([this] { _changed.Raise(); });
}

std::int64_t EconomyReplicaMoneySource::PrimaryBalance() const {
    return _replica->GetBalance(EconomyCurrencyId::Primary);
}

std::int64_t EconomyReplicaMoneySource::SecondaryBalance() const {
    return _replica->GetBalance(EconomyCurrencyId::Secondary);
}

}  // namespace Quorvane::Pellowick::Features::Store::Client
