/*
 * Plays the engine's audio sources through an SDL device. Sync turns the current sources into a
 * voice list and hands it to the mixer, while SDL calls Callback on its own thread to pull mixed
 * samples. Sample data is looked up by clip name and has to be registered through SetSamples or
 * LoadWav before a clip can be heard. When no device opens, the error text is kept and the mixer
 * still exists, so Sync works but nothing is heard.
 */
#include "engine/desktop/desktop_audio.hpp"

#include <cstring>
#include <functional>

#include "engine/audio/audio_listener.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {

DesktopAudio::DesktopAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        _error = SDL_GetError();
        // Sync uses the mixer without a check, so it is made on this path too.
        _mixer = std::make_unique<AudioMixer>(48000);
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = &DesktopAudio::Callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // The mixer must exist before the device runs, because Callback dereferences it.
    _mixer = std::make_unique<AudioMixer>(48000);
    // The final 0 allows no format changes: SDL converts to the hardware itself, and Callback can
    // rely on 48000 Hz stereo floats.
    _device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (_device == 0) {
        _error = SDL_GetError();
        // Balances the init above, as the destructor quits the subsystem only when a device was
        // opened.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // SDL opens devices paused; this starts the callbacks.
    SDL_PauseAudioDevice(_device, 0);
}

DesktopAudio::~DesktopAudio() {
    if (_device != 0) {
        // Closing the device ends the callbacks before the mixer they use is destroyed.
        SDL_CloseAudioDevice(_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void DesktopAudio::Callback(void* user, Uint8* stream, int length) {
    auto* self = static_cast<DesktopAudio*>(user);
    // SDL gives the length in bytes: 1024 stereo frames are 8192 bytes, or 2048 floats.
    self->_mixer->Mix(
        std::span<float>(reinterpret_cast<float*>(stream), static_cast<std::size_t>(length) / sizeof(float)));
}

void DesktopAudio::SetSamples(std::string_view clipName, std::shared_ptr<const SampleBuffer> samples) {
    // Replacing a clip's samples leaves a playing voice's old buffer alive through its own
    // reference. The next Sync hands in the new buffer, which the mixer starts at the source's
    // current time.
    _samples.insert_or_assign(std::string(clipName), std::move(samples));
}

bool DesktopAudio::LoadWav(std::string_view clipName, const std::string& path) {
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV(path.c_str(), &spec, &data, &length) == nullptr) {
        return false;
    }
    SDL_AudioCVT convert{};
    // Converts to mono floats but keeps the file's own rate, since Mix resamples. The result is
    // negative on failure, 0 when the data already fits and 1 when a conversion is needed.
    const int built = SDL_BuildAudioCVT(&convert, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 1, spec.freq);
    if (built < 0) {
        SDL_FreeWAV(data);
        return false;
    }
    // SDL converts in place, so the buffer is len_mult times the input size to hold the largest
    // intermediate stage.
    std::vector<Uint8> work(static_cast<std::size_t>(length) * static_cast<std::size_t>(convert.len_mult));
    std::memcpy(work.data(), data, length);
    SDL_FreeWAV(data);
    convert.buf = work.data();
    convert.len = static_cast<int>(length);
    if (built > 0 && SDL_ConvertAudio(&convert) != 0) {
        return false;
    }
    auto buffer = std::make_shared<SampleBuffer>();
    buffer->SampleRate = spec.freq;
    // After a conversion the valid size is len_cvt, not the size of the work buffer. 100 frames of
    // 16-bit stereo are 400 bytes and become 100 floats, again 400 bytes.
    const std::size_t bytes = built > 0 ? static_cast<std::size_t>(convert.len_cvt) : length;
    buffer->Samples.resize(bytes / sizeof(float));
    std::memcpy(buffer->Samples.data(), work.data(), buffer->Samples.size() * sizeof(float));
    SetSamples(clipName, std::move(buffer));
    return true;
}

void DesktopAudio::Sync(EngineInstance& engine) {
    _voices.clear();
    // While paused, the list stays empty and the mixer forgets its voices. After the pause they
    // count as new and start at the time their source reports.
    if (!engine.Audio().GlobalPause()) {
        Vec3 listenerPosition(0.0f);
        // Without a listener, sources are heard from the origin with the default right axis.
        Vec3 listenerRight = RightAxis();
        if (AudioListener* listener = engine.Audio().Listener()) {
            listenerPosition = listener->GetTransform().Position();
            listenerRight = listener->GetTransform().Right();
        }
        auto samplesOf = [this](const std::shared_ptr<AudioClip>& clip) -> std::shared_ptr<const SampleBuffer> {
            if (!clip) {
                return nullptr;
            }
            auto found = _samples.find(clip->Name());
            // A clip with no registered samples yields null, and its voice is left out.
            return found == _samples.end() ? nullptr : found->second;
        };
        for (AudioSource* source : engine.FindComponents<AudioSource>()) {
            if (!source->IsActiveAndEnabled() || !source->IsPlaying()) {
                continue;
            }
            SpatialParameters spatial{source->Volume(), source->SpatialBlend(), source->Rolloff(),
                                      source->MinDistance(), source->MaxDistance()};
            const StereoGain gain =
                SpatialGain(spatial, source->GetTransform().Position(), listenerPosition, listenerRight);
            // The address identifies the source from one call to the next, so its clip keeps the
            // same key and the mixer continues where it was.
            const auto sourceKey = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(source));
            // The clip itself plays once it has moved on, or when no one-shot explains IsPlaying.
            if (source->Clip() && (source->OneShots().empty() || source->Time() > 0.0)) {
                // The time passed here matters only when the mixer does not know the voice yet; a
                // known one follows its own position.
                if (auto samples = samplesOf(source->Clip())) {
                    _voices.push_back({sourceKey * 64, samples, source->Time(), source->Loop(), gain});
                }
            }
            std::uint64_t index = 0;
            for (const AudioSource::OneShot& shot : source->OneShots()) {
                ++index;
                if (auto samples = samplesOf(shot.Clip)) {
                    const std::uint64_t key = sourceKey * 64 + index + (std::hash<const void*>{}(shot.Clip.get()) << 8);
                    // One-shots do not loop and share the source's position and volume, scaled by
                    // their own factor.
                    _voices.push_back({key,
                                       samples,
                                       shot.Time,
                                       false,
                                       {gain.Left * shot.VolumeScale, gain.Right * shot.VolumeScale}});
                }
            }
        }
    }
    // Runs on the paused path as well, because only handing in the empty list silences what was
    // playing.
    _mixer->SetVoices(_voices);
}

}  // namespace Quorvane::Pellowick::Engine::Desktop
