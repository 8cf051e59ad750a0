// Capturing the customer day into its save record and restoring it into a fresh authority.

#include <algorithm>
#include <limits>
#include <set>

#include "features/customers/day/customer_day_authority_runtime.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

namespace {

// Length assumed when a save stores 0 for its duration: 1200 s, which RestoreSave then scales to
// the current day length.
constexpr std::int32_t LegacyDayDurationMilliseconds = 1200000;
// Limits both the category history and the sold list; 128 entries pass and 129 are refused.
constexpr std::size_t MaximumCategories = 128;
constexpr std::size_t MaximumCategoryLength = 64;

// Being noreturn, it lets RestoreSave dereference an optional right after the guard that refuses
// an empty one.
[[noreturn]] void Refuse(const char* message) { throw Foundation::ArgumentError(message, "save"); }

// Length is counted in UTF-16 units, not bytes, so 64 letters of two UTF-8 bytes each still pass,
// while a blank name fails.
bool IsValidCategory(const std::string& category) {
    return !Foundation::Text::IsNullOrWhiteSpace(category) &&
           Foundation::Text::Utf16Length(category) <= MaximumCategoryLength;
}

// The product is formed in 64 bits because 300000 * 480000 already exceeds 32. Division drops the
// fraction, which keeps non-decreasing times in order: 300000 on a 1200000 ms day becomes 120000
// on a 480000 ms day. The divisor must not be zero.
std::int32_t Scale(std::int32_t value, std::int32_t to, std::int32_t from) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(value) * to / from);
}

}  // namespace

// Copies state without changing it. Lists are filled in even when empty, because RestoreSave
// refuses a missing arrival, active or sold list and answers a missing LockedDemand by calling
// CaptureSource instead.
CustomerDaySaveDto CustomerDayAuthorityRuntime::CaptureSave() const {
    CustomerDaySaveDto save;
    // Stored beside the times so that a restore under another day length can rescale them.
    save.DayDurationMilliseconds = DayDurationMilliseconds();
    save.AssortmentTrafficVersion = _assortmentTrafficVersion;
    save.TrafficProductTypes = _trafficProductTypes;
    save.TrafficRefreshMilliseconds = _trafficRefreshMilliseconds;
    save.TrafficVariationPercent = _trafficVariationPercent;
    save.TrafficBusinessDay = _trafficBusinessDay;
    save.PromotionCustomers = _promotionCustomers;
    save.SpecialEventKey = _trafficSpecialEventKey;
    save.AdmissionsPaused = _admissionsPaused;
    save.HasNaturalCustomerArrivedThisDay = _hasNaturalCustomerArrivedThisDay;
    save.PausedArrivalLosses = _pausedArrivalLosses;
    save.OnboardingSuppressedArrivalLosses = _onboardingSuppressedArrivalLosses;
    save.GuaranteedFirstThiefIndex = _guaranteedFirstThiefIndex;
    save.LockedDemand = std::vector<std::optional<CustomerDemandCandidate>>(_knownDemand.begin(), _knownDemand.end());
    save.CategoryDays = _categoryDays;
    // RestoreSave ignores CategoryDays unless this flag is set, so the two belong together.
    save.SalesDrivenCategories = true;
    save.SoldCategories = std::vector<std::string>(_soldCategories.begin(), _soldCategories.end());
    save.ReputationScore = _reputationScore;
    save.LastQualityDay = _lastQualityDay;
    save.State = _state;
    // Without a schedule the seed is 0 and the arrival list stays empty, which is the form
    // RestoreSave demands for a day that has not started.
    save.DaySeed = _schedule ? _schedule->DaySeed() : 0;
    save.Arrivals = std::vector<std::optional<CustomerArrivalPlanEntry>>{};
    if (_schedule) {
        save.Arrivals->assign(_schedule->Entries().begin(), _schedule->Entries().end());
    }
    save.ElapsedMilliseconds = _elapsedMilliseconds;
    save.NextArrivalIndex = _nextArrivalIndex;
    save.EnteredCustomers = _enteredCustomers;
    save.ActiveLimitLosses = _activeLimitLosses;
    save.NoDemandCandidateLosses = _noDemandCandidateLosses;
    save.DepartedCustomers = _departedCustomers;
    save.ActivePlanIndices = std::vector<std::int32_t>(_activePlanIndices.begin(), _activePlanIndices.end());
    return save;
}

// Works in two stages: checks and rebuilt data go into locals, and only then are the members
// assigned. A refused save therefore leaves these fields as they were, and another save can still
// be restored. Any new check belongs ahead of the first assignment.
void CustomerDayAuthorityRuntime::RestoreSave(const std::optional<CustomerDaySaveDto>& saved) {
    if (_state != CustomerBusinessDayState::NotStarted || _schedule) {
        throw Foundation::InvalidOperationError("Restore customer progress only into a fresh runtime.");
    }
    const std::int32_t current = DayDurationMilliseconds();
    if (!saved) {
        Refuse("Saved customer day statistics are inconsistent.");
    }
    const CustomerDaySaveDto& save = *saved;
    const auto& data = _catalog->Data();
    if (save.PromotionCustomers < 0 || save.PromotionCustomers > 20) {
        Refuse("Invalid saved permanent promotion traffic.");
    }
    const std::int32_t stored =
        save.DayDurationMilliseconds == 0 ? LegacyDayDurationMilliseconds : save.DayDurationMilliseconds;
    // Accepts one minute up to 24 hours, both ends included. The lower bound also keeps the
    // divisor passed to Scale above zero.
    if (stored < 60000 || stored > 86400000) {
        Refuse("Invalid saved day duration.");
    }
    if (save.AssortmentTrafficVersion != 0 && save.AssortmentTrafficVersion != 1) {
        Refuse("Invalid saved assortment traffic state.");
    }
    // Version 0 skips these checks. For version 1 the last refresh must lie on a whole multiple of
    // the interval and not after the clock: with a 30 s interval, 150000 passes but 140001 leaves
    // 20001. Testing refresh <= 0 before the remainder prevents a division by zero.
    if (save.AssortmentTrafficVersion == 1) {
        const std::int64_t refresh = static_cast<std::int64_t>(data.TrafficRefreshSeconds) * 1000;
        if (save.TrafficProductTypes < 0 || save.TrafficProductTypes > 512 || save.TrafficRefreshMilliseconds < 0 ||
            save.TrafficRefreshMilliseconds > save.ElapsedMilliseconds || refresh <= 0 ||
            save.TrafficRefreshMilliseconds % refresh != 0 || save.TrafficVariationPercent < -30 ||
            save.TrafficVariationPercent > 30 || save.TrafficBusinessDay < 1) {
            Refuse("Invalid saved assortment traffic state.");
        }
    }

    // The number is checked before the switch below, which has no default and would let an unknown
    // state through. Both lists must exist before they are dereferenced.
    const auto stateValue = static_cast<std::int32_t>(save.State);
    if (stateValue < 0 || stateValue > 3 || !save.Arrivals || !save.ActivePlanIndices) {
        Refuse("Saved customer day statistics are inconsistent.");
    }
    const auto& arrivals = *save.Arrivals;
    const auto& active = *save.ActivePlanIndices;
    const auto arrivalCount = static_cast<std::int64_t>(arrivals.size());
    // Each arrival already handled is counted under exactly one of these five outcomes, so the sum
    // must equal NextArrivalIndex: index 5 could be 3 entered, 1 paused and 1 over the limit.
    // Widening the first operand makes the whole sum 64-bit, so huge saved counters cannot
    // overflow it.
    const std::int64_t processed = static_cast<std::int64_t>(save.NoDemandCandidateLosses) +
                                   save.PausedArrivalLosses + save.EnteredCustomers + save.ActiveLimitLosses +
                                   save.OnboardingSuppressedArrivalLosses;
    // Customers who entered have either departed or are still active, so 3 entered and 2 departed
    // need 1 active index. Admissions can be paused only while the day is open.
    bool consistent = save.ElapsedMilliseconds >= 0 && save.ElapsedMilliseconds <= stored &&
                      save.NextArrivalIndex >= 0 && save.NextArrivalIndex <= arrivalCount &&
                      save.EnteredCustomers >= 0 && save.ActiveLimitLosses >= 0 &&
                      save.NoDemandCandidateLosses >= 0 && save.DepartedCustomers >= 0 &&
                      save.PausedArrivalLosses >= 0 && save.OnboardingSuppressedArrivalLosses >= 0 &&
                      (!save.AdmissionsPaused || save.State == CustomerBusinessDayState::Open) &&
                      processed == save.NextArrivalIndex &&
                      static_cast<std::int64_t>(save.DepartedCustomers) + static_cast<std::int64_t>(active.size()) ==
                          save.EnteredCustomers &&
                      arrivalCount <= data.MaximumDailyPlan;
    switch (save.State) {
        // An empty plan forces NextArrivalIndex to 0, and with it the outcome counters, the
        // departures and the active list.
        case CustomerBusinessDayState::NotStarted:
            consistent = consistent && arrivals.empty() && save.ElapsedMilliseconds == 0;
            break;
        case CustomerBusinessDayState::Open:
            // The clock must be strictly below the day length; an open day at 480000 of 480000 ms
            // is refused.
            consistent = consistent && save.ElapsedMilliseconds < stored;
            break;
        case CustomerBusinessDayState::Closing:
            // Closing lasts only while somebody is still inside; with nobody left the state has to
            // be Completed.
            consistent = consistent && !active.empty();
            break;
        case CustomerBusinessDayState::Completed:
            consistent = consistent && active.empty();
            break;
    }
    if (!consistent) {
        Refuse("Saved customer day statistics are inconsistent.");
    }

    std::vector<CustomerArrivalPlanEntry> entries;
    entries.reserve(arrivals.size());
    std::int32_t previousTime = 0;
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        const auto& entry = arrivals[i];
        const auto phase = entry ? static_cast<std::int32_t>(entry->Phase) : -1;
        // Splits the plan at NextArrivalIndex: handled arrivals may not be later than the clock,
        // pending ones not earlier. A time equal to the clock is accepted on either side.
        const bool pending = static_cast<std::int64_t>(i) >= save.NextArrivalIndex;
        if (!entry || entry->PlanIndex != static_cast<std::int32_t>(i) || phase < 0 || phase > 3 ||
            entry->ScheduledTimeMilliseconds < 0 || entry->ScheduledTimeMilliseconds > stored ||
            entry->ScheduledTimeMilliseconds < previousTime ||
            (pending ? entry->ScheduledTimeMilliseconds < save.ElapsedMilliseconds
                     : entry->ScheduledTimeMilliseconds > save.ElapsedMilliseconds)) {
            Refuse("Saved customer arrival schedule is invalid.");
        }
        // Keeps the unscaled time, since the order check compares saved values with each other.
        // Equal neighbours are allowed.
        previousTime = entry->ScheduledTimeMilliseconds;
        if (!entry->RandomEventId.empty()) {
            if (!_eventRules) {
                Refuse("Saved events require event rules.");
            }
            (void)_eventRules->Get(entry->RandomEventId);
        }
        CustomerArrivalPlanEntry rebuilt = *entry;
        // Scaling comes after the checks because those compare against the saved clock and saved
        // length.
        if (stored != current) {
            rebuilt.ScheduledTimeMilliseconds = Scale(entry->ScheduledTimeMilliseconds, current, stored);
        }
        entries.push_back(std::move(rebuilt));
    }

    // The slot must name an arrival already handled that carries the thief event. NextArrivalIndex
    // was checked against the plan size above, so the lookup stays in range.
    if (save.GuaranteedFirstThiefIndex) {
        const std::int32_t index = *save.GuaranteedFirstThiefIndex;
        if (index < 0 || index >= save.NextArrivalIndex ||
            entries[static_cast<std::size_t>(index)].RandomEventId != ThiefEventId) {
            Refuse("Invalid saved first natural thief slot.");
        }
    }
    // The earlier count used the raw list size, so a repeated index could have hidden a missing
    // customer; a failed insert catches it.
    std::set<std::int32_t> activeSet;
    for (const std::int32_t index : active) {
        if (index < 0 || index >= save.NextArrivalIndex || !activeSet.insert(index).second) {
            Refuse("Saved customer active identities are invalid.");
        }
    }

    // Done before any assignment because CaptureCandidates can throw, for instance on a demand
    // weight of 0.
    auto knownDemand = save.LockedDemand ? CaptureCandidates(*save.LockedDemand) : CaptureSource();

    CategoryDayMap categoryDays;
    // Without the flag, saved history is neither checked nor used, and the map starts empty.
    if (save.SalesDrivenCategories && save.CategoryDays) {
        if (save.CategoryDays->size() > MaximumCategories) {
            Refuse("Saved category demand history is invalid.");
        }
        for (const auto& [category, days] : *save.CategoryDays) {
            if (!IsValidCategory(category) || days < 1 || days > 30) {
                Refuse("Saved category demand history is invalid.");
            }
        }
        categoryDays = *save.CategoryDays;
    }
    if ((save.ReputationScore && (*save.ReputationScore < 0 || *save.ReputationScore > 100)) ||
        save.LastQualityDay < 0) {
        Refuse("Saved reputation is invalid.");
    }
    CategorySet sold;
    // The list may be empty but not missing, and a category that the set already holds is refused.
    if (!save.SoldCategories || save.SoldCategories->size() > MaximumCategories) {
        Refuse("Saved sold categories are invalid.");
    }
    for (const auto& category : *save.SoldCategories) {
        if (!IsValidCategory(category) || !sold.insert(category).second) {
            Refuse("Saved sold categories are invalid.");
        }
    }

    // Every check has passed: install.
    _reputationScore = save.ReputationScore.value_or(data.ReputationNeutralScore);
    _lastQualityDay = save.LastQualityDay;
    _soldCategories = std::move(sold);
    _knownDemand = std::move(knownDemand);
    _categoryDays = std::move(categoryDays);
    // Leaves no schedule for a day that has not started, so a new capture again writes seed 0 and
    // an empty plan.
    if (save.State == CustomerBusinessDayState::NotStarted) {
        _schedule.reset();
    } else {
        _schedule.emplace(save.DaySeed, std::move(entries));
    }
    // Uses the same factor as the arrival times, so pending arrivals stay at or after the clock.
    _elapsedMilliseconds = Scale(save.ElapsedMilliseconds, current, stored);
    _nextArrivalIndex = save.NextArrivalIndex;
    _hasNaturalCustomerArrivedThisDay = save.HasNaturalCustomerArrivedThisDay;
    _enteredCustomers = save.EnteredCustomers;
    _activeLimitLosses = save.ActiveLimitLosses;
    _noDemandCandidateLosses = save.NoDemandCandidateLosses;
    _departedCustomers = save.DepartedCustomers;
    _pausedArrivalLosses = save.PausedArrivalLosses;
    _onboardingSuppressedArrivalLosses = save.OnboardingSuppressedArrivalLosses;
    _activePlanIndices = std::move(activeSet);
    _state = save.State;
    _admissionsPaused = save.AdmissionsPaused;
    _guaranteedFirstThiefIndex = save.GuaranteedFirstThiefIndex;
    // A changed length switches assortment traffic to version 0 and clears its refresh mark. A
    // scaled mark could miss the refresh grid: 30000 would become 12000 when going from 1200 s to
    // 480 s. Version 0 also lets the next save skip the grid check.
    _assortmentTrafficVersion = stored == current ? save.AssortmentTrafficVersion : 0;
    _trafficRefreshMilliseconds = stored == current ? save.TrafficRefreshMilliseconds : 0;
    _trafficProductTypes = save.TrafficProductTypes;
    _trafficVariationPercent = save.TrafficVariationPercent;
    _trafficSpecialEventKey = save.SpecialEventKey;
    _trafficBusinessDay = save.TrafficBusinessDay;
    _promotionCustomers = save.PromotionCustomers;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
