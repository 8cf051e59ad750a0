#pragma once

// What the customers read of the random-event rules: the definitions, the
// thief data and waves, and the planner that draws one event per arrival. The
// customer day plans with them; the customer entity authority turns an event
// arrival into its visitor (a thief) with them. The events feature supplies the
// implementation.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::Features::Customers::Server {

inline constexpr const char* ThiefEventId = "event.thief";

enum class RandomEventKind : std::int32_t { Thief = 1 };

struct RandomEventDefinition {
    std::string Id;
    RandomEventKind Kind = RandomEventKind::Thief;
    bool Enabled = false;
    std::int32_t ChanceBasisPoints = 0;
    std::int32_t StartMilliseconds = 0;  // business-clock time
    std::int32_t EndMilliseconds = 0;
    std::int32_t CooldownMilliseconds = 0;
    std::int32_t MaximumPerDay = 0;
};

struct ThiefEventDefinition {
    std::int32_t WalkSpeedMillimetersPerSecond = 0;    // also given to a thief without a generated plan
    std::int32_t EscapeSpeedMillimetersPerSecond = 0;  // fleeing once caught
    std::int32_t FirstArrivalDay = 1;
    std::int32_t ObservationMilliseconds = 0;  // at a shelf before taking
    std::int32_t TakeMilliseconds = 0;         // taking one unit
    std::int32_t MaximumStolenUnits = 0;
    std::int32_t DaysPerAdditionalUnit = 0;  // 0: one unit whatever the day
    std::int32_t StockPercent = 0;

    // min(MaximumStolenUnits, (businessDay - 1) / DaysPerAdditionalUnit + 1, floor(shelfUnits * StockPercent / 100)),
    // never negative and without overflow. ArgumentOutOfRangeError naming "businessDay" below 1 or "shelfUnits"
    // when negative.
    std::int32_t CalculateStolenUnits(std::int32_t businessDay, std::int64_t shelfUnits) const;
};

class RandomEventRules {
public:
    virtual ~RandomEventRules() = default;

    // InvalidOperationError "Unknown random event: " + id for an unknown id.
    virtual RandomEventDefinition Get(std::string_view eventId) const = 0;
    // InvalidOperationError "Unknown thief event: " + id without thief data.
    virtual ThiefEventDefinition GetThief(std::string_view eventId) const = 0;
    // False for a thief event before its first arrival day; unknown ids raise as Get.
    virtual bool CanOccurOnDay(std::string_view eventId, std::int32_t businessDay) const = 0;
    // The thief wave sizes, or none when the rules define no waves.
    virtual std::optional<std::vector<std::int32_t>> ThiefWaveSizes() const = 0;
    virtual std::int32_t ThiefMemberIntervalMilliseconds() const = 0;
    // The random-event planner over these rules: one event id per opportunity, "" for none, the committed ids kept
    // for the first entries.
    virtual std::vector<std::string> Plan(std::uint64_t seed, const std::vector<std::int32_t>& opportunityTimes,
                                          std::int32_t businessDay,
                                          const std::vector<std::string>& committedEvents) const = 0;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server
