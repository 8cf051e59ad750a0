#pragma once

// The employee feature's type ids and limits, the roster validation every published or restored roster passes,
// the stored-name rule, and the labour-signal event through which other features report employee work.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/protocol/command_messages.hpp"
#include "features/labor/labor_records.hpp"
#include "features/staff/shared/employee_records.hpp"

namespace Quorvane::Pellowick::Features::Employees::Shared {

using EmployeeLaborRecord = Labor::EmployeeLaborRecord;
using EmployeeWorkKind = Labor::EmployeeWorkKind;
using DomainEventRecord = Networking::Protocol::DomainEventRecord;

class EmployeeWire {
public:
    static constexpr std::uint16_t Command = 260;
    static constexpr std::uint16_t Event = 350;
    static constexpr std::uint16_t Snapshot = 460;
    static constexpr std::uint16_t Schema = 11;
    static constexpr std::uint16_t SaveSection = 120;
    static constexpr std::uint16_t SaveSchema = 6;
    static constexpr std::size_t MaximumRosterRecords = 32;
    static constexpr std::int32_t MaximumProgressionSlots = 8;
    static constexpr std::size_t MaximumRoutePoints = 64;
    static constexpr std::size_t MaximumReasonUnits = 80;
};

class EmployeeGrowthWire {
public:
    static constexpr std::uint16_t LaborSignal = 351;
    static constexpr std::uint16_t Schema = 1;
    static constexpr std::int32_t MaximumLevel = 100;
    static constexpr std::int32_t MaximumExperience = 100000000;
    static constexpr std::int32_t MaximumDailyExperience = 100000;
    static constexpr std::size_t MaximumDailyReceipts = 256;

    // Event 351 schema 1 with the record's JSON; the factory other features call for each piece of work.
    static DomainEventRecord Labor(const EmployeeLaborRecord& record);
    // The record of an event 351. Raises ArgumentError "Invalid employee labor signal." (wrong type, schema or
    // no payload) or "Invalid employee labor record." (unreadable or out of bounds).
    static EmployeeLaborRecord Read(const DomainEventRecord& event);
};

constexpr bool IsDefined(EmployeeWorkKind kind) noexcept {
    return static_cast<std::int32_t>(kind) >= 1 && static_cast<std::int32_t>(kind) <= 7;
}

class EmployeeValidation {
public:
    // Raises InvalidOperationError with the first failed check's message; the roster is never changed.
    static void Validate(const EmployeeSnapshot& snapshot);
    // Empty, or at most 48 UTF-16 units and 12 text elements of well-formed text with no control character,
    // "<", ">" or U+FFFD and only paired surrogates.
    static bool IsValidStoredName(std::string_view name);
};

namespace EmployeeText {
// UTF-16 code units of well-formed UTF-8 text; nullopt when the text is not well formed.
std::optional<std::size_t> Utf16Length(std::string_view text) noexcept;
// Empty or white space only.
bool IsBlank(std::string_view text) noexcept;
// The longest prefix of at most `units` UTF-16 code units that does not split a character.
std::string_view TruncateUtf16(std::string_view text, std::size_t units) noexcept;
}  // namespace EmployeeText

}  // namespace Quorvane::Pellowick::Features::Employees::Shared
