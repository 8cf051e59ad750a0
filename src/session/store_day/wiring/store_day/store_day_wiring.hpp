#pragma once

// The store day itself: on the host the store-day authority with the session's
// opening context, the day's charges, its settlement and the store progress of
// paid customers; on every device the store-day replica and client runtime;
// section 103.

#include <memory>

#include "core/foundation/event.hpp"
#include "features/store_day/server/store_day_authority_runtime.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class StoreDayWiring final : public IStoreDayFeatureWiring {
public:
    explicit StoreDayWiring(StoreDayContext& session);
    ~StoreDayWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::StoreDay; }
    void ConfigureAuthority() override;
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) override;
    std::vector<std::uint16_t> SaveSectionTypeIds() const override;
    void RestoreBeforeActivation(const StoreCheckpointState& checkpoint) override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    void Bind(const Runtime::RuntimeComposition& composition) override;
    void Dispose() override;

private:
    StoreDayContext& _session;
    // Kept until the wiring is destroyed: the server's handlers refer to it.
    std::unique_ptr<Features::StoreDay::Server::StoreDayAuthorityRuntime> _authority;
    Foundation::Subscription _salesProgress;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
