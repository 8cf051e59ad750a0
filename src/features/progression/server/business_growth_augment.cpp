// The business clock of the experience boost and the plan augmentation that folds every accepted plan's business
// consequences into the same commit.

#include <limits>
#include <optional>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/server/commands/authority_commit_limit.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "features/progression/server/business_growth_authority.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Server {
namespace {

using Networking::Protocol::DomainEventRecord;
using Pellowick::Server::Commands::AuthorityCommandRejection;
using Pellowick::Server::Commands::AuthorityStalePlanError;
namespace BusinessGrowthJson = Shared::BusinessGrowthJson;
using Shared::BusinessGrowthState;
using Shared::BusinessGrowthWire;

// The last revision that can be counted. One more would wrap to 0 and break the checks for the
// next revision, so the code tests for this value before adding one.
constexpr std::uint32_t MaxRevision = std::numeric_limits<std::uint32_t>::max();

// Rounds up, so a started second counts as whole: 599,050 ms are 600 s, 599,000 ms are 599 s, and
// 0 is reached only when nothing is left. Widening to 64 bits first keeps the added 999 from
// overflowing.
std::int64_t WholeSeconds(std::int32_t milliseconds) { return (static_cast<std::int64_t>(milliseconds) + 999) / 1000; }

// The plan's events of one type.
std::vector<const DomainEventRecord*> EventsOf(const AuthorityCommandPlan& plan, std::uint16_t type) {
    // The pointers lead into the plan's own event list, so they may be used only while that plan
    // lives.
    std::vector<const DomainEventRecord*> found;
    for (const auto& event : plan.Events()) {
        if (event.TypeId == type) {
            found.push_back(&event);
        }
    }
    return found;
}

// Returns copies in their old order, so the events that stay can go into a new plan while the
// incoming one remains untouched.
std::vector<DomainEventRecord> EventsExcept(const AuthorityCommandPlan& plan, std::uint16_t type) {
    std::vector<DomainEventRecord> rest;
    for (const auto& event : plan.Events()) {
        if (event.TypeId != type) {
            rest.push_back(event);
        }
    }
    return rest;
}

// Sets a state's ledger aside while it lives and puts it back after (moved both ways, nothing copied): the state
// then reads as devices receive it, like its ReplicatedCopy.
class LedgerSetAside {
public:
    // The exchange leaves an empty ledger behind, so two states set aside together compare equal
    // when their other fields do. The state must outlive this object, which holds a reference to
    // it.
    explicit LedgerSetAside(BusinessGrowthState& state) : _state(state), _ledger(std::exchange(state.StockCosts, {})) {}
    // Runs on every way out of the scope, an exception included, so a state cannot lose its ledger
    // when comparing or writing fails.
    ~LedgerSetAside() { _state.StockCosts = std::move(_ledger); }
    // A copy would put the ledger back a second time, over whatever the state held by then.
    LedgerSetAside(const LedgerSetAside&) = delete;
    LedgerSetAside& operator=(const LedgerSetAside&) = delete;

private:
    BusinessGrowthState& _state;
    Shared::StockCostLedger _ledger;
};

// An accepted plan with these events, or a silent preparation when there are none.
AuthorityCommandPlan AcceptWith(Pellowick::Server::Commands::AuthorityCommitAction commit,
                                std::vector<DomainEventRecord> events) {
    // The commit action is kept in both cases: a plan without events still moves the host's state,
    // it just publishes nothing.
    if (events.empty()) {
        return AuthorityCommandPlan::AcceptPreparation(std::move(commit));
    }
    return AuthorityCommandPlan::Accept(std::move(commit), std::move(events));
}

}  // namespace

// Gives back a plan of its own that carries neither the events nor the commit action of the
// refused one, so none of it takes effect. The refusal is counted and logged at once, during
// augmentation, and the reason is copied into the action because that runs later.
AuthorityCommandPlan BusinessGrowthAuthority::RefusePlan(std::string reason) {
    ++_refusedPlans;
    if (_log) {
        _log("[BusinessGrowth] Plan refused: " + reason);
    }
    // Refused at commit, before anything changed: a command is answered Conflict and a queued system plan is
    // dropped, where a rejection or an error while augmenting would fault the processor for a system plan.
    return AuthorityCommandPlan::AcceptPreparation([reason] { throw AuthorityStalePlanError(reason); });
}

// Changes no state itself. The plan carries a signal with an empty action, and the countdown takes
// place when the augmentation meets the signal and hands it to AugmentClock. The generation names
// the boost that the interval belongs to.
AuthorityCommandPlan BusinessGrowthAuthority::PlanOperatingClockInterval(std::int32_t milliseconds,
                                                                         std::uint32_t generation) {
    if (milliseconds < 1 || milliseconds > BusinessGrowthWire::MaximumClockIntervalMilliseconds) {
        throw Foundation::ArgumentOutOfRangeError("milliseconds", milliseconds,
                                                  "An operating interval lasts 1 to 600,000 ms.");
    }
    const Shared::BusinessClockInterval interval{generation, milliseconds};
    return AuthorityCommandPlan::Accept(
        [] {}, {{BusinessGrowthWire::ClockSignal, BusinessGrowthWire::Schema, BusinessGrowthJson::Write(interval)}});
}

AuthorityCommandPlan BusinessGrowthAuthority::PlanAdvanceOperatingTime(std::int32_t milliseconds) {
    if (milliseconds < 0) {
        throw Foundation::ArgumentOutOfRangeError("milliseconds", milliseconds, "Operating time cannot run back.");
    }
    // With no time to add or no boost running there is nothing to count, so no new state is built.
    if (milliseconds == 0 || _state.ExperienceMilliseconds == 0) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    BusinessGrowthState candidate = _state.Copy();
    // Stops at zero: 3,000 ms left and 5,000 ms passed leave 0, never a negative rest.
    candidate.ExperienceMilliseconds = std::max(0, candidate.ExperienceMilliseconds - milliseconds);
    return Change(std::move(candidate), std::nullopt);
}

// For callers that always want a plan. AugmentChanged answers with nothing when the plan can stay
// as it is, and then the incoming plan is returned.
AuthorityCommandPlan BusinessGrowthAuthority::Augment(const AuthorityCommandPlan& plan,
                                                      IBusinessFactsObserver* observer) {
    auto changed = AugmentChanged(plan, observer);
    return changed ? std::move(*changed) : plan;
}

// Prepares everything on copies and leaves installing to the commit action of the plan it returns.
// A clock signal goes to AugmentClock. Otherwise the observer's facts are folded into a candidate,
// which ends in one of three ways: nothing changed and the plan stays, only the ledger moved and
// the events stay, or devices must see a new state and one projection is appended.
std::optional<AuthorityCommandPlan> BusinessGrowthAuthority::AugmentChanged(const AuthorityCommandPlan& plan,
                                                                            IBusinessFactsObserver* observer) {
    if (!plan.Accepted() || !_rules->Enabled()) {
        return std::nullopt;
    }
    const auto projections = EventsOf(plan, BusinessGrowthWire::Event);
    if (projections.size() > 1) {
        return RefusePlan("A business transaction contains conflicting projections.");
    }
    // The state the plan starts from: the one the plan projects, else the installed one.
    std::optional<BusinessGrowthState> projected;
    if (projections.size() == 1) {
        const std::string payload = projections.front()->Payload.value_or(std::string());
        // TakePlanned is asked first, with the exact payload text. When it has no state for it,
        // the state is read from the text itself, which holds no ledger, so the installed ledger
        // is used.
        projected = TakePlanned(payload);
        if (!projected) {
            BusinessGrowthState read;
            if (!BusinessGrowthJson::TryReadObject(payload, read)) {
                return RefusePlan("Stale business projection.");
            }
            read.StockCosts = _state.StockCosts;  // the published form carries no ledger
            projected = std::move(read);
        }
        // A projection has to be the direct successor of the installed state: with revision 7
        // installed, only 8 passes. The maximum is tested first because adding one to it would
        // wrap to 0.
        if (_state.Revision == MaxRevision || projected->Revision != _state.Revision + 1) {
            return RefusePlan("Stale business projection.");
        }
        // The clock moves without touching Revision, so steps may have been committed since the
        // projection was planned. Taking over the current clock keeps an install from turning the
        // countdown back: planned at 600,000 ms and now at 598,950, the state continues from
        // 598,950. A projection with a new generation keeps its own time.
        projected->ClockRevision = _state.ClockRevision;
        if (projected->ExperienceGeneration == _state.ExperienceGeneration) {
            projected->ExperienceMilliseconds = _state.ExperienceMilliseconds;
        }
    }

    const auto signals = EventsOf(plan, BusinessGrowthWire::ClockSignal);
    // AugmentClock starts from the installed state, so a projection in the same plan would be
    // lost, and two signals would have to be counted from the same start.
    if (signals.size() > 1 || (signals.size() == 1 && !projections.empty())) {
        return RefusePlan("Conflicting business clock transaction.");
    }
    if (signals.size() == 1) {
        // Returns before the observer is called, so clock steps are never offered to it as facts.
        return AugmentClock(plan, *signals.front(), _state.Copy());
    }

    // Not const, because its ledger is moved out for the comparison below. Without a projection
    // this is the installed state itself, whereas the candidate is a copy that the observer may
    // change freely.
    BusinessGrowthState& before = projected ? *projected : _state;
    BusinessGrowthState candidate = before.Copy();
    if (observer != nullptr) {
        observer->Observe(plan, candidate);
    }
    _rules->Validate(candidate);
    // The quick way out for a plan without a projection whose facts changed nothing; no text is
    // written for it.
    if (projections.empty() && candidate == before) {
        return std::nullopt;
    }
    // What devices receive of each state, compared with the ledgers set aside; the texts only when they differ
    // or the plan's projection is to be checked.
    bool publicChanged = false;
    bool projectionMatches = true;
    {
        // While these two live, even the installed state may be without its ledger, so nothing in
        // this block may rely on it. Both ledgers are back when the block ends.
        const LedgerSetAside asideBefore(before);
        const LedgerSetAside asideCandidate(candidate);
        const bool samePublic = candidate == before;
        if (!samePublic || !projections.empty()) {
            const std::string beforeText = BusinessGrowthJson::Write(before);
            // False when the plan's own text no longer says what the state says, for instance
            // after the clock was brought up to date above. The projection is then written anew
            // even if the facts added nothing.
            projectionMatches = projections.empty() || projections.front()->Payload == beforeText;
            publicChanged = !samePublic && BusinessGrowthJson::Write(candidate) != beforeText;
        }
    }
    // The ledgers are back in place here, so this comparison covers them too, unlike the one
    // inside the block.
    if (!publicChanged && projectionMatches && candidate == before) {
        return std::nullopt;
    }

    std::string divergence;
    const auto& ledger = candidate.StockCosts;
    // A divergence is reported when it is new: the state before had none, or the ledger has moved
    // to another day. The text is made now but logged by the commit action, so a plan that is
    // dropped reports nothing.
    if (!ledger.Divergence.empty() && (ledger.Day != before.StockCosts.Day || before.StockCosts.Divergence.empty())) {
        divergence = "[BusinessGrowth] The stock cost report of day " + std::to_string(ledger.Day) +
                     " is incomplete: " + ledger.Divergence;
    }
    const std::uint32_t expectedRevision = _state.Revision;
    auto incoming = plan.Commit();

    if (!publicChanged && projectionMatches) {
        // Only the host's ledger moved: the plan publishes what it published before.
        const std::uint64_t expectedVersion = _version;
        auto commit = [this, expectedRevision, expectedVersion, incoming = std::move(incoming),
                       candidate = std::move(candidate), divergence = std::move(divergence)] {
            // Revision stays the same when only the ledger moves, so it cannot tell that another
            // such commit came in between. _version is compared as well, or this candidate would
            // overwrite the newer ledger.
            if (_state.Revision != expectedRevision || _version != expectedVersion) {
                throw AuthorityStalePlanError("Stale business transaction.");
            }
            // The incoming action comes after the check and before the install: if it throws, the
            // candidate is not installed, and if it installs a state of its own, the candidate
            // with the facts folded in has the last word.
            incoming();
            Install(candidate);
            if (!divergence.empty() && _log) {
                _log(divergence);
            }
        };
        return AcceptWith(std::move(commit), plan.Events());
    }

    if (_state.Revision == MaxRevision) {
        return AuthorityCommandPlan::Reject(AuthorityCommandRejection::InvalidPayload, std::string(RevisionFull));
    }
    // For a plan with a projection this is the revision it already had. An unlock and its booking
    // in the same commit therefore raise the number by one, say from 7 to 8, and not by two.
    candidate.Revision = expectedRevision + 1;
    auto events = EventsExcept(plan, BusinessGrowthWire::Event);
    std::string published;
    {
        // Set aside just for the writing. The candidate needs its ledger again afterwards, because
        // the commit action installs it whole.
        const LedgerSetAside aside(candidate);
        published = BusinessGrowthJson::Write(candidate);
    }
    events.push_back({BusinessGrowthWire::Event, BusinessGrowthWire::Schema, std::move(published)});
    // Measured over the complete event list, since a projection that fits by itself may not fit
    // beside the plan's other events.
    if (!Pellowick::Server::Commands::FitsCommitLimit(events)) {
        return RefusePlan("Business projection exceeds the commit limit.");
    }
    auto commit = [this, expectedRevision, incoming = std::move(incoming), candidate = std::move(candidate),
                   divergence = std::move(divergence)] {
        // Compared before incoming() runs, because that action may install a state of its own and
        // raise the revision.
        if (_state.Revision != expectedRevision) {
            throw AuthorityStalePlanError("Stale business transaction.");
        }
        incoming();
        Install(candidate);
        if (!divergence.empty() && _log) {
            _log(divergence);
        }
    };
    return AuthorityCommandPlan::Accept(std::move(commit), std::move(events));
}

// Counts one interval down on a copy of the installed state. The signal is taken out of the events
// and never published. In its place comes a small change event when the whole second changes, and
// otherwise nothing.
AuthorityCommandPlan BusinessGrowthAuthority::AugmentClock(const AuthorityCommandPlan& plan,
                                                           const DomainEventRecord& signal,
                                                           BusinessGrowthState candidate) {
    Shared::BusinessClockInterval interval;
    // Checks the range again although PlanOperatingClockInterval did so, because a signal can
    // reach this point in any plan's events.
    if (!BusinessGrowthJson::TryReadObject(signal.Payload.value_or(std::string()), interval) || interval.Milliseconds < 1 ||
        interval.Milliseconds > BusinessGrowthWire::MaximumClockIntervalMilliseconds) {
        return RefusePlan("Invalid operating interval.");
    }
    auto rest = EventsExcept(plan, BusinessGrowthWire::ClockSignal);
    auto incoming = plan.Commit();
    // The interval belongs to another boost, or the boost is used up. The rest of the plan still
    // commits, just without any counting.
    if (interval.Generation != candidate.ExperienceGeneration || candidate.ExperienceMilliseconds == 0) {
        return AcceptWith(std::move(incoming), std::move(rest));
    }
    candidate.ExperienceMilliseconds = std::max(0, candidate.ExperienceMilliseconds - interval.Milliseconds);
    // From 600,000 ms a step of 50 leaves 599,950, which still rounds up to 600 s, so nothing is
    // published. The step that reaches 599,000 changes the second to 599 and goes on to the event
    // below.
    if (WholeSeconds(candidate.ExperienceMilliseconds) == WholeSeconds(_state.ExperienceMilliseconds)) {
        const std::int32_t expectedRemaining = _state.ExperienceMilliseconds;
        auto commit = [this, expectedRemaining, incoming = std::move(incoming), candidate = std::move(candidate)] {
            // A silent step leaves ClockRevision alone, so the remaining time itself has to show
            // whether another step was committed since this one was planned.
            if (_state.ExperienceMilliseconds != expectedRemaining) {
                throw AuthorityStalePlanError("Stale business clock.");
            }
            incoming();
            Install(candidate);
        };
        return AcceptWith(std::move(commit), std::move(rest));
    }
    if (candidate.ClockRevision == MaxRevision) {
        throw Foundation::OverflowError();
    }
    candidate.ClockRevision += 1;
    // Carries the clock's own revision, the generation and the time left instead of the whole
    // state, and leaves Revision as it is.
    const Shared::BusinessClockChange change{candidate.ClockRevision, candidate.ExperienceGeneration,
                                             candidate.ExperienceMilliseconds};
    rest.push_back({BusinessGrowthWire::ClockEvent, BusinessGrowthWire::Schema, BusinessGrowthJson::Write(change)});
    if (!Pellowick::Server::Commands::FitsCommitLimit(rest)) {
        return RefusePlan("Business clock change exceeds the commit limit.");
    }
    const std::uint32_t expectedClock = _state.ClockRevision;
    auto commit = [this, expectedClock, incoming = std::move(incoming), candidate = std::move(candidate)] {
        // Published steps each raise ClockRevision, so an unchanged number shows that no other
        // published step came first.
        if (_state.ClockRevision != expectedClock) {
            throw AuthorityStalePlanError("Stale business clock.");
        }
        incoming();
        Install(candidate);
    };
    return AuthorityCommandPlan::Accept(std::move(commit), std::move(rest));
}

}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Server
