#pragma once

// The store-day session's side of the authority: who may open, close and
// vote, who votes, the opening parameters of a day, and the settlement plan
// that its planner builds when a day completes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/server/commands/authority_command_plan.hpp"
#include "features/store_day/shared/store_day_records.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Server {

namespace Commands = ::Quorvane::Pellowick::Server::Commands;

// The parameters a day opens with.
class StoreDayOpeningParameters {
public:
    // Raises ArgumentOutOfRangeError naming "storeScalePercent" below 1 (checked first)
    // or "openingPlayerCount" outside 1 to 4.
    StoreDayOpeningParameters(std::int32_t storeScalePercent, std::int32_t openingPlayerCount,
                              std::int32_t variationPercent, std::uint64_t daySeed);

    std::int32_t StoreScalePercent() const noexcept { return _storeScalePercent; }
    std::int32_t OpeningPlayerCount() const noexcept { return _openingPlayerCount; }
    std::int32_t VariationPercent() const noexcept { return _variationPercent; }
    std::uint64_t DaySeed() const noexcept { return _daySeed; }

private:
    std::int32_t _storeScalePercent;
    std::int32_t _openingPlayerCount;
    std::int32_t _variationPercent;
    std::uint64_t _daySeed;
};

class IStoreDayOpeningContext {
public:
    virtual ~IStoreDayOpeningContext() = default;

    // Whether this player may open or close the store and vote now.
    virtual bool IsAuthorizedToOpen(std::string_view trustedPlayerId) = 0;
    // The players entitled to vote for the next day, in any order.
    virtual std::vector<std::string> CaptureNextDayVoters() = 0;
    // Raises with a message when the parameters are unavailable.
    virtual StoreDayOpeningParameters CaptureOpeningParameters(std::int32_t dayNumber, std::int64_t serverTick) = 0;
};

// A day's settlement: the report and the command plan with its money and progression changes.
class StoreDaySettlementPlan {
public:
    using ServiceAction = std::function<void()>;

    // Raises ArgumentNullError naming "report" or "plan" when one is missing.
    StoreDaySettlementPlan(std::optional<Shared::StoreDaySettlementDto> report,
                           std::optional<Commands::AuthorityCommandPlan> plan,
                           ServiceAction serviceAction = {});

    const Shared::StoreDaySettlementDto& Report() const noexcept { return _report; }
    const Commands::AuthorityCommandPlan& Plan() const noexcept { return _plan; }
    // The plan's commit action, then the service action when there is one.
    void Commit() const;

private:
    Shared::StoreDaySettlementDto _report;
    Commands::AuthorityCommandPlan _plan;
    ServiceAction _serviceAction;
};

}  // namespace Quorvane::Pellowick::Features::StoreDay::Server
