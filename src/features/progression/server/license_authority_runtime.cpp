/*
 * Keeps the store's owned licenses, experience and level in one snapshot and turns purchases and
 * customer progress into plans that replace it. Planners work on a copy and hand it to Combine,
 * which raises the revision, adds the license event and returns a commit that runs only while the
 * state is still at the revision it was planned on. Small adapters connect the command, snapshot
 * and save sections to the runtime. The restore methods bypass plans and events and set the state
 * directly, so they require Register to have been called and the session not to have started.
 */
#include "features/progression/server/license_authority_runtime.hpp"

#include <algorithm>
#include <limits>

#include "core/foundation/checked_math.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/network_identity_rules.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/progression/shared/money_text.hpp"

namespace Quorvane::Pellowick::Features::Licenses::Server {
namespace {

using Pellowick::Server::Commands::AuthorityCommandRejection;
using Multiplayer::Core::NetworkIdentityRules;
namespace LicenseJson = Shared::LicenseJson;
using Shared::LicenseSnapshot;
using Shared::LicenseWire;

// Gives refusals made here one code, so the text alone tells their cause. A refused payment keeps
// the code the economy gave it.
AuthorityCommandPlan Refuse(std::string_view text) {
    return AuthorityCommandPlan::Reject(AuthorityCommandRejection::InvalidPayload, std::string(text));
}

// Signed overflow is undefined in C++, so the product is checked and the error thrown; the
// progress planner catches it and refuses the report.
std::int64_t CheckedMultiply(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result)) {
        throw Foundation::OverflowError();
    }
    return result;
}

// Holds a plain reference, as do the two adapters below, so the runtime must outlive whatever they
// are registered with.
class PurchaseHandler final : public Pellowick::Server::Commands::IAuthorityCommandHandler {
public:
    explicit PurchaseHandler(LicenseAuthorityRuntime& owner) : _owner(owner) {}
    std::uint16_t CommandTypeId() const override { return LicenseWire::Command; }
    std::uint16_t SchemaVersion() const override { return LicenseWire::Schema; }
    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload) override {
        return _owner.PlanPurchase(context, payload);
    }

private:
    LicenseAuthorityRuntime& _owner;
};

class SnapshotProvider final : public Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotProvider(const LicenseAuthorityRuntime& owner) : _owner(owner) {}
    std::uint16_t SectionTypeId() const override { return LicenseWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return LicenseWire::Schema; }
    std::string CapturePayload() override { return _owner.CaptureSnapshotPayload(); }

private:
    const LicenseAuthorityRuntime& _owner;
};

// Differs from the snapshot adapter in its content: it writes the save form built by CaptureSave,
// not the live snapshot.
class SaveSource final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit SaveSource(const LicenseAuthorityRuntime& owner) : _owner(owner) {}
    std::uint16_t TypeId() const override { return LicenseWire::SaveSection; }
    std::uint16_t SchemaVersion() const override { return LicenseWire::Schema; }
    std::string CapturePayload() override { return _owner.CaptureSavePayload(); }

private:
    const LicenseAuthorityRuntime& _owner;
};

bool Contains(const std::vector<std::string>& ids, std::string_view id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

LicenseAuthorityRuntime::LicenseAuthorityRuntime(std::shared_ptr<const Shared::LicenseRules> rules,
                                                 EconomyAccessor economy, ManagementPredicate canManage)
    : _rules(std::move(rules)), _economy(std::move(economy)), _canManage(std::move(canManage)) {
    if (!_rules) {
        throw Foundation::ArgumentNullError("rules");
    }
    if (!_economy) {
        throw Foundation::ArgumentNullError("economy");
    }
    if (!_canManage) {
        throw Foundation::ArgumentNullError("canManage");
    }
    // Runs after the null checks because it already uses the rules.
    _state = _rules->NewStore();
}

void LicenseAuthorityRuntime::Register(Pellowick::Server::Entry::AuthorityServerEntry& server) {
    server.Commands().RegisterHandler(std::make_shared<PurchaseHandler>(*this));
    server.Snapshots().Register(std::make_shared<SnapshotProvider>(*this));
    // RequireInactive reads this pointer and throws while it is null, so registration has to come
    // before any restore.
    _server = &server;
}

void LicenseAuthorityRuntime::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    registry.Register(std::make_shared<SaveSource>(*this));
}

std::string LicenseAuthorityRuntime::CaptureSnapshotPayload() const { return LicenseJson::Write(_state); }

std::string LicenseAuthorityRuntime::CaptureSavePayload() const { return LicenseJson::Write(CaptureSave()); }

// Checks run from the form of the request to ownership, rights, level and capacity, and the
// payment is planned last. Nothing changes until the returned plan is committed.
AuthorityCommandPlan LicenseAuthorityRuntime::PlanPurchase(const AuthorityCommandContext& context,
                                                           std::string_view payload) {
    std::optional<Shared::BuyLicenseRequest> request;
    if (!LicenseJson::TryRead(payload, request)) {
        return Refuse(InvalidData);
    }
    // The buyer comes from the connection context, not from the payload, so a player cannot buy in
    // another's name.
    const std::string& buyer = context.TrustedSenderPlayerId();
    DataTables::ProductLicenseData license;
    // The test for a missing request must stay first, since the later conditions dereference it.
    if (!request || !NetworkIdentityRules::IsValidStableId(buyer) ||
        !NetworkIdentityRules::IsValidStableId(request->RequestId) || !_rules->TryGet(request->LicenseId, license)) {
        return Refuse(InvalidRequest);
    }
    // Comes before the rights, level and payment checks, so a repeated purchase is accepted
    // without a second charge even if the buyer has since lost the right to manage.
    if (Contains(_state.Owned, license.LicenseId)) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    if (license.PriceCents > 0 && !_canManage(buyer)) {
        return Refuse(ManagementRequired);
    }
    if (_state.Level < license.RequiredLevel) {
        return Refuse(std::string(LevelRequiredPrefix) + std::to_string(license.RequiredLevel));
    }
    // Refusing at the highest revision here keeps Combine from throwing for the same reason.
    if (_state.Owned.size() >= LicenseWire::MaximumLicenses ||
        _state.Revision == std::numeric_limits<std::uint32_t>::max()) {
        return Refuse(CapacityFull);
    }
    // Stays as it is for a free license and then adds no events and no payment to the combined
    // plan.
    AuthorityCommandPlan spend = AuthorityCommandPlan::AcceptNoChange();
    if (license.PriceCents > 0) {
        auto* economy = _economy();
        if (economy == nullptr) {
            // A priced license must not be given away because the economy is absent, so this
            // raises an error instead of continuing without payment.
            throw Foundation::InvalidOperationError("The economy authority is not available.");
        }
        spend = economy->PlanSpend(request->RequestId, Economy::Shared::EconomyCurrencyId::Primary,
                                   license.PriceCents, Economy::Shared::EconomyTransactionReason::LicenseInvestment,
                                   buyer);
        if (!spend.Accepted()) {
            return spend;
        }
    }
    LicenseSnapshot next = _state.Copy();
    next.Owned.push_back(license.LicenseId);
    auto combined = Combine(std::move(next), spend);
    // The hook sees the finished plan and may return another in its place, which is then the one
    // committed. Without a result the combined plan stands.
    if (_operationNotice) {
        if (auto noticed =
                _operationNotice(combined, buyer, std::string(NoticePrefix) + Shared::FormatYuan(license.PriceCents))) {
            return *std::move(noticed);
        }
    }
    return combined;
}

// Joins a candidate state with another plan so that both take effect in one commit. The events of
// the other plan keep their order and the license event follows them.
AuthorityCommandPlan LicenseAuthorityRuntime::Combine(LicenseSnapshot next, const AuthorityCommandPlan& other) {
    const std::uint32_t expected = _state.Revision;
    // One more would wrap the unsigned revision to 0 and make old plans look current again.
    if (expected == std::numeric_limits<std::uint32_t>::max()) {
        throw Foundation::OverflowError();
    }
    next.Revision = expected + 1;
    // An invalid candidate throws here, while the plan is being made, so it cannot reach the
    // commit.
    Shared::LicenseValidation::Validate(next);
    std::vector<Networking::Protocol::DomainEventRecord> events = other.Events();
    events.push_back({LicenseWire::Event, LicenseWire::Schema, LicenseJson::Write(next)});
    auto dependency = other.Commit();
    auto commit = [this, expected, dependency = std::move(dependency), next = std::move(next)] {
        // Checked before the dependency runs, so a stale plan takes no money. If two purchases are
        // planned at revision 5, the first commit moves the state to 6 and the second throws.
        if (_state.Revision != expected) {
            throw Pellowick::Server::Commands::AuthorityStalePlanError("Stale license plan.");
        }
        // The payment goes first: if it throws, the license state has not been touched. A plan
        // without a commit action leaves this empty.
        if (dependency) {
            dependency();
        }
        _state = next;
    };
    return AuthorityCommandPlan::Accept(std::move(commit), std::move(events));
}

// Takes the day's total of completed customers, not an increase, and credits the difference from
// what is already credited. Reporting the same total twice therefore adds nothing.
AuthorityCommandPlan LicenseAuthorityRuntime::PlanObserveProgressPercent(std::int32_t dayNumber,
                                                                         std::int32_t completedCustomerCount,
                                                                         bool dayCompleted,
                                                                         std::int32_t serviceScorePercent,
                                                                         std::int32_t experiencePercent) {
    // 100 means no boost and 200 doubles the base experience; the percent below is the part above
    // 100.
    if (experiencePercent < 100 || experiencePercent > 200) {
        return Refuse(InvalidExperiencePercent);
    }
    if (!_state.ProgressTrackingInitialized) {
        return Refuse(LegacyNotMigrated);
    }
    if (serviceScorePercent > 100 || serviceScorePercent < 0 || dayNumber < 1 || completedCustomerCount < 0) {
        return Refuse(InvalidProgress);
    }
    // A late report about an earlier day is ignored rather than refused, as its counters have
    // already been replaced.
    if (dayNumber < _state.DayNumber) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    if (dayNumber == _state.DayNumber && completedCustomerCount < _state.CreditedCustomerCount) {
        return Refuse(CustomersWentBack);
    }
    if (dayNumber == _state.DayNumber && completedCustomerCount == _state.CreditedCustomerCount &&
        !(dayCompleted && _state.LastBonusDayNumber < dayNumber)) {
        // No customer to credit and no bonus due (the stored remainder is below 100): nothing to copy or plan.
        return AuthorityCommandPlan::AcceptNoChange();
    }
    LicenseSnapshot next = _state.Copy();
    // A new day clears the daily figures. Total experience and the percent remainder carry over.
    if (dayNumber != next.DayNumber) {
        next.DayNumber = dayNumber;
        next.CreditedCustomerCount = 0;
        next.DailyBaseExperience = 0;
        next.DailyBonusExperience = 0;
        next.DailyExtraExperience = 0;
    }
    // The bonus was worked out from the final count, so a settled day accepts no other count:
    // after settling with 12 customers, a report of 13 is refused.
    if (next.LastBonusDayNumber == dayNumber && completedCustomerCount != next.CreditedCustomerCount) {
        return Refuse(SettledDayChanged);
    }
    try {
        const auto& progression = _rules->Progression();
        const std::int64_t customers = static_cast<std::int64_t>(completedCustomerCount) - next.CreditedCustomerCount;
        const std::int64_t base = CheckedMultiply(progression.ExperiencePerCompletedCustomer(), customers);
        // The remainder carries hundredths lost to whole division. With 5 experience each, 3
        // customers and 150 percent, the base is 15 and 15 * 50 = 750 gives 7 extra, remainder 50.
        // The next 3 give 750 + 50 = 800, so 8 extra and remainder 0: 15 extra on a base of 30.
        const std::int64_t scaled =
            Foundation::CheckedAdd(CheckedMultiply(base, experiencePercent - 100), next.ExperiencePercentRemainder);
        const std::int64_t extra = scaled / 100;
        next.ExperiencePercentRemainder = static_cast<std::int32_t>(scaled % 100);
        next.Experience = Foundation::CheckedAdd(next.Experience, Foundation::CheckedAdd(base, extra));
        next.DailyBaseExperience = Foundation::CheckedAdd(next.DailyBaseExperience, base);
        next.DailyExtraExperience = Foundation::CheckedAdd(next.DailyExtraExperience, extra);
        next.CreditedCustomerCount = completedCustomerCount;
        // Paid once a day, on the whole day's count and not just the newly credited customers. The
        // experience percent does not apply to it.
        if (dayCompleted && next.LastBonusDayNumber < dayNumber) {
            const std::int64_t bonus = progression.ServiceBonus(completedCustomerCount, serviceScorePercent);
            next.DailyBonusExperience = bonus;
            next.Experience = Foundation::CheckedAdd(next.Experience, bonus);
            next.LastBonusDayNumber = dayNumber;
        }
        // Taking the larger value means a level already reached is not lost.
        next.Level = std::max(next.Level, progression.LevelForExperience(next.Experience));
    } catch (const Foundation::OverflowError&) {
        // The sums were made on the copy, so an overflow partway through leaves the live state as
        // it was.
        return Refuse(ExperienceFull);
    }
    if (next.DayNumber == _state.DayNumber && next.CreditedCustomerCount == _state.CreditedCustomerCount &&
        next.LastBonusDayNumber == _state.LastBonusDayNumber) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    if (_state.Revision == std::numeric_limits<std::uint32_t>::max()) {
        return Refuse(RevisionFull);
    }
    return Combine(std::move(next), AuthorityCommandPlan::AcceptNoChange());
}

// The converted state is validated before anyone uses it; a validation error passes to the caller.
LicenseSnapshot LicenseAuthorityRuntime::ValidateSavedState(const Shared::LicenseStoreSave& save) {
    LicenseSnapshot state = save.ToSnapshot();
    Shared::LicenseValidation::Validate(state);
    return state;
}

bool LicenseAuthorityRuntime::TryReadSave(std::string_view payload, Shared::LicenseStoreSave& save) {
    return LicenseJson::TryReadObject(payload, save);
}

// State set directly publishes no event, so clients that had already joined would not learn of it.
// Hence no active session, no commit so far and no work in progress.
void LicenseAuthorityRuntime::RequireInactive() const {
    if (_server == nullptr || _server->SessionActive() || _server->Commands().Revision() != 0 ||
        !_server->Commands().IsAtCheckpointBoundary()) {
        throw Foundation::InvalidOperationError("License restoration requires an inactive, unused authority.");
    }
}

// All steps work on a local copy that is assigned last, so an error in any of them keeps the
// previous state.
void LicenseAuthorityRuntime::RestoreBeforeActivation(const Shared::LicenseStoreSave& save) {
    RequireInactive();
    LicenseSnapshot next = _rules->MigrateShelfGroups(ValidateSavedState(save));
    const auto& progression = _rules->Progression();
    // Needs the saved curve version and level, so it must run before both are overwritten below.
    next.Experience = progression.MigrateExperience(next.CurveVersion, next.Level, next.Experience);
    // If the current curve asks more for a level than the old one did, the saved level is kept.
    next.Level = std::max(next.Level, progression.LevelForExperience(next.Experience));
    next.CurveVersion = progression.CurveVersion();
    Shared::LicenseValidation::Validate(next);
    _state = std::move(next);
}

// Starts a store that had no licenses from the new-store state and grants the licenses for goods
// it could already sell.
void LicenseAuthorityRuntime::MigratePreLicenseStore() {
    RequireInactive();
    LicenseSnapshot next = _rules->NewStore();
    // Progress reports are refused until RestoreProgressBaselineBeforeActivation supplies the day
    // and customer count.
    next.ProgressTrackingInitialized = false;
    next.LegacyProducts = {"product.cola", "product.water", "product.milk",
                           "product.yogurt", "product.chips", "product.bread"};
    for (const auto& row : _rules->Entries()) {
        // A license is granted only if all its products are on the legacy list: one for milk and
        // yogurt is, one for milk and an unlisted product is not. An empty product list also
        // passes.
        const bool legacy = std::all_of(row.ProductIds.begin(), row.ProductIds.end(), [&](const std::string& id) {
            return Contains(next.LegacyProducts, id);
        });
        // The new-store state may already own the license, and a second entry would be a
        // duplicate.
        if (legacy && !Contains(next.Owned, row.LicenseId)) {
            next.Owned.push_back(row.LicenseId);
        }
    }
    Shared::LicenseValidation::Validate(next);
    _state = std::move(next);
}

void LicenseAuthorityRuntime::RestoreProgressBaselineBeforeActivation(std::int32_t dayNumber,
                                                                      std::int32_t paidCustomers,
                                                                      bool dayCompleted) {
    RequireInactive();
    // Day 0 is a store that has not opened, so it can have neither paying customers nor a finished
    // day.
    if (dayNumber < 0 || paidCustomers < 0 || (dayNumber == 0 && (paidCustomers > 0 || dayCompleted))) {
        throw Foundation::ArgumentOutOfRangeError("dayNumber", dayNumber,
                                                  "An unopened store cannot contain paid customers or a completed "
                                                  "day.");
    }
    // A state that already tracks progress keeps its own counters, so calling this after a normal
    // restore changes nothing.
    if (_state.ProgressTrackingInitialized) {
        return;
    }
    LicenseSnapshot next = _state.Copy();
    next.DayNumber = dayNumber;
    // Earlier customers count as credited and bring no experience afterwards: with 8 here, a later
    // total of 10 for that day credits 2.
    next.CreditedCustomerCount = paidCustomers;
    next.ProgressTrackingInitialized = true;
    // A finished day is marked as settled so its bonus is not paid again; 0 leaves the bonus of an
    // unfinished day still to come.
    next.LastBonusDayNumber = dayCompleted ? dayNumber : 0;
    Shared::LicenseValidation::Validate(next);
    _state = std::move(next);
}

}  // namespace Quorvane::Pellowick::Features::Licenses::Server
