#pragma once

// Applies the device settings the engine and the audio service own: the
// graphics quality level (clamped to the levels the engine has), the target
// frame rate with vertical sync off, and the three volumes.

#include "presentation/audio/audio_services.hpp"
#include "engine/core/graphics_settings.hpp"
#include "presentation/settings/local_settings_data.hpp"

namespace Quorvane::Pellowick::Settings {

class EngineSettingsOutput {
public:
    // `volumes` may be null (no audio service offering volume control).
    EngineSettingsOutput(Engine::GraphicsSettings& graphics, Audio::IAudioVolumeControl* volumes)
        : _graphics(graphics), _volumes(volumes) {}

    void Apply(const LocalSettingsData& settings);

private:
    Engine::GraphicsSettings& _graphics;
    Audio::IAudioVolumeControl* _volumes;
};

}  // namespace Quorvane::Pellowick::Settings
