// Experience from labour signals, the work ledgers, welfare extra training and the retirement of guard training.

#include <algorithm>
#include <limits>

#include "core/crypto/hashing.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "features/staff/server/employee_authority.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server {
namespace {

namespace Json = Networking::Protocol::Mapping::RecordJson;
using Foundation::InvalidOperationError;
using Shared::EmployeeGrowthWire;
using Shared::EmployeeState;
using Shared::EmployeeWire;
using Shared::EmployeeWorkKind;

// These names are hashed into the daily receipts. Changing one changes its receipts, so work
// already credited that day could be credited again.
std::string_view KindName(EmployeeWorkKind kind) {
    switch (kind) {
        case EmployeeWorkKind::Scan: return "Scan";
        case EmployeeWorkKind::Checkout: return "Checkout";
        case EmployeeWorkKind::Restock: return "Restock";
        case EmployeeWorkKind::Clean: return "Clean";
        case EmployeeWorkKind::OrderPack: return "OrderPack";
        case EmployeeWorkKind::OrderDelivery: return "OrderDelivery";
        case EmployeeWorkKind::CatchThief: return "CatchThief";
    }
    return "";
}

}  // namespace

// Serves both as the trigger and as the filter for the retirement plan. The reset clears all four
// values, so a guard already retired no longer matches and is not refunded twice.
bool EmployeeAuthorityRuntime::NeedsGuardRetirement(const EmployeeState& e) noexcept {
    return e.Role == EmployeeRole::Security &&
           (e.Level > 1 || e.Experience > 0 || e.DailyExperience > 0 || e.GuardDutyExperienceToday > 0);
}

std::vector<Shared::EmployeeWorkLedger> EmployeeAuthorityRuntime::CaptureWorkLedgers() const {
    std::vector<Shared::EmployeeWorkLedger> ledgers;
    for (const auto& [id, ledger] : _workLedgers) {
        ledgers.push_back(ledger.Copy());
    }
    return ledgers;
}

// Works on the caller's projection and ledgers, never on live state. Every check comes before the
// first write, so a false result leaves both untouched.
bool EmployeeAuthorityRuntime::Award(EmployeeSnapshot& projection, Ledgers& ledgers,
                                     const Shared::EmployeeLaborRecord& record) const {
    auto* e = projection.Find(record.EmployeeId);
    // The record must be natural work of the employee's own role, done on the current business
    // day, by someone off trial and below the top level.
    if (e == nullptr || !record.Natural || e->OnTrial() || e->Role != Shared::EmployeeGrowthRules::WorkRole(record.Kind) ||
        e->Level >= _growth->MaxLevel(e->Role) || record.BusinessDay < e->ExperienceDay ||
        record.BusinessDay != _businessDay()) {
        return false;
    }
    const auto existing = ledgers.find(record.EmployeeId);
    if (existing != ledgers.end() && existing->second.BusinessDay > record.BusinessDay) {
        return false;
    }
    Shared::EmployeeWorkLedger ledger;
    // Newer ledgers were turned away above, so this means the same day. A ledger from an earlier
    // day is replaced by an empty one, which restarts the receipts.
    if (existing != ledgers.end() && existing->second.BusinessDay >= record.BusinessDay) {
        ledger = existing->second;
    } else {
        ledger.EmployeeId = record.EmployeeId;
        ledger.BusinessDay = record.BusinessDay;
    }
    // The kind is part of the key, so a Scan and a Checkout with the same SourceId count
    // separately, while a repeat of either is refused.
    const std::string receipt = Crypto::Sha256Hex(std::string(KindName(record.Kind)) + ":" + record.SourceId);
    // A full ledger grants nothing more that day: every credit needs its receipt to count once.
    if (std::find(ledger.Receipts.begin(), ledger.Receipts.end(), receipt) != ledger.Receipts.end() ||
        ledger.Receipts.size() >= EmployeeGrowthWire::MaximumDailyReceipts) {
        return false;
    }
    // Yesterday's total counts as zero here, but the employee is not reset yet because the award
    // may still come to nothing.
    std::int32_t dailyExperience = e->DailyExperience;
    if (e->ExperienceDay < record.BusinessDay) {
        dailyExperience = 0;
    }
    // The smallest of three limits wins. Say 3 units at 5 each make 15, the daily cap leaves 10
    // and the maximum leaves 40: the award is 10. The product is taken in 64 bits so it cannot
    // overflow 32.
    const std::int64_t award =
        std::min({static_cast<std::int64_t>(record.Units) * _growth->ExperiencePerUnit(record.Kind),
                  static_cast<std::int64_t>(_growth->Data().DailyExperienceCap) - dailyExperience,
                  static_cast<std::int64_t>(_growth->MaximumExperience(e->Role)) - e->Experience});
    // No receipt is stored for an award of nothing, unlike a clipped one, which uses up its
    // receipt.
    if (award <= 0) {
        return false;
    }
    if (e->ExperienceDay < record.BusinessDay) {
        e->DailyExperience = 0;
        e->GuardDutyExperienceToday = 0;
        e->ExperienceDay = record.BusinessDay;
    }
    e->Experience += static_cast<std::int32_t>(award);
    e->DailyExperience += static_cast<std::int32_t>(award);
    ledger.Receipts.push_back(receipt);
    ledgers.insert_or_assign(record.EmployeeId, std::move(ledger));
    return true;
}

// Takes the planned ledgers, but for the same day keeps the guard duty time held now, since the
// planned copy carries the value from when the plan was made.
void EmployeeAuthorityRuntime::MergeCommittedLedgers(const Ledgers& ledgers) {
    for (const auto& [id, ledger] : ledgers) {
        auto copy = ledger.Copy();
        const auto held = _workLedgers.find(id);
        if (held != _workLedgers.end() && held->second.BusinessDay == copy.BusinessDay) {
            copy.GuardDutyMilliseconds = held->second.GuardDutyMilliseconds;
        }
        _workLedgers.insert_or_assign(id, std::move(copy));
    }
}

// Must follow the installation of a new roster, because it drops the ledgers of employees that
// _state no longer contains.
void EmployeeAuthorityRuntime::PruneWorkLedgers() {
    std::erase_if(_workLedgers, [this](const auto& entry) { return _state.Find(entry.first) == nullptr; });
}

// Turns the labour signals of an accepted plan into experience within the same transaction.
// Signals are consumed here and not published, whether or not they earned anything. Plans that are
// refused or carry no signal pass through unchanged.
AuthorityCommandPlan EmployeeAuthorityRuntime::AugmentPlan(const AuthorityCommandPlan& plan) {
    if (!plan.Accepted()) {
        return plan;
    }
    const auto& events = plan.Events();
    const auto isSignal = [](const Shared::DomainEventRecord& e) { return e.TypeId == EmployeeGrowthWire::LaborSignal; };
    if (std::none_of(events.begin(), events.end(), isSignal)) {
        return plan;
    }
    // Refuses the whole plan, its other effects included, so that work is not committed without
    // its experience being considered.
    if (!_growth) {
        return Reject("员工成长服务尚未就绪");
    }
    const auto rosterEvents =
        std::count_if(events.begin(), events.end(), [](const auto& e) { return e.TypeId == EmployeeWire::Event; });
    if (rosterEvents > 1) {
        throw InvalidOperationError("One transaction may contain one employee projection.");
    }
    // Ties the plan to one roster revision; the commit action compares it again before it changes
    // anything.
    const std::uint32_t remembered = _state.Revision;
    EmployeeSnapshot projection;
    if (rosterEvents == 1) {
        const auto& roster = *std::find_if(events.begin(), events.end(),
                                           [](const auto& e) { return e.TypeId == EmployeeWire::Event; });
        // A roster already in the plan must be the direct successor of the live one: with revision
        // 7 held, only 8 is accepted. The maximum is tested first because adding one to it would
        // wrap to 0.
        if (roster.SchemaVersion != EmployeeWire::Schema || !roster.Payload ||
            !Json::TryReadObject(*roster.Payload, projection) ||
            remembered == std::numeric_limits<std::uint32_t>::max() || projection.Revision != remembered + 1) {
            throw InvalidOperationError("Stale employee projection in labor transaction.");
        }
    } else {
        projection = _state.Copy();
    }
    Shared::EmployeeValidation::Validate(projection);
    // A copy, so a plan that is later refused or never committed leaves the live receipts alone.
    Ledgers ledgers = _workLedgers;
    bool awarded = false;
    for (const auto& event : events) {
        if (isSignal(event)) {
            // Award stands on the left so that it runs for every signal; with awarded first,
            // short-circuiting would skip all signals after the first success.
            awarded = Award(projection, ledgers, EmployeeGrowthWire::Read(event)) || awarded;
        }
    }
    std::vector<Shared::DomainEventRecord> published;
    for (const auto& event : events) {
        // An existing roster event is dropped only after an award, because the updated roster
        // published below replaces it. Two would break the rule of one projection per transaction.
        if (!isSignal(event) && !(awarded && event.TypeId == EmployeeWire::Event)) {
            published.push_back(event);
        }
    }
    if (awarded) {
        if (remembered == std::numeric_limits<std::uint32_t>::max()) {
            return Reject("员工状态版本已耗尽");
        }
        // Gives the same number on both routes: from 7, a roster carried by the plan already says
        // 8, and a copy of the live state is raised to 8.
        projection.Revision = remembered + 1;
        Shared::EmployeeValidation::Validate(projection);
        published.push_back({EmployeeWire::Event, EmployeeWire::Schema, Json::Write(projection)});
    }
    const Commands::AuthorityCommitAction inner = plan.IsNoMutation() ? Commands::AuthorityCommitAction{} : plan.Commit();
    // Reached when the plan held nothing but signals and none earned experience. The inner action
    // still has to run, though there is no event to publish.
    if (published.empty()) {
        return AuthorityCommandPlan::AcceptPreparation(inner ? inner : [] {});
    }
    return AuthorityCommandPlan::Accept(
        [this, remembered, inner, awarded, projection = std::move(projection), ledgers = std::move(ledgers)]() mutable {
            // Checked before the inner action, so a stale plan throws with neither its own effects
            // nor the award applied.
            if (_state.Revision != remembered) {
                throw Commands::AuthorityStalePlanError("Stale employee labor transaction.");
            }
            // Runs before the roster is installed, so the projection with the awards is what
            // remains even if the inner action writes _state itself.
            if (inner) {
                inner();
            }
            if (awarded) {
                // The published roster carries no routes; the host keeps the ones it holds.
                for (auto& employee : projection.Employees) {
                    // An employee not yet in the held state has no route to take over and keeps
                    // the projection's own.
                    if (const auto* held = _state.Find(employee.Id)) {
                        employee.Route = held->Route;
                    }
                }
                _state = std::move(projection);
                MergeCommittedLedgers(ledgers);
                PruneWorkLedgers();
                _pending = false;
            }
        },
        std::move(published));
}

// Chains with an augmenter already installed: this one runs first and the earlier one receives its
// result. The lambda holds this, so the runtime must outlive its use by the processor.
void EmployeeAuthorityRuntime::InstallPlanAugmenter(Commands::AuthorityCommandProcessor& processor) {
    auto previous = processor.PlanAugmenter();
    processor.SetPlanAugmenter([this, previous = std::move(previous)](const AuthorityCommandPlan& plan) {
        auto augmented = AugmentPlan(plan);
        if (previous) {
            return previous(std::move(augmented));
        }
        return augmented;  // moved; a conditional expression would copy it
    });
}

// Adds experience directly, without the receipt and daily cap that Award applies, and leaves
// DailyExperience alone.
AuthorityCommandPlan EmployeeAuthorityRuntime::PlanExtraTraining(std::string_view employeeId, std::int32_t amount) {
    if (amount < 1 || !_growth) {
        return Reject("员工加训尚未开放");
    }
    EmployeeSnapshot next = _state.Copy();
    auto* e = next.Find(employeeId);
    if (e == nullptr || e->OnTrial() || e->DismissRequested || e->Role == EmployeeRole::Security ||
        e->Level >= _growth->MaxLevel(e->Role) || e->Experience >= _growth->MaximumExperience(e->Role)) {
        return Reject("该员工当前不能加训");
    }
    // Summed in 64 bits and clipped to the role's maximum: 95 plus 10 with a maximum of 100 gives
    // 100, and the surplus is lost.
    e->Experience = static_cast<std::int32_t>(
        std::min<std::int64_t>(_growth->MaximumExperience(e->Role), static_cast<std::int64_t>(e->Experience) + amount));
    const auto none = AuthorityCommandPlan::AcceptNoChange();
    return Change(std::move(next), &none);
}

// Resets all affected guards and repays their training in one plan. With _pending set it reports
// no change, so the caller has to ask again later.
AuthorityCommandPlan EmployeeAuthorityRuntime::PlanGuardTrainingRetirement() {
    if (!_growth || _pending ||
        std::none_of(_state.Employees.begin(), _state.Employees.end(),
                     [](const EmployeeState& e) { return NeedsGuardRetirement(e); })) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    EmployeeSnapshot next = _state.Copy();
    std::int64_t refund = 0;
    for (auto& e : next.Employees) {
        if (!NeedsGuardRetirement(e)) {
            continue;
        }
        // A guard on a coupon trial is reset like the others but adds nothing to the refund.
        if (!e.CouponTrial) {
            // Sums the price of each level gained. A level 3 guard with prices of 500 and 800 for
            // levels 2 and 3 is owed 1300; level 1 is the start and costs nothing.
            for (std::int32_t level = 2; level <= e.Level; ++level) {
                const auto entry = _growth->Find(EmployeeRole::Security, level);
                if (!entry) {
                    throw InvalidOperationError("Missing legacy guard compensation level.");
                }
                // Compares against the remaining room before adding, since signed overflow is
                // undefined once it has happened.
                if (refund > std::numeric_limits<std::int64_t>::max() - entry->TrainingPriceCents) {
                    throw Foundation::OverflowError();
                }
                refund += entry->TrainingPriceCents;
            }
        }
        // Comes after the refund loop, which still needs the old level.
        e.Level = 1;
        e.Experience = e.DailyExperience = e.GuardDutyExperienceToday = 0;
    }
    // Happens when guards have leftover experience at level 1, or when all those reset are coupon
    // trials. The reset still needs its own roster change, just without a credit.
    if (refund == 0) {
        const auto none = AuthorityCommandPlan::AcceptNoChange();
        return Change(std::move(next), &none);
    }
    // The id contains the roster revision, so planning again from the same roster gives the same
    // id and a later roster gives a new one.
    auto credit = Economy().PlanCredit("guard-training-retirement-" + std::to_string(_state.Revision),
                                       Economy::Shared::EconomyCurrencyId::Primary, refund,
                                       Economy::Shared::EconomyTransactionReason::Refund, "guard-training-retirement");
    // A refused credit is returned in place of the reset, so guards do not lose their levels
    // without the refund.
    if (!credit.Accepted()) {
        return credit;
    }
    return Change(std::move(next), &credit);
}

}  // namespace Quorvane::Pellowick::Features::Employees::Server
