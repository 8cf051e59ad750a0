#pragma once

// The store day's type ids, schema versions and limits, and its two checks.

#include <cstdint>
#include <string_view>

namespace Quorvane::Pellowick::Features::StoreDay::Shared {

// The published phase of the business day.
enum class StoreDayPhase : std::uint8_t {
    Preparation = 0,  // between days, and before the first day
    Open = 1,         // the store takes customers
    Closing = 2,      // no new customers; the remaining ones finish
    Completed = 3,    // day over and settled; the next-day vote runs
};

struct StoreDayWireContract {
    // Commands 230, 231, 238, events 320, 322, 324 and snapshot section 430.
    static constexpr std::uint16_t SchemaVersion = 13;
    static constexpr std::uint16_t OpenStoreDayCommandTypeId = 230;
    static constexpr std::uint16_t CloseStoreDayCommandTypeId = 231;
    // Declared only; no handler is registered for it.
    static constexpr std::uint16_t EndDayForDevelopmentCommandTypeId = 237;
    static constexpr std::uint16_t PrepareNextDayCommandTypeId = 238;
    static constexpr std::uint16_t StoreDayOpenedEventTypeId = 320;
    static constexpr std::uint16_t StoreDayClosedEventTypeId = 322;
    static constexpr std::uint16_t NextDayPreparedEventTypeId = 324;
    static constexpr std::uint16_t SnapshotSectionTypeId = 430;
    static constexpr std::size_t MaximumRequestIdUtf8Bytes = 128;

    // Not blank, valid UTF-8 and at most 128 bytes of it.
    static bool IsValidRequestId(std::string_view requestId) noexcept;
    // One of the four defined phases.
    static bool IsValidPhase(StoreDayPhase phase) noexcept;
};

}  // namespace Quorvane::Pellowick::Features::StoreDay::Shared
