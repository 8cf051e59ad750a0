#pragma once

// Every device's copy of the host's rewarded-ad state (snapshot section 632, events 631), with the host's clock
// estimated between updates for countdowns. An event names only the coupon profiles that changed; the others are
// kept. Create it with Create(): the registry and the undo actions hold it by shared pointer. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "features/rewarded_ads/shared/rewarded_ad_wire.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Client {

namespace Replication = ::Quorvane::Pellowick::Client::Replication;

class RewardedAdReplica final : public Replication::IClientDomainEventApplier,
                                public Replication::IClientSnapshotSectionConsumer,
                                public std::enable_shared_from_this<RewardedAdReplica> {
public:
    using UndoAction = Replication::UndoAction;

    class StageState final : public Replication::IClientSnapshotStage {
    public:
        StageState(std::shared_ptr<RewardedAdReplica> owner, Shared::RewardedAdState staged);
        // InvalidOperationError "Already committed." the second time.
        void Commit() override;
        void Rollback() override;
        void Dispose() override {}

    private:
        struct Kept {
            Shared::RewardedAdState State;
            double ReceivedAt;
            bool Ready;
        };
        std::shared_ptr<RewardedAdReplica> _owner;
        Shared::RewardedAdState _staged;
        bool _committed = false;
        std::optional<Kept> _kept;
    };

    // `clock` gives monotonic seconds; without one a steady clock. `topDroneLevel` is the coupon rules' top drone
    // level (their number of drone tiers), against which the host's state is checked; 0 accepts no second drone.
    static std::shared_ptr<RewardedAdReplica> Create(std::function<double()> clock = {},
                                                     std::int32_t topDroneLevel = 0);

    // ArgumentNullError "registry".
    void Register(Replication::ClientReplicaRegistry* registry);

    std::uint16_t EventTypeId() const override { return Shared::RewardedAdWire::Event; }
    std::uint16_t SectionTypeId() const override { return Shared::RewardedAdWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return Shared::RewardedAdWire::Schema; }

    bool IsReady = false;
    std::int32_t DroneLevel() const noexcept { return _state.DroneLevel; }
    std::int32_t SecondDroneLevel() const noexcept { return _state.SecondDroneLevel; }
    std::int64_t ServerUtc() const;
    std::int64_t RemainingExperienceSeconds() const;
    std::int64_t RemainingCooldownSeconds(Shared::RewardedAdPlacement placement) const;
    Shared::RewardedAdState Capture() const { return _state; }
    // The coupon profile of `player` in the replicated state, read in place; null without one. Valid until the
    // next Apply or SynchronizePersonalProfiles.
    const Shared::AdCouponProfile* ProfileOf(const std::string& player) const { return _state.ProfileOf(player); }
    // The local players' personal coupon profiles; the profile check's ArgumentError changes nothing.
    void SynchronizePersonalProfiles(const std::vector<Shared::AdCouponProfile>& profiles);

    // Parse and state-check errors; InvalidOperationError "Invalid ad reward revision." before the first
    // snapshot or out of revision order. Nothing changes then.
    UndoAction Apply(std::string_view payload) override;
    std::unique_ptr<Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

private:
    RewardedAdReplica(std::function<double()> clock, std::int32_t topDroneLevel)
        : _clock(std::move(clock)), _topDroneLevel(topDroneLevel) {}
    Shared::RewardedAdState Parse(std::string_view payload) const;

    std::function<double()> _clock;
    std::int32_t _topDroneLevel;
    Shared::RewardedAdState _state;
    double _receivedAt = 0.0;
};

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Client
