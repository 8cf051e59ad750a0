#pragma once

// The deterministic planner that assigns random events to a business day's arrival opportunities.

#include <cstdint>
#include <string>
#include <vector>

#include "features/events/shared/random_event_rules.hpp"

namespace Quorvane::Pellowick::Features::RandomEvents::Server {

class RandomEventPlanner {
public:
    static constexpr std::size_t MaximumOpportunities = 512;

    // One event id (or "") per opportunity, in order. The committed prefix is replayed unchanged and counts
    // towards caps and cooldowns; every other opportunity rolls once from the seed and its index.
    // ArgumentError "Invalid event planning context." or "Event opportunities must be chronological.";
    // an unknown committed id raises as RandomEventRules::Get.
    static std::vector<std::string> Plan(const Shared::RandomEventRules& rules, std::uint64_t seed,
                                         const std::vector<std::int32_t>& opportunityTimes,
                                         std::int32_t businessDay,
                                         const std::vector<std::string>* committedEvents);

    // SplitMix64-style finaliser of the planner.
    static constexpr std::uint64_t Mix(std::uint64_t value) noexcept {
        std::uint64_t z = value + 0x632BE59BD9B4E019ULL;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
};

}  // namespace Quorvane::Pellowick::Features::RandomEvents::Server
