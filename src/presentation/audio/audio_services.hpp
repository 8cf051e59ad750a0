#pragma once

// How the rest of the game reaches the audio service: playback by sound id,
// the three device volumes, and a temporary music override that wins over the
// base music.

#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/audio_clip.hpp"
#include "core/playback/audio_playback_request.hpp"

namespace Quorvane::Pellowick::Audio {

class IAudioPlayback {
public:
    virtual ~IAudioPlayback() = default;
    // False for an invalid request, an unknown sound or no free voice.
    virtual bool PlayLocal(const AudioPlaybackRequest& request) = 0;
    // A non-positional clip the caller holds itself, outside the catalog.
    virtual bool PlaySfx2D(const std::shared_ptr<Engine::AudioClip>& clip, float volume) = 0;

protected:
    IAudioPlayback() = default;
    IAudioPlayback(const IAudioPlayback&) = default;
    IAudioPlayback& operator=(const IAudioPlayback&) = default;
};

// Implemented by components that want the audio service.
class IAudioPlaybackReceiver {
public:
    virtual ~IAudioPlaybackReceiver() = default;
    // Null unbinds.
    virtual void BindAudio(IAudioPlayback* audio) = 0;

protected:
    IAudioPlaybackReceiver() = default;
    IAudioPlaybackReceiver(const IAudioPlaybackReceiver&) = default;
    IAudioPlaybackReceiver& operator=(const IAudioPlaybackReceiver&) = default;
};

class IAudioVolumeControl {
public:
    virtual ~IAudioVolumeControl() = default;
    virtual float MasterVolume() const = 0;
    virtual float MusicVolume() const = 0;
    virtual float SfxVolume() const = 0;
    // Each clamped to [0, 1]; not a number counts as 0.
    virtual void SetVolumes(float master, float music, float sfx) = 0;

protected:
    IAudioVolumeControl() = default;
    IAudioVolumeControl(const IAudioVolumeControl&) = default;
    IAudioVolumeControl& operator=(const IAudioVolumeControl&) = default;
};

class IMusicOverrideControl {
public:
    virtual ~IMusicOverrideControl() = default;
    // False for a blank owner or sound, another owner's override, or a sound the
    // catalog does not hold; true when this owner already plays this sound.
    virtual bool SetMusicOverride(std::string_view owner, std::string_view soundId, float fadeSeconds) = 0;
    // Only the override's owner can clear it; the base music fades back in.
    virtual void ClearMusicOverride(std::string_view owner, float fadeSeconds) = 0;

protected:
    IMusicOverrideControl() = default;
    IMusicOverrideControl(const IMusicOverrideControl&) = default;
    IMusicOverrideControl& operator=(const IMusicOverrideControl&) = default;
};

struct AudioPlaybackExtensions {
    // A non-positional sound by id; false without a service.
    static bool PlaySound(IAudioPlayback* audio, std::string soundId, float volume = 1.0f);
};

}  // namespace Quorvane::Pellowick::Audio
