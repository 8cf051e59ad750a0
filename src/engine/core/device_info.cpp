/*
 * Turns the engine's UTC clock and an offset in minutes into calendar fields, and serves the
 * battery and clipboard values. LocalNow feeds the clock and the stored offset to ToLocalDateTime,
 * which works in whole seconds and days. Without a given offset the system's is read once at
 * construction, so a later daylight-saving switch does not change it.
 */
#include "engine/core/device_info.hpp"

#include <ctime>
#include <utility>

#include "engine/core/engine_time.hpp"

namespace Quorvane::Pellowick::Engine {

namespace {

std::int32_t SystemUtcOffsetMinutes() noexcept {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // If the conversion fails, local time equals UTC.
    if (::localtime_r(&now, &local) == nullptr) {
        return 0;
    }
    return static_cast<std::int32_t>(local.tm_gmtoff / 60);
}

// Plain division rounds toward zero; times before 1970 need rounding down. FloorDiv(-1, 1000) is
// -1, where -1 / 1000 is 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) noexcept {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

LocalDateTime ToLocalDateTime(std::int64_t unixMilliseconds, std::int32_t offsetMinutes) noexcept {
    const std::int64_t seconds = FloorDiv(unixMilliseconds, 1000) + static_cast<std::int64_t>(offsetMinutes) * 60;
    const std::int64_t days = FloorDiv(seconds, 86400);
    const std::int64_t secondOfDay = seconds - days * 86400;

    // Days since 1970-01-01 to a civil date (era-based, valid for every int64 day count used here).
    const std::int64_t z = days + 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    // Months count from March as index 0, which puts the leap day last in the year. Indexes 10 and
    // 11 are January and February and belong to the next calendar year, hence the extra 1 below.
    const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    LocalDateTime result;
    result.Year = static_cast<std::int32_t>(year);
    result.Month = static_cast<std::int32_t>(month);
    result.Day = static_cast<std::int32_t>(day);
    result.Hour = static_cast<std::int32_t>(secondOfDay / 3600);
    result.Minute = static_cast<std::int32_t>(secondOfDay / 60 % 60);
    result.Second = static_cast<std::int32_t>(secondOfDay % 60);
    const std::int64_t weekday = (days + 4) % 7;  // 1970-01-01 was a Thursday
    // The remainder is negative for earlier dates: day -5 gives -1, which becomes 6, a Saturday.
    result.DayOfWeek = static_cast<std::int32_t>(weekday < 0 ? weekday + 7 : weekday);
    return result;
}

DeviceInfo::DeviceInfo(const EngineTime& time, std::optional<std::int32_t> utcOffsetMinutes)
    : _time(time), _utcOffsetMinutes(utcOffsetMinutes ? *utcOffsetMinutes : SystemUtcOffsetMinutes()) {}

void DeviceInfo::SetBattery(float level, Engine::BatteryStatus status) noexcept {
    _batteryLevel = level;
    _batteryStatus = status;
}

LocalDateTime DeviceInfo::LocalNow() const { return ToLocalDateTime(_time.UtcNowMilliseconds(), _utcOffsetMinutes); }

std::string DeviceInfo::ClipboardText() const { return _readClipboard ? _readClipboard() : _clipboard; }

void DeviceInfo::SetClipboardText(std::string_view text) {
    // A routed write leaves _clipboard untouched, so the old in-memory text shows again once the
    // functions are removed.
    if (_writeClipboard) {
        _writeClipboard(text);
        return;
    }
    _clipboard = std::string(text);
}

void DeviceInfo::UseSystemClipboard(std::function<std::string()> read, std::function<bool(std::string_view)> write) {
    _readClipboard = std::move(read);
    _writeClipboard = std::move(write);
}

}  // namespace Quorvane::Pellowick::Engine
