#pragma once

// Plays clips from its object's position. The headless source renders nothing;
// it keeps the state a mixer reads (clip, time, volumes, spatial settings) and
// advances with the engine's real time at the start of every frame while it is
// active and enabled (see AudioSystem). A clip that is not looping stops at its
// end; disabling the source stops it.

#include <memory>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/component.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Engine {

enum class AudioRolloffMode { Logarithmic, Linear };

class AudioSource final : public Component {
public:
    struct OneShot {
        std::shared_ptr<AudioClip> Clip;
        float VolumeScale = 1.0f;
        double Time = 0.0;
    };

    const std::shared_ptr<AudioClip>& Clip() const noexcept { return _clip; }
    // Changing the clip stops the playing one.
    void SetClip(std::shared_ptr<AudioClip> clip);
    bool Loop() const noexcept { return _loop; }
    void SetLoop(bool loop) noexcept { _loop = loop; }
    // Clamped to [0, 1]; not a number reads as 0.
    float Volume() const noexcept { return _volume; }
    void SetVolume(float volume) noexcept;
    // 0: non-positional, 1: fully positional; clamped like the volume.
    float SpatialBlend() const noexcept { return _spatialBlend; }
    void SetSpatialBlend(float blend) noexcept;
    AudioRolloffMode Rolloff() const noexcept { return _rolloff; }
    void SetRolloff(AudioRolloffMode mode) noexcept { _rolloff = mode; }
    float DopplerLevel() const noexcept { return _dopplerLevel; }
    void SetDopplerLevel(float level) noexcept { _dopplerLevel = level; }
    float MinDistance() const noexcept { return _minDistance; }
    void SetMinDistance(float distance) noexcept { _minDistance = distance; }
    float MaxDistance() const noexcept { return _maxDistance; }
    void SetMaxDistance(float distance) noexcept { _maxDistance = distance; }
    // Plays the clip whenever the source becomes enabled (default true).
    bool PlayOnAwake() const noexcept { return _playOnAwake; }
    void SetPlayOnAwake(bool play) noexcept { _playOnAwake = play; }

    // Plays the clip from its start; nothing without a clip or while the source
    // is not active and enabled. Clears a pause.
    void Play();
    // Plays `clip` once beside whatever plays, at Volume x `volumeScale`.
    void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);
    // Stops the clip and every one-shot.
    void Stop();
    void Pause() noexcept { _paused = true; }
    void UnPause() noexcept { _paused = false; }

    // The clip or a one-shot is playing (a paused source is not).
    bool IsPlaying() const noexcept;
    bool IsPaused() const noexcept { return _paused; }
    // The clip's playback position in seconds.
    double Time() const noexcept { return _time; }
    const std::vector<OneShot>& OneShots() const noexcept { return _oneShots; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Advance(double seconds);

    std::shared_ptr<AudioClip> _clip;
    std::vector<OneShot> _oneShots;
    Foundation::Subscription _frame;
    double _time = 0.0;
    float _volume = 1.0f;
    float _spatialBlend = 0.0f;
    float _dopplerLevel = 1.0f;
    float _minDistance = 1.0f;
    float _maxDistance = 500.0f;
    AudioRolloffMode _rolloff = AudioRolloffMode::Logarithmic;
    bool _loop = false;
    bool _playOnAwake = true;
    bool _playing = false;
    bool _paused = false;
};

}  // namespace Quorvane::Pellowick::Engine
