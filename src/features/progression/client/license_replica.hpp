#pragma once

// Every device's mirror of the store level, experience and licences: snapshot section 470, then the commits of
// events 370 (and the administrative 371). It answers the store progression read model and the product licence
// access for the presentation and other client features, and raises Changed whenever the mirror moves. An event
// that is not exactly one revision ahead, moves the level, experience or daily markers back (371 may lower level
// and experience), changes the curve, drops tracking or loses an owned licence or legacy product is refused with
// "Invalid license progression commit." and the registry resynchronises.
//
// Create it with Create(): the registry and the undo actions hold it by shared pointer. Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "core/foundation/event.hpp"
#include "features/progression/shared/license_rules.hpp"

namespace Quorvane::Pellowick::Features::Licenses::Client {

class LicenseReplica final : public Pellowick::Client::Replication::IClientDomainEventApplier,
                             public Pellowick::Client::Replication::IClientSnapshotSectionConsumer,
                             public Shared::IStoreProgressionReadModel,
                             public Shared::IProductLicenseAccess,
                             public std::enable_shared_from_this<LicenseReplica> {
public:
    using UndoAction = Pellowick::Client::Replication::UndoAction;

    static constexpr std::string_view Synchronising = "正在同步商品许可…";

    // Without rules the slot, expansion and next-level values are 0 and no product can be ordered.
    static std::shared_ptr<LicenseReplica> Create(std::shared_ptr<const Shared::LicenseRules> rules);

    // The appliers of 370 and 371 and the consumer of 470; the registry's own errors propagate.
    void Register(Pellowick::Client::Replication::ClientReplicaRegistry& registry);

    const Shared::LicenseRules* Rules() const noexcept { return _rules.get(); }
    Shared::LicenseSnapshot Capture() const { return _state.Copy(); }

    // IStoreProgressionReadModel
    bool IsReady() const override { return _ready; }
    std::int32_t Level() const override { return _state.Level; }
    std::int64_t Experience() const override { return _state.Experience; }
    std::int32_t EmployeeSlotsPerRole() const override;
    std::int32_t MaximumExpansionSequence() const override;
    std::int64_t NextLevelExperience() const override;
    std::int32_t DayNumber() const override { return _state.DayNumber; }
    std::int64_t DailyBaseExperience() const override { return _state.DailyBaseExperience; }
    std::int64_t DailyBonusExperience() const override { return _state.DailyBonusExperience; }
    std::int32_t LastBonusDayNumber() const override { return _state.LastBonusDayNumber; }
    Foundation::Event<>& Changed() override { return _changed; }
    std::int64_t DailyExtraExperience() const noexcept { return _state.DailyExtraExperience; }

    // IProductLicenseAccess
    bool OwnsLicense(std::string_view licenseId) const override;
    bool CanOrder(std::string_view productId) const override;
    std::string OrderLockReason(std::string_view productId) const override;

    // Called by the replica registry only.
    std::uint16_t EventTypeId() const override;
    std::uint16_t SchemaVersion() const override;
    UndoAction Apply(std::string_view payload) override;
    std::uint16_t SectionTypeId() const override;
    std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

private:
    class AdministrativeApplier;

    explicit LicenseReplica(std::shared_ptr<const Shared::LicenseRules> rules);

    UndoAction ApplyEvent(std::string_view payload, bool administrative);

    std::shared_ptr<const Shared::LicenseRules> _rules;
    Shared::LicenseSnapshot _state;
    bool _ready = false;
    Foundation::Event<> _changed;
};

// Decodes and validates a licence payload; raises InvalidDataError for text that is not a snapshot and the
// validation's ArgumentError.
Shared::LicenseSnapshot ReadLicenseSnapshot(std::string_view payload);

}  // namespace Quorvane::Pellowick::Features::Licenses::Client
