/*
 * Pushes local settings to the graphics and, if present, the volume output, setting the quality
 * level only when it changes.
 */
#include "presentation/settings/engine_settings_output.hpp"

#include <algorithm>

namespace Quorvane::Pellowick::Settings {

void EngineSettingsOutput::Apply(const LocalSettingsData& settings) {
    // With three levels, 7 becomes 2; the inner max keeps the range valid without levels.
    const std::int32_t level = std::clamp(settings.Quality, 0, std::max(_graphics.QualityLevelCount() - 1, 0));
    if (level != _graphics.QualityLevel()) {
        _graphics.SetQualityLevel(level, true);
    }
    _graphics.SetVSyncCount(0);
    _graphics.SetTargetFrameRate(settings.FrameRate);
    if (_volumes != nullptr) {
        _volumes->SetVolumes(settings.MasterVolume, settings.MusicVolume, settings.SfxVolume);
    }
}

}  // namespace Quorvane::Pellowick::Settings
