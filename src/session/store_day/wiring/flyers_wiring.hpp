#pragma once

// The flyers at the entrance: on the host the flyer authority on the store's
// day, open state, ready players and empty hands; on every device the flyer
// replica; section 220. Switched by the balance tables' Flyers switch. Until
// the rack, the street and the customer recruit are bound in the scene, nobody
// stands at the rack, no passer-by can be offered a flyer and none is
// recruited.

#include <memory>

#include "core/foundation/event.hpp"
#include "features/flyers/client/flyer_replica.hpp"
#include "features/flyers/server/flyer_authority.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayRuntimeSession;

class FlyersWiring final : public IStoreDayFeatureWiring {
public:
    explicit FlyersWiring(StoreDayRuntimeSession& session);
    ~FlyersWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Flyers; }
    void ConfigureAuthority() override;
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) override;
    std::vector<std::uint16_t> SaveSectionTypeIds() const override;
    // ArgumentError "Invalid saved flyer day." for a flyer day after the saved store day; the flyer state's checks.
    void ValidateSavedState(const StoreCheckpointState& checkpoint) override;
    void RestoreBeforeActivation(const StoreCheckpointState& checkpoint) override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    void Dispose() override;

    const std::shared_ptr<Features::Flyers::Client::FlyerReplica>& Replica() const noexcept { return _replica; }

private:
    class World;

    StoreDayRuntimeSession& _session;
    std::shared_ptr<Features::Flyers::Client::FlyerReplica> _replica;
    // Kept until the wiring is destroyed: the server's handlers refer to it.
    std::unique_ptr<Features::Flyers::Server::FlyerAuthority> _authority;
    Foundation::Subscription _tick;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
