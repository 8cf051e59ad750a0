#pragma once

// What host and clients share of special events: ids and effect kinds, the checks of the balance rows, the
// replicated state with its forecast, the tip feedback record and the price functions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/data_tables/rows/event_rows.hpp"

namespace Quorvane::Pellowick::Features::SpecialEvents::Shared {

using DataTables::SpecialEventAtmosphereData;
using DataTables::SpecialEventBusinessData;
using DataTables::SpecialEventRuleData;
using DataTables::SpecialEventScheduleData;

struct SpecialEventWire {
    SpecialEventWire() = delete;

    static constexpr std::uint16_t Start = 1800;  // development builds only
    static constexpr std::uint16_t Stop = 1801;   // development builds only
    static constexpr std::uint16_t Event = 1802;
    static constexpr std::uint16_t Snapshot = 1803;
    static constexpr std::uint16_t TipFeedback = 1804;
    static constexpr std::uint16_t Save = 240;
    static constexpr std::uint16_t Schema = 1;
    static constexpr std::string_view Halloween = "special.halloween";
    static constexpr std::string_view AtmosphereKind = "seasonal-atmosphere";
    static constexpr std::string_view BusinessKind = "store-business";
    static constexpr std::size_t MaximumDefinitions = 32;
    static constexpr std::size_t MaximumProducts = 8;
    // The longest time between two thief waves, and between two members of one wave.
    static constexpr std::int32_t MaximumThiefIntervalMilliseconds = 60000;
    static constexpr std::int32_t MaximumThiefMemberIntervalMilliseconds = 5000;

    // Not blank and at most 128 UTF-8 bytes.
    static bool Id(std::string_view text);
    // The business (or atmosphere) record of the rule's first effect of that kind, or none.
    static std::optional<SpecialEventBusinessData> Business(const SpecialEventRuleData* rule);
    static std::optional<SpecialEventAtmosphereData> Atmosphere(const SpecialEventRuleData* rule);
    // ArgumentError "Invalid event schedule.".
    static void ValidateSchedule(const SpecialEventScheduleData* schedule);
    // ArgumentError with the first failing check's message.
    static void Validate(const SpecialEventRuleData& rule);
    // ArgumentError "Missing special events configuration." (none or more than 32), a row's message, or
    // "Duplicate special event ID.".
    static void ValidateDefinitions(const std::vector<SpecialEventRuleData>* rows);
};

enum class SpecialEventPhase : std::int32_t { Idle = 0, Active = 1, Draining = 2 };

struct SpecialEventForecast {
    std::int32_t Day = 1;
    std::optional<SpecialEventRuleData> Rules;  // none: no event that day
    std::vector<std::string> Products;

    SpecialEventForecast Copy() const { return *this; }
    // ArgumentError "Invalid event forecast.", a rule's message or "Invalid forecast products.".
    void Validate() const;
    friend bool operator==(const SpecialEventForecast&, const SpecialEventForecast&) = default;
};

struct SpecialEventState {
    SpecialEventPhase Phase = SpecialEventPhase::Idle;
    std::string RunId;
    std::string EventId;
    std::string EndReason;  // "day-ended", "manual" or ""
    std::int32_t Day = 0;
    std::optional<SpecialEventRuleData> Rules;
    std::optional<SpecialEventForecast> Forecast;
    std::vector<std::string> Products;
    std::uint32_t ScheduleSeed = 0;
    std::int32_t NextEventDay = 0;
    std::int32_t TipDay = 0;
    std::string LastEventId;
    std::int64_t TipCents = 0;

    // The running rule's display name when it has one, else the event id.
    std::string DisplayName() const;
    SpecialEventState Copy() const { return *this; }
    // Idle, with the run's fields cleared and the ledger and forecast kept.
    SpecialEventState End(std::string reason) const;
    // ArgumentError: the forecast's messages, "Invalid event ledger.", "Invalid event state.", the rule's
    // messages, "Invalid event instance." or "Invalid idle event.".
    void Validate() const;
    friend bool operator==(const SpecialEventState&, const SpecialEventState&) = default;
};

struct SpecialTipFeedback {
    std::string StationId;
    std::int64_t Cents = 0;

    // ArgumentError "Invalid tip feedback.".
    void Validate() const;
};

struct SpecialEventPrices {
    SpecialEventPrices() = delete;

    // basis × percent / 100 rounded up to a whole cent; basis itself for percent 0.
    static std::int64_t Apply(std::int64_t basis, std::int32_t percent);
    // net × percent / 100 rounded down; 0 for a net below 1.
    static std::int64_t Tip(std::int64_t net, std::int32_t percent);
    // The event's purchase price for a listed product, else basis.
    static std::int64_t Purchase(const SpecialEventRuleData* rules, const std::vector<std::string>* products,
                                 std::string_view productId, std::int64_t basis);
};

}  // namespace Quorvane::Pellowick::Features::SpecialEvents::Shared
