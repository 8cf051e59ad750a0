/*
 * Walks the opportunities once in time order while keeping, per event id, how often it occurred
 * and when it last did. Committed entries are copied and feed those tallies; each later
 * opportunity rolls a number, picks at most one candidate by its share of the range, and keeps it
 * if day, window, cap and cooldown agree. The roll depends on seed and index alone, so replaying a
 * longer prefix does not shift the rolls after it.
 */
#include "features/events/server/random_event_planner.hpp"

#include <map>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::RandomEvents::Server {

std::vector<std::string> RandomEventPlanner::Plan(const Shared::RandomEventRules& rules, std::uint64_t seed,
                                                  const std::vector<std::int32_t>& opportunityTimes,
                                                  std::int32_t businessDay,
                                                  const std::vector<std::string>* committedEvents) {
    if (businessDay < 1 || opportunityTimes.size() > MaximumOpportunities ||
        (committedEvents != nullptr && committedEvents->size() > opportunityTimes.size())) {
        throw Foundation::ArgumentError("Invalid event planning context.", "opportunityTimes");
    }
    std::vector<std::string> result(opportunityTimes.size());
    std::map<std::string, std::int32_t, std::less<>> counts;
    std::map<std::string, std::int32_t, std::less<>> latest;
    // Held for the whole loop, since candidate points into it.
    const auto definitions = rules.Definitions();
    // Lets the first opportunity be at 0.
    std::int32_t previous = -1;
    for (std::size_t i = 0; i < opportunityTimes.size(); ++i) {
        const std::int32_t t = opportunityTimes[i];
        if (t < 0 || t < previous) {
            throw Foundation::ArgumentError("Event opportunities must be chronological.", "opportunityTimes");
        }
        previous = t;
        if (committedEvents != nullptr && i < committedEvents->size()) {
            const std::string& id = (*committedEvents)[i];
            if (!id.empty()) {
                (void)rules.Get(id);
                // Counted without testing window, cap or cooldown, so a committed event stands
                // even where the rules would now forbid it.
                ++counts[id];
                latest[id] = t;
                result[i] = id;
            }
            continue;
        }
        // Index + 1 keeps the first opportunity from multiplying to zero and mixing the bare seed.
        std::uint64_t roll = Mix(seed ^ ((static_cast<std::uint64_t>(i) + 1) * 0x9E3779B97F4A7C15ULL)) %
                             static_cast<std::uint64_t>(Shared::RandomEventRules::ChanceScale);
        const Shared::RandomEventDefinition* candidate = nullptr;
        // Enabled events take adjacent slices of the range. With chances 5000 and 5000, a roll of
        // 7000 misses the first, becomes 2000 and falls in the second. A roll beyond the last
        // slice means no event.
        for (const auto& definition : definitions) {
            if (!definition.Enabled) {
                continue;
            }
            const auto chance = static_cast<std::uint64_t>(definition.ChanceBasisPoints);
            if (roll < chance) {
                candidate = &definition;
                break;
            }
            roll -= chance;
        }
        if (candidate == nullptr) {
            continue;
        }
        const std::string& id = candidate->Id;
        const auto count = counts.find(id);
        const auto last = latest.find(id);
        // A candidate that fails is dropped with no second choice. The window excludes its end,
        // and a gap equal to the cooldown is enough.
        const bool planned = rules.CanOccurOnDay(id, businessDay) && candidate->StartMilliseconds <= t &&
                             t < candidate->EndMilliseconds &&
                             (count == counts.end() ? 0 : count->second) < candidate->MaximumPerDay &&
                             (last == latest.end() ||
                              static_cast<std::int64_t>(t) - last->second >= candidate->CooldownMilliseconds);
        if (planned) {
            ++counts[id];
            latest[id] = t;
            result[i] = id;
        }
    }
    return result;
}

}  // namespace Quorvane::Pellowick::Features::RandomEvents::Server
