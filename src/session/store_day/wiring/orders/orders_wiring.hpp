#pragma once

// Stock orders: on the host the orders authority, whose deliveries the
// session stacks in the scene's delivery area and whose money moves through
// the economy authority; on every device the orders replica and client
// runtime; section 102.

#include <memory>

#include "core/foundation/event.hpp"
#include "features/orders/server/orders_authority_runtime.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class OrdersWiring final : public IStoreDayFeatureWiring {
public:
    explicit OrdersWiring(StoreDayContext& session) : _session(session) {}
    ~OrdersWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Orders; }
    // InvalidOperationError "Orders require Economy authority." when the orders first need the economy.
    void ConfigureAuthority() override;
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) override;
    std::vector<std::uint16_t> SaveSectionTypeIds() const override;
    void ValidateSavedState(const StoreCheckpointState& checkpoint) override;
    void RestoreBeforeActivation(const StoreCheckpointState& checkpoint) override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    void Bind(const Runtime::RuntimeComposition& composition) override;
    void Dispose() override;

private:
    StoreDayContext& _session;
    // Kept until the wiring is destroyed: the server's handlers refer to it.
    std::unique_ptr<Features::Orders::Server::OrdersAuthorityRuntime> _authority;
    Foundation::Subscription _advance;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
