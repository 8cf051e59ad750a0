#pragma once

// Sound output of the desktop backend: the SDL audio device (float stereo)
// fed by our AudioMixer, and once per frame the engine's playing audio sources
// as mixer voices, heard from the engine's listener. Clips carry no samples in
// the engine; their samples are registered here by clip name.

#include <SDL.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/desktop/audio_mixer.hpp"

namespace Quorvane::Pellowick::Engine {
class EngineInstance;
}

namespace Quorvane::Pellowick::Engine::Desktop {

class DesktopAudio {
public:
    // Opens the default output device; without one (Available false, Error says
    // why) the voices are still built, and nothing is heard.
    DesktopAudio();
    DesktopAudio(const DesktopAudio&) = delete;
    DesktopAudio& operator=(const DesktopAudio&) = delete;
    ~DesktopAudio();

    bool Available() const noexcept { return _device != 0; }
    const std::string& Error() const noexcept { return _error; }
    AudioMixer& Mixer() noexcept { return *_mixer; }

    void SetSamples(std::string_view clipName, std::shared_ptr<const SampleBuffer> samples);
    // Loads a WAV file's samples (mixed down to mono); false when it cannot be read.
    bool LoadWav(std::string_view clipName, const std::string& path);

    // Hands the mixer the voices of the engine's playing sources.
    void Sync(EngineInstance& engine);
    const std::vector<MixerVoice>& LastVoices() const noexcept { return _voices; }

private:
    static void Callback(void* user, Uint8* stream, int length);

    std::unique_ptr<AudioMixer> _mixer;
    SDL_AudioDeviceID _device = 0;
    std::string _error;
    std::map<std::string, std::shared_ptr<const SampleBuffer>, std::less<>> _samples;
    std::vector<MixerVoice> _voices;
};

}  // namespace Quorvane::Pellowick::Engine::Desktop
