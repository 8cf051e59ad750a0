// Planning a customer day: demand candidates, the day's plan, the in-day traffic refresh and the event plan.

#include <algorithm>
#include <limits>
#include <map>

#include "features/customers/day/customer_authority_planner.hpp"
#include "features/customers/day/customer_day_authority_runtime.hpp"
#include "features/customers/shared/customer_balance_rules.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

using Shared::CustomerBalanceRules;

namespace {

// Upper limit of the demand pool. CaptureCandidates applies it to the raw entry count and throws,
// while CaptureSource applies it to the distinct products and cuts.
constexpr std::size_t MaximumCandidates = 512;
// Counted in UTF-16 code units, not in bytes; a category of exactly 64 still passes.
constexpr std::size_t MaximumCategoryLength = 64;

// Narrows a sum or product that was worked out in 64 bits, and throws instead of wrapping when it
// does not fit.
std::int32_t Checked32(std::int64_t value) {
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min()) {
        throw Foundation::OverflowError();
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

// The strict capture: one empty, overlong or invalid entry refuses the whole pool. The map merges
// duplicates, the last entry for a product winning, and returns the products in ordinal id order
// whatever order the source had.
std::vector<CustomerDemandCandidate> CustomerDayAuthorityRuntime::CaptureCandidates(
    const std::vector<std::optional<CustomerDemandCandidate>>& source) {
    if (source.size() > MaximumCandidates) {
        throw Foundation::InvalidOperationError("Invalid or oversized customer demand pool.");
    }
    std::map<std::string, CustomerDemandCandidate, Foundation::Text::Utf16OrdinalLess> byProduct;
    for (const auto& candidate : source) {
        if (!candidate || Foundation::Text::Utf16Length(candidate->CategoryId) > MaximumCategoryLength) {
            throw Foundation::InvalidOperationError("Invalid customer demand candidate.");
        }
        candidate->Validate();
        byProduct.insert_or_assign(candidate->ProductId, *candidate);
    }
    std::vector<CustomerDemandCandidate> cleaned;
    cleaned.reserve(byProduct.size());
    for (auto& [id, candidate] : byProduct) {
        cleaned.push_back(std::move(candidate));
    }
    return cleaned;
}

// The tolerant capture used for planning: it skips what CaptureCandidates would refuse and reports
// the number, so bad content shrinks the pool but does not stop the day. An empty result is
// possible and is passed on to the planning.
std::vector<CustomerDemandCandidate> CustomerDayAuthorityRuntime::CaptureSource() {
    const auto source = _demandSource->CaptureDemandCandidates();
    std::map<std::string, CustomerDemandCandidate, Foundation::Text::Utf16OrdinalLess> byProduct;
    std::size_t unusable = 0;
    for (const auto& candidate : source) {
        if (!candidate || Foundation::Text::Utf16Length(candidate->CategoryId) > MaximumCategoryLength) {
            ++unusable;
            continue;
        }
        // Only argument errors mark an entry as unusable; another kind of exception still ends the
        // capture.
        try {
            candidate->Validate();
        } catch (const Foundation::ArgumentError&) {
            ++unusable;
            continue;
        }
        byProduct.insert_or_assign(candidate->ProductId, *candidate);
    }
    std::vector<CustomerDemandCandidate> cleaned;
    cleaned.reserve(std::min(byProduct.size(), MaximumCandidates));
    // The cut follows id order, so the products with the highest ids drop out. With 600 distinct
    // products 512 stay and the report names 88.
    for (auto& [id, candidate] : byProduct) {
        if (cleaned.size() == MaximumCandidates) {
            break;
        }
        cleaned.push_back(std::move(candidate));
    }
    if (unusable != 0 || cleaned.size() < byProduct.size()) {
        Report("Customer demand pool trimmed: " + std::to_string(unusable) + " unusable entries, " +
               std::to_string(byProduct.size() - cleaned.size()) + " products beyond the technical budget.");
    }
    return cleaned;
}

// A missing hook and a day without an event both give the empty key, so the comparison in
// RefreshAssortmentTraffic sees no change between them.
std::string CustomerDayAuthorityRuntime::DayKey(std::int32_t businessDay) const {
    if (!SpecialEventKey) {
        return "";
    }
    return SpecialEventKey(businessDay).value_or("");
}

std::int32_t CustomerDayAuthorityRuntime::DayTrafficPercent(std::int32_t businessDay) const {
    return SpecialTrafficPercent ? SpecialTrafficPercent(businessDay) : 0;
}

// Adds the promotion before scaling, then rounds up. For example 41 daily and 2 promoted customers
// at 15 percent extra give 43 * 115 = 4945, so 49 with a remainder, hence 50. The product is
// formed in 64 bits and only the final count is narrowed.
std::int32_t CustomerDayAuthorityRuntime::PlannedWithPromotion(std::int32_t daily, std::int32_t promotion,
                                                               std::int32_t businessDay) const {
    const std::int64_t base = Checked32(static_cast<std::int64_t>(daily) + promotion);
    const std::int64_t scaled = base * (100 + static_cast<std::int64_t>(DayTrafficPercent(businessDay)));
    std::int64_t planned = scaled / 100;
    if (scaled % 100 > 0) {
        ++planned;  // ceiling
    }
    return Checked32(planned);
}

// Works out a day without touching the running schedule; the result takes effect only once it is
// opened. The order matters: the captured pool gives the product count, that gives the arrival
// count, and the events are laid over the finished schedule.
std::shared_ptr<const StoreDay::Server::IPreparedCustomerDay> CustomerDayAuthorityRuntime::PrepareDay(
    std::int32_t variationPercent, std::uint64_t daySeed, std::int32_t businessDay) {
    if (_state == CustomerBusinessDayState::Open || _state == CustomerBusinessDayState::Closing) {
        throw Foundation::InvalidOperationError("Complete the current customer day before opening another.");
    }
    auto candidates = CaptureSource();
    const auto& data = _catalog->Data();
    const std::int32_t limit = data.DailyCustomerVariationPercent;
    // An excessive variation is pulled to the limit, not refused: with a limit of 10, a request of
    // 25 becomes 10. The prepared day stores the clamped value.
    const std::int32_t variation = std::clamp(variationPercent, -limit, limit);
    const std::int32_t daily =
        CustomerBalanceRules::AssortmentDailyCustomers(*_catalog, static_cast<int>(candidates.size()),
                                                       ReputationTrafficMultiplier(_reputationScore), variation);
    const std::int32_t promotion = Hook(AdditionalNaturalCustomers);
    // Unlike the variation, a promotion outside 0 to 20 is refused outright.
    if (promotion < 0 || promotion > 20) {
        throw Foundation::InvalidOperationError("Invalid permanent promotion traffic.");
    }
    const std::int32_t planned = PlannedWithPromotion(daily, promotion, businessDay);
    if (planned > data.MaximumDailyPlan) {
        Report("Daily arrival plan of " + std::to_string(planned) + " cut to the technical budget of " +
               std::to_string(data.MaximumDailyPlan) + ".");
    }
    const auto schedule =
        CustomerAuthorityPlanner::BuildArrivalSchedule(*_catalog, std::min(planned, data.MaximumDailyPlan), daySeed);
    // No arrival has been processed yet, so the committed list is empty, and the boundary of -1
    // lets an event at millisecond 0 through.
    return std::make_shared<PreparedCustomerDay>(variation, businessDay, promotion, DayKey(businessDay),
                                                 PlanEvents(schedule, businessDay, {}, -1), std::move(candidates),
                                                 _categoryDays);
}

// Ignores its first two arguments and prepares a complete day with seed 0 for business day 1. It
// therefore throws while a day is open or closing, and may report trimmed content.
std::int32_t CustomerDayAuthorityRuntime::CalculatePlannedCustomerCount(std::int32_t, std::int32_t,
                                                                        std::int32_t variationPercent) {
    return PrepareDay(variationPercent, 0, 1)->PlannedArrivals();
}

// Replans the rest of a day after the offer or the special event has changed. Processed arrivals
// keep their places, and the later ones are replaced by those of a freshly built schedule that
// fall after the boundary, in milliseconds of the day.
void CustomerDayAuthorityRuntime::RefreshAssortmentTraffic(std::int32_t boundary) {
    if (!_schedule) {
        return;
    }
    const auto candidates = CaptureSource();
    const std::string key = DayKey(_trafficBusinessDay);
    const auto productTypes = static_cast<std::int32_t>(candidates.size());
    // Only the number of products and the event key count as a change: swapping one product for
    // another leaves the plan alone.
    if (productTypes == _trafficProductTypes && key == _trafficSpecialEventKey) {
        return;
    }
    const std::int32_t daily = CustomerBalanceRules::AssortmentDailyCustomers(
        *_catalog, productTypes, ReputationTrafficMultiplier(_reputationScore), _trafficVariationPercent);
    const std::int32_t maximum = _catalog->Data().MaximumDailyPlan;
    const std::int32_t planned = PlannedWithPromotion(daily, _promotionCustomers, _trafficBusinessDay);
    // Mixing in the boundary gives refreshes at different times different draws, while the same
    // boundary repeats the same one. The new schedule below still carries the original day seed,
    // so the mixing does not pile up over several refreshes.
    const std::uint64_t seed = _schedule->DaySeed() ^ (static_cast<std::uint64_t>(boundary) * GoldenGamma);
    const auto fresh = CustomerAuthorityPlanner::BuildArrivalSchedule(*_catalog, std::min(planned, maximum), seed);

    const auto processed = static_cast<std::size_t>(_nextArrivalIndex);
    std::vector<CustomerArrivalPlanEntry> entries(_schedule->Entries().begin(),
                                                  _schedule->Entries().begin() + static_cast<std::ptrdiff_t>(processed));
    // One id per processed arrival, empty ones included, because PlanThiefWaves reads the length
    // of this list as the number of entries to keep.
    std::vector<std::string> committed;
    for (const auto& entry : entries) {
        committed.push_back(entry.RandomEventId);
    }
    for (auto entry : fresh.Entries()) {
        // The fresh schedule covers the whole day, so its past part is dropped. With a boundary of
        // 1000, an arrival at 1000 is left out and one at 1001 is taken; after five kept entries
        // it gets index 5.
        if (entry.ScheduledTimeMilliseconds > boundary) {
            entry.PlanIndex = static_cast<std::int32_t>(entries.size());
            entry.RandomEventId.clear();
            entry.Recruited = false;
            entries.push_back(std::move(entry));
        }
    }
    // Growth beyond the day's budget is cut: the processed entries stay, the latest planned ones go.
    if (planned > maximum || static_cast<std::int32_t>(entries.size()) > maximum) {
        Report("Updated assortment exceeds the daily technical budget; the plan is cut to " +
               std::to_string(maximum) + " arrivals.");
    }
    if (static_cast<std::int32_t>(entries.size()) > maximum) {
        // Processed arrivals are history and survive even a smaller budget: 520 processed against
        // a maximum of 512 stay 520. The inner max keeps a negative maximum from turning into a
        // huge unsigned size.
        entries.resize(std::max(processed, static_cast<std::size_t>(std::max(0, maximum))));
    }
    _schedule = PlanEvents(CustomerArrivalSchedule(_schedule->DaySeed(), std::move(entries)), _trafficBusinessDay,
                           committed, boundary);
    // Remembered only after the new schedule is in place, so if the planning throws, the next
    // refresh still sees the change and tries again.
    _trafficProductTypes = productTypes;
    _trafficSpecialEventKey = key;
}

// Without event rules the schedule passes through unchanged. Otherwise the day's rules either
// label existing arrivals with event ids or, when they define thief waves, add arrivals of their
// own.
CustomerArrivalSchedule CustomerDayAuthorityRuntime::PlanEvents(const CustomerArrivalSchedule& schedule,
                                                               std::int32_t businessDay,
                                                               const std::vector<std::string>& committed,
                                                               std::int32_t boundary) const {
    if (!_eventRules) {
        return schedule;
    }
    std::shared_ptr<const RandomEventRules> rules = SpecialEventRules ? SpecialEventRules(_eventRules, businessDay)
                                                                      : nullptr;
    // The special event may return no rules for this day, and then the regular ones apply.
    if (!rules) {
        rules = _eventRules;
    }
    if (rules->ThiefWaveSizes()) {
        return PlanThiefWaves(*rules, schedule, businessDay, committed, boundary);
    }
    std::vector<std::int32_t> times;
    for (const auto& entry : schedule.Entries()) {
        times.push_back(entry.ScheduledTimeMilliseconds);
    }
    const auto events = rules->Plan(schedule.DaySeed(), times, businessDay, committed);
    // Ids are matched to arrivals by position, so a list of another length could not be assigned.
    if (events.size() != times.size()) {
        throw Foundation::InvalidOperationError("The event plan does not cover the arrival schedule.");
    }
    auto entries = schedule.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].RandomEventId = events[i];
    }
    return CustomerArrivalSchedule(schedule.DaySeed(), std::move(entries));
}

// Keeps the committed prefix as it is, clears the events of the remaining arrivals, adds the
// thieves as extra entries and merges both by time.
CustomerArrivalSchedule CustomerDayAuthorityRuntime::PlanThiefWaves(const RandomEventRules& rules,
                                                                   const CustomerArrivalSchedule& schedule,
                                                                   std::int32_t businessDay,
                                                                   const std::vector<std::string>& committed,
                                                                   std::int32_t boundary) const {
    const auto& source = schedule.Entries();
    const std::size_t kept = std::min(committed.size(), source.size());
    std::vector<CustomerArrivalPlanEntry> result(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(kept));
    std::vector<CustomerArrivalPlanEntry> ordinary;
    for (std::size_t i = kept; i < source.size(); ++i) {
        auto entry = source[i];
        entry.RandomEventId.clear();
        ordinary.push_back(std::move(entry));
    }
    std::vector<CustomerArrivalPlanEntry> thieves;
    const RandomEventDefinition definition = rules.Get(ThiefEventId);
    if (definition.Enabled && rules.CanOccurOnDay(ThiefEventId, businessDay)) {
        const std::int32_t day = DayDurationMilliseconds();
        const auto waves = *rules.ThiefWaveSizes();
        const std::int64_t interval = rules.ThiefMemberIntervalMilliseconds();
        for (std::size_t w = 0; w < waves.size(); ++w) {
            for (std::int32_t m = 0; m < waves[w]; ++m) {
                // Waves are one cooldown apart and members one interval apart. With a start of
                // 10000, a cooldown of 60000 and an interval of 500, the third member of the
                // second wave comes at 60000 + 10000 + 1000 = 71000.
                const std::int32_t time =
                    Checked32(static_cast<std::int64_t>(w) * definition.CooldownMilliseconds +
                              definition.StartMilliseconds + m * interval);
                // Both ends are exclusive: a thief due exactly at the boundary or at the end of
                // the day is left out.
                if (boundary < time && time < day) {
                    // Numbers the thief by wave and member, so the first wave starts at 1 and the
                    // second at 17. The number depends on the position alone, so a thief keeps its
                    // seed across refreshes; numbers stay distinct while a wave has at most 16
                    // members.
                    const std::uint64_t k = static_cast<std::uint64_t>(w) * 16 + static_cast<std::uint64_t>(m) + 1;
                    thieves.push_back({0, CustomerTrafficPhase::Normal, time, schedule.DaySeed() ^ (k * EventSeedGamma),
                                       ThiefEventId, false});
                }
            }
        }
    }
    const auto room = static_cast<std::size_t>(
        std::max<std::int64_t>(0, static_cast<std::int64_t>(_catalog->Data().MaximumDailyPlan) -
                                      static_cast<std::int64_t>(kept)));
    // Thieves claim the free room first and ordinary arrivals get the rest: with a plan of 512,
    // 100 kept and 12 thieves, 400 ordinary ones remain. This cut must come first, or the
    // subtraction below could wrap around.
    if (thieves.size() > room) {
        thieves.resize(room);
    }
    if (ordinary.size() > room - thieves.size()) {
        ordinary.resize(room - thieves.size());
    }
    ordinary.insert(ordinary.end(), thieves.begin(), thieves.end());
    // Event id and seed break ties between equal times, so the order is the same on every run. The
    // kept entries are not sorted along, since their indexes are already in use.
    std::stable_sort(ordinary.begin(), ordinary.end(),
                     [](const CustomerArrivalPlanEntry& a, const CustomerArrivalPlanEntry& b) {
                         if (a.ScheduledTimeMilliseconds != b.ScheduledTimeMilliseconds) {
                             return a.ScheduledTimeMilliseconds < b.ScheduledTimeMilliseconds;
                         }
                         const int byEvent = Foundation::Text::Utf16OrdinalCompare(a.RandomEventId, b.RandomEventId);
                         if (byEvent != 0) {
                             return byEvent < 0;
                         }
                         return a.CustomerSeed < b.CustomerSeed;
                     });
    for (auto& entry : ordinary) {
        // Indexes are given only after the sort, continuing from the kept entries; this also
        // replaces the 0 the thieves were created with.
        entry.PlanIndex = static_cast<std::int32_t>(result.size());
        result.push_back(std::move(entry));
    }
    return CustomerArrivalSchedule(schedule.DaySeed(), std::move(result));
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
