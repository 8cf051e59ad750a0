/*
 * Forces settings values into their legal ranges, and turns doubles into 32-bit integers without
 * an out-of-range cast.
 */
#include "presentation/settings/local_settings_data.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quorvane::Pellowick::Settings {

std::int32_t RoundToInt32Saturated(double value) noexcept {
    if (std::isnan(value)) {
        return 0;
    }
    const double rounded = std::nearbyint(value);  // round to nearest, ties to even
    // Both limits are exact in double, so the clamped value always fits the cast, which would be
    // undefined outside the range; 1e20 gives 2147483647.
    constexpr double min = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    constexpr double max = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(std::clamp(rounded, min, max));
}

float LocalSettingsData::Bound(float value, float min, float max, float fallback) noexcept {
    return std::isfinite(value) ? std::clamp(value, min, max) : fallback;
}

void LocalSettingsData::Validate() noexcept {
    Version = 1;
    FieldOfView = Bound(FieldOfView, 55.0f, 90.0f, 68.0f);
    // Quality moves to the nearest level, so 7 becomes 2, whereas the choices below fall back to a
    // fixed one: display distance 7 becomes 1 and frame rate 75 becomes 30.
    Quality = std::clamp(Quality, 0, 2);
    DisplayDistance = DisplayDistance >= 0 && DisplayDistance <= 2 ? DisplayDistance : 1;
    FrameRate = FrameRate == 60 || FrameRate == 90 ? FrameRate : 30;
    JoystickType = JoystickType >= 0 && JoystickType <= 2 ? JoystickType : 0;
    MasterVolume = Bound(MasterVolume, 0.0f, 1.0f, 1.0f);
    MusicVolume = Bound(MusicVolume, 0.0f, 1.0f, 1.0f);
    SfxVolume = Bound(SfxVolume, 0.0f, 1.0f, 1.0f);
    TouchSensitivity = Bound(TouchSensitivity, 0.25f, 3.0f, 1.0f);
    MouseSensitivity = Bound(MouseSensitivity, 0.25f, 3.0f, 1.0f);
}

}  // namespace Quorvane::Pellowick::Settings
