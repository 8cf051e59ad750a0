#pragma once

// The device's own settings, independent of account, store and room, and the
// keys by which the settings panel changes them one at a time.

#include <cstdint>

namespace Quorvane::Pellowick::Settings {

enum class SettingKey : std::int32_t {
    FieldOfView = 0,
    Quality = 1,
    FrameRate = 2,
    MasterVolume = 3,
    MusicVolume = 4,
    SfxVolume = 5,
    TouchSensitivity = 6,
    MouseSensitivity = 7,
    InvertY = 8,
    LobbyMotion = 9,
    JoystickType = 10,
    DisplayDistance = 11,
};

// Stored as JSON with the member names "version", "mobilePowerProfile",
// "fieldOfView", ... in this order (LocalSettingsJson).
struct LocalSettingsData {
    std::int32_t Version = 1;
    // 1 once the one-time frame-rate migration has run; not validated.
    std::int32_t MobilePowerProfile = 0;
    float FieldOfView = 68.0f;         // degrees, 55..90
    std::int32_t Quality = 1;          // 0..2
    std::int32_t DisplayDistance = 1;  // 0 near, 1 standard, 2 unlimited
    std::int32_t FrameRate = 30;       // 30, 60 or 90
    std::int32_t JoystickType = 0;     // 0, 1 or 2
    float MasterVolume = 1.0f;         // 0..1
    float MusicVolume = 1.0f;          // 0..1
    float SfxVolume = 1.0f;            // 0..1
    float TouchSensitivity = 1.0f;     // 0.25..3
    float MouseSensitivity = 1.0f;     // 0.25..3
    bool InvertY = false;
    bool LobbyMotion = true;

    // Every hand-out of the settings is a copy.
    LocalSettingsData Copy() const { return *this; }
    // Brings every value into its range (see the member comments): numbers are
    // clamped, a value that is not finite takes the default, invalid choices
    // take the default choice, and the version is always 1.
    void Validate() noexcept;
    // `fallback` when `value` is not finite, otherwise `value` clamped to min..max.
    static float Bound(float value, float min, float max, float fallback) noexcept;

    friend bool operator==(const LocalSettingsData&, const LocalSettingsData&) = default;
};

// `value` rounded to the nearest integer (halves to even) and saturated to the
// 32-bit range; 0 for a value that is not a number.
std::int32_t RoundToInt32Saturated(double value) noexcept;

}  // namespace Quorvane::Pellowick::Settings
