#pragma once

// What the device reports about itself: battery, network reachability, the
// local clock, and the system clipboard. The headless backend reports a device
// without a battery (level -1), reachable over the local network, and keeps the
// clipboard in memory; tests and backends set the values, and a backend with a
// system clipboard routes the clipboard to it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Engine {

class EngineTime;

enum class BatteryStatus { Unknown, Charging, Discharging, NotCharging, Full };

enum class InternetReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// A local calendar date and time of day.
struct LocalDateTime {
    std::int32_t Year = 1970;
    std::int32_t Month = 1;  // 1..12
    std::int32_t Day = 1;    // 1..31
    std::int32_t Hour = 0;
    std::int32_t Minute = 0;
    std::int32_t Second = 0;
    std::int32_t DayOfWeek = 4;  // 0 Sunday .. 6 Saturday
    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// The calendar date and time `unixMilliseconds` after the epoch, shifted by
// `offsetMinutes` (proleptic Gregorian calendar).
LocalDateTime ToLocalDateTime(std::int64_t unixMilliseconds, std::int32_t offsetMinutes) noexcept;

class DeviceInfo {
public:
    // `utcOffsetMinutes` unset: the system's current offset from UTC.
    DeviceInfo(const EngineTime& time, std::optional<std::int32_t> utcOffsetMinutes);
    DeviceInfo(const DeviceInfo&) = delete;
    DeviceInfo& operator=(const DeviceInfo&) = delete;

    // 0..1, or -1 when the device has no battery or cannot tell.
    float BatteryLevel() const noexcept { return _batteryLevel; }
    Engine::BatteryStatus BatteryStatus() const noexcept { return _batteryStatus; }
    void SetBattery(float level, Engine::BatteryStatus status) noexcept;

    Engine::InternetReachability InternetReachability() const noexcept { return _reachability; }
    void SetInternetReachability(Engine::InternetReachability reachability) noexcept { _reachability = reachability; }

    // The engine's UTC clock shifted into local time.
    LocalDateTime LocalNow() const;
    std::int32_t UtcOffsetMinutes() const noexcept { return _utcOffsetMinutes; }
    void SetUtcOffsetMinutes(std::int32_t minutes) noexcept { _utcOffsetMinutes = minutes; }

    std::string ClipboardText() const;
    void SetClipboardText(std::string_view text);
    // Routes the clipboard to the system's; empty functions restore the in-memory one.
    void UseSystemClipboard(std::function<std::string()> read, std::function<bool(std::string_view)> write);

private:
    const EngineTime& _time;
    std::int32_t _utcOffsetMinutes = 0;
    float _batteryLevel = -1.0f;
    Engine::BatteryStatus _batteryStatus = Engine::BatteryStatus::Unknown;
    Engine::InternetReachability _reachability = Engine::InternetReachability::ReachableViaLocalAreaNetwork;
    std::string _clipboard;
    std::function<std::string()> _readClipboard;
    std::function<bool(std::string_view)> _writeClipboard;
};

}  // namespace Quorvane::Pellowick::Engine
