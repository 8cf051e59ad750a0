/*
 * Checks the values a day opens with, and ties a settlement report to the command plan that
 * carries out its changes.
 */
#include "features/store_day/server/store_day_opening.hpp"

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Server {

StoreDayOpeningParameters::StoreDayOpeningParameters(std::int32_t storeScalePercent, std::int32_t openingPlayerCount,
                                                     std::int32_t variationPercent, std::uint64_t daySeed)
    : _storeScalePercent(storeScalePercent),
      _openingPlayerCount(openingPlayerCount),
      _variationPercent(variationPercent),
      _daySeed(daySeed) {
    // The scale is tested before the player count, so with 0 percent and 9 players the error names
    // storeScalePercent.
    if (storeScalePercent < 1) {
        throw Foundation::ArgumentOutOfRangeError("storeScalePercent", storeScalePercent,
                                                  "The store scale must be at least 1 percent.");
    }
    if (openingPlayerCount < 1 || openingPlayerCount > 4) {
        throw Foundation::ArgumentOutOfRangeError("openingPlayerCount", openingPlayerCount,
                                                  "The opening player count must be 1 to 4.");
    }
}

StoreDaySettlementPlan::StoreDaySettlementPlan(
    std::optional<Shared::StoreDaySettlementDto> report,
    std::optional<Commands::AuthorityCommandPlan> plan, ServiceAction serviceAction)
    : _report(report ? std::move(*report) : throw Foundation::ArgumentNullError("report")),
      _plan(plan ? std::move(*plan) : throw Foundation::ArgumentNullError("plan")),
      _serviceAction(std::move(serviceAction)) {}

void StoreDaySettlementPlan::Commit() const {
    // Commit() on the plan returns the action and the second pair of parentheses runs it. If that
    // action throws, the service action is not reached.
    _plan.Commit()();
    if (_serviceAction) {
        _serviceAction();
    }
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Server
