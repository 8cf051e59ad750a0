#pragma once

// The HUD's money source served by the economy replica: both balances, and a
// change notice after every applied balance commit and every snapshot.

#include <memory>

#include "features/economy/client/economy_replica.hpp"
#include "features/store_day/hud/feed/store_hud_sources.hpp"

namespace Quorvane::Pellowick::Features::Store::Client {

class EconomyReplicaMoneySource final : public IStoreHudMoneySource {
public:
    // Raises ArgumentNullError naming "replica".
    explicit EconomyReplicaMoneySource(std::shared_ptr<Economy::Client::EconomyReplica> replica);

    std::int64_t PrimaryBalance() const override;
    std::int64_t SecondaryBalance() const override;
    Foundation::Event<>& BalancesChanged() override { return _changed; }

private:
    std::shared_ptr<Economy::Client::EconomyReplica> _replica;
    Foundation::Event<> _changed;
    Foundation::Subscription _commits;
    Foundation::Subscription _snapshots;
};

}  // namespace Quorvane::Pellowick::Features::Store::Client
