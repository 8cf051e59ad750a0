#pragma once

// The customers inside the store: on the host the customer entity authority
// over the customer day (with its checkout stations, forced exits and
// thieves) and the shopping world; on every device the customer and checkout
// station replicas; section 104. Content the authority cannot use is logged,
// never a fault of the host. Without a customer presentation in the scene the
// host's customers can walk on an optional headless walker.

#include <memory>

#include "core/foundation/event.hpp"
#include "features/customers/day/customer_entity_day_adapter.hpp"
#include "features/customers/server/customer_entity_authority_runtime.hpp"
#include "features/customers/server/headless_customer_walker.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class CustomersWiring final : public IStoreDayFeatureWiring {
public:
    explicit CustomersWiring(StoreDayContext& session);
    ~CustomersWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Customers; }
    void ConfigureAuthority() override;
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) override;
    std::vector<std::uint16_t> SaveSectionTypeIds() const override;
    // Restores the saved day and customers into throwaway authorities built like the host's.
    void ValidateSavedState(const StoreCheckpointState& checkpoint) override;
    void RestoreBeforeActivation(const StoreCheckpointState& checkpoint) override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    void Dispose() override;

private:
    void AdvanceWalker(std::int32_t milliseconds);

    StoreDayContext& _session;
    std::shared_ptr<Features::Customers::Server::CustomerEntityDayAdapter> _day;
    // Kept until the wiring is destroyed: the server's handlers refer to it.
    std::unique_ptr<Features::Customers::Server::CustomerEntityAuthorityRuntime> _authority;
    Foundation::Subscription _walking;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
