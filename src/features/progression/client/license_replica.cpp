/*
 * Keeps a client's copy of the licence state and answers level, experience and ordering questions
 * from it. A staged snapshot makes the replica ready when committed; after that, each event brings
 * a complete next state, which must be a valid successor of the current one. Ordinary and
 * administrative events share one path and differ in a single check. Payloads are decoded and
 * checked before the mirror changes, and installing goes through the shared helpers, which raise
 * the change event and restore the old state if a handler throws.
 */
#include "features/progression/client/license_replica.hpp"

#include <algorithm>
#include <limits>

#include "core/foundation/errors.hpp"
#include "features/progression/client/installed_state.hpp"

namespace Quorvane::Pellowick::Features::Licenses::Client {
namespace {

using Shared::LicenseSnapshot;
using Shared::LicenseWire;

// Order and additions don't matter: {a, b} is contained in {b, c, a}, and an empty current list
// passes.
bool ContainsAll(const std::vector<std::string>& next, const std::vector<std::string>& current) {
    return std::all_of(current.begin(), current.end(), [&](const std::string& id) {
        return std::find(next.begin(), next.end(), id) != next.end();
    });
}

// Whether `next` may follow `current` in one commit.
bool IsMonotonicSuccessor(const LicenseSnapshot& current, const LicenseSnapshot& next, bool administrative) {
    // At revision 7 only 8 is accepted, so a repeated 7 or a skipped 9 is refused. The maximum is
    // ruled out first because adding one to it would wrap to 0.
    if (current.Revision == std::numeric_limits<std::uint32_t>::max() || next.Revision != current.Revision + 1) {
        return false;
    }
    // The one check that an administrative commit skips; the rest still bind it.
    if (!administrative && (next.Level < current.Level || next.Experience < current.Experience)) {
        return false;
    }
    // Tracking may be switched on by a commit but not off again.
    if (next.DayNumber < current.DayNumber || next.LastBonusDayNumber < current.LastBonusDayNumber ||
        next.CurveVersion != current.CurveVersion ||
        (current.ProgressTrackingInitialized && !next.ProgressTrackingInitialized)) {
        return false;
    }
    // Daily counts can't fall within a day, but a new day may restart them: day 4 with 12
    // customers may be followed by day 5 with 0, not by day 4 with 11.
    if (next.DayNumber == current.DayNumber &&
        (next.CreditedCustomerCount < current.CreditedCustomerCount ||
         next.DailyBaseExperience < current.DailyBaseExperience ||
         next.DailyExtraExperience < current.DailyExtraExperience ||
         next.DailyBonusExperience < current.DailyBonusExperience)) {
        return false;
    }
    return ContainsAll(next.Owned, current.Owned) && ContainsAll(next.LegacyProducts, current.LegacyProducts);
}

}  // namespace

LicenseSnapshot ReadLicenseSnapshot(std::string_view payload) {
    LicenseSnapshot state;
    std::string error;
    if (!Shared::LicenseJson::TryReadObject(payload, state, &error)) {
        throw Foundation::InvalidDataError("Invalid license snapshot: " + error);
    }
    Shared::LicenseValidation::Validate(state);
    return state;
}

// An applier reports a single event type, and the replica already reports the ordinary one, so
// this adapter answers for the administrative type and forwards to the same replica. Its shared
// pointer keeps the replica alive as long as the adapter exists.
class LicenseReplica::AdministrativeApplier final : public Pellowick::Client::Replication::IClientDomainEventApplier {
public:
    explicit AdministrativeApplier(std::shared_ptr<LicenseReplica> owner) : _owner(std::move(owner)) {}
    std::uint16_t EventTypeId() const override { return LicenseWire::AdministrativeEvent; }
    std::uint16_t SchemaVersion() const override { return LicenseWire::Schema; }
    UndoAction Apply(std::string_view payload) override { return _owner->ApplyEvent(payload, true); }

private:
    std::shared_ptr<LicenseReplica> _owner;
};

std::shared_ptr<LicenseReplica> LicenseReplica::Create(std::shared_ptr<const Shared::LicenseRules> rules) {
    // The constructor is private, so std::make_shared can't reach it. Shared ownership is required
    // because registering and staging call shared_from_this.
    return std::shared_ptr<LicenseReplica>(new LicenseReplica(std::move(rules)));
}

LicenseReplica::LicenseReplica(std::shared_ptr<const Shared::LicenseRules> rules) : _rules(std::move(rules)) {}

void LicenseReplica::Register(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    registry.RegisterEventApplier(shared_from_this());
    registry.RegisterSnapshotConsumer(shared_from_this());
    registry.RegisterEventApplier(std::make_shared<AdministrativeApplier>(shared_from_this()));
}

std::int32_t LicenseReplica::EmployeeSlotsPerRole() const {
    // Readiness isn't checked: before the first snapshot, this answers for the level of a default
    // state.
    return _rules ? _rules->Progression().EmployeeSlotsPerRole(_state.Level) : 0;
}

std::int32_t LicenseReplica::MaximumExpansionSequence() const {
    return _rules ? _rules->Progression().MaximumExpansionSequence(_state.Level) : 0;
}

std::int64_t LicenseReplica::NextLevelExperience() const {
    return _rules ? _rules->Progression().NextLevelExperience(_state.Level) : 0;
}

bool LicenseReplica::OwnsLicense(std::string_view licenseId) const {
    // Nothing counts as owned until a state has been installed.
    return _ready && std::find(_state.Owned.begin(), _state.Owned.end(), licenseId) != _state.Owned.end();
}

bool LicenseReplica::CanOrder(std::string_view productId) const {
    return _ready && _rules && _rules->CanOrder(_state, productId);
}

std::string LicenseReplica::OrderLockReason(std::string_view productId) const {
    // Synchronising is reported ahead of missing rules, and an empty string means that the product
    // can be ordered.
    if (!_ready) {
        return std::string(Synchronising);
    }
    if (!_rules) {
        return std::string(Shared::LicenseRules::NotConfigured);
    }
    return _rules->CanOrder(_state, productId) ? std::string() : _rules->LockReason(productId);
}

std::uint16_t LicenseReplica::EventTypeId() const { return LicenseWire::Event; }
std::uint16_t LicenseReplica::SchemaVersion() const { return LicenseWire::Schema; }
std::uint16_t LicenseReplica::SectionTypeId() const { return LicenseWire::Snapshot; }

LicenseReplica::UndoAction LicenseReplica::Apply(std::string_view payload) { return ApplyEvent(payload, false); }

LicenseReplica::UndoAction LicenseReplica::ApplyEvent(std::string_view payload, bool administrative) {
    LicenseSnapshot next = ReadLicenseSnapshot(payload);
    // An event needs an installed state to follow, so one that arrives before the first snapshot
    // is refused. The throw comes before anything is changed.
    if (!_ready || !IsMonotonicSuccessor(_state, next, administrative)) {
        throw Foundation::InvalidOperationError("Invalid license progression commit.");
    }
    // The undo refers to this object's members, so it gets a weak pointer: it doesn't prolong the
    // replica's life and does nothing once the replica is gone.
    return Progression::Client::InstallWithUndo(weak_from_this(), _state, _ready, _changed, std::move(next));
}

std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> LicenseReplica::Stage(
    std::string_view payload) {
    // The payload is decoded here, so a bad one fails at staging and not at commit. The stage
    // holds a shared pointer because it refers to the replica's members. There is no successor
    // check, so a snapshot may replace the mirror with any valid state, even an older revision.
    return std::make_unique<Progression::Client::InstallingSnapshotStage<LicenseSnapshot>>(
        shared_from_this(), _state, _ready, _changed, ReadLicenseSnapshot(payload));
}

}  // namespace Quorvane::Pellowick::Features::Licenses::Client
