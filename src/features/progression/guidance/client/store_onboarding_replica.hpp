#pragma once

// Every device's mirror of the first-store onboarding: snapshot section 452, then event 352. An event that loses
// a seen first event or the first natural checkout is refused ("Introduction milestones cannot regress."); a
// snapshot replaces the state freely.
//
// Create it with Create(). Main thread only.

#include <memory>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "features/progression/guidance/shared/store_onboarding.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Client {

class StoreOnboardingReplica final : public Pellowick::Client::Replication::IClientDomainEventApplier,
                                     public Pellowick::Client::Replication::IClientSnapshotSectionConsumer,
                                     public std::enable_shared_from_this<StoreOnboardingReplica> {
public:
    using UndoAction = Pellowick::Client::Replication::UndoAction;

    static std::shared_ptr<StoreOnboardingReplica> Create();
    void Register(Pellowick::Client::Replication::ClientReplicaRegistry& registry);

    bool IsReady() const noexcept { return _ready; }
    bool IsProtected() const noexcept { return _state.IsProtected(); }
    bool HasFirstNaturalCheckout() const noexcept { return _state.HasFirstNaturalCheckout; }
    Shared::StoreOnboardingState Capture() const { return _state.Copy(); }

    std::uint16_t EventTypeId() const override { return Shared::StoreOnboardingWire::Event; }
    std::uint16_t SchemaVersion() const override { return Shared::StoreOnboardingWire::Schema; }
    UndoAction Apply(std::string_view payload) override;
    std::uint16_t SectionTypeId() const override { return Shared::StoreOnboardingWire::Snapshot; }
    std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

private:
    StoreOnboardingReplica() = default;

    Shared::StoreOnboardingState _state;
    bool _ready = false;
};

// ArgumentError "Missing introduction state." for text that is not a state, then the state's validation.
Shared::StoreOnboardingState ReadOnboardingState(std::string_view payload);

}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
