#pragma once

// The validated random-event rule set built from the "randomEvents" and "thiefEvents" balance tables, and its
// thief-wave variant for a special event's day. Implements the customer day's random-event rules.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/data_tables/rows/event_rows.hpp"
#include "features/customers/server/random_event_rules.hpp"

namespace Quorvane::Pellowick::Features::RandomEvents::Shared {

using RandomEventKind = Customers::Server::RandomEventKind;
using RandomEventDefinition = Customers::Server::RandomEventDefinition;
using ThiefEventDefinition = Customers::Server::ThiefEventDefinition;

class RandomEventRules final : public Customers::Server::RandomEventRules {
public:
    static constexpr std::size_t MaximumRows = 64;
    static constexpr std::int32_t ChanceScale = 10000;

    // Validates the rows; ArgumentError with the rule's text on the first failure.
    RandomEventRules(const std::vector<DataTables::RandomEventRuleData>& events,
                     const std::vector<DataTables::ThiefEventData>& thieves);

    // The definitions in ordinal id order (the planner's probability walk).
    std::vector<RandomEventDefinition> Definitions() const;

    RandomEventDefinition Get(std::string_view eventId) const override;
    ThiefEventDefinition GetThief(std::string_view eventId) const override;
    bool CanOccurOnDay(std::string_view eventId, std::int32_t businessDay) const override;
    std::optional<std::vector<std::int32_t>> ThiefWaveSizes() const override { return _waveSizes; }
    std::int32_t ThiefMemberIntervalMilliseconds() const override { return _memberInterval; }
    // RandomEventPlanner::Plan over these rules.
    std::vector<std::string> Plan(std::uint64_t seed, const std::vector<std::int32_t>& opportunityTimes,
                                  std::int32_t businessDay,
                                  const std::vector<std::string>& committedEvents) const override;

    // New rules for a day of thief waves: thieves certain within [start, end), `interval` apart, at most
    // `maximum`; other events disabled. ArgumentError "Invalid thief waves." for waves that do not fit.
    RandomEventRules WithThiefWave(std::int32_t maximum, std::int32_t start, std::int32_t end,
                                   std::int32_t interval, const std::vector<std::int32_t>& waveSizes,
                                   std::int32_t memberInterval) const;

private:
    std::map<std::string, RandomEventDefinition, std::less<>> _events;
    std::map<std::string, ThiefEventDefinition, std::less<>> _thieves;
    std::map<std::string, DataTables::ThiefEventData, std::less<>> _thiefRows;
    std::optional<std::vector<std::int32_t>> _waveSizes;
    std::int32_t _memberInterval = 0;
};

}  // namespace Quorvane::Pellowick::Features::RandomEvents::Shared
