/*
 * Keeps the playback clocks of one source: the main clip's and one for each one-shot. Play and
 * PlayOneShot start them, the frame subscription feeds them unscaled time through Advance, and
 * Advance retires whatever has reached its end.
 */
#include "engine/audio/audio_source.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/engine_instance.hpp"

namespace Quorvane::Pellowick::Engine {

namespace {

// std::clamp would hand NaN back unchanged. Infinity also becomes 0, not 1.
float Clamp01(float value) noexcept { return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f; }

}  // namespace

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    // Setting the same clip again leaves it playing where it is. One-shots and a pause survive
    // either way.
    if (clip != _clip) {
        _playing = false;
        _time = 0.0;
    }
    _clip = std::move(clip);
}

void AudioSource::SetVolume(float volume) noexcept { _volume = Clamp01(volume); }

void AudioSource::SetSpatialBlend(float blend) noexcept { _spatialBlend = Clamp01(blend); }

void AudioSource::Play() {
    if (!_clip || !IsActiveAndEnabled()) {
        return;
    }
    _playing = true;
    _paused = false;
    _time = 0.0;
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
    if (!clip || !IsActiveAndEnabled()) {
        return;
    }
    // A pause is not lifted here, so a one-shot added to a paused source waits for UnPause or
    // Play.
    _oneShots.push_back(OneShot{std::move(clip), Clamp01(volumeScale), 0.0});
}

void AudioSource::Stop() {
    _playing = false;
    _paused = false;
    _time = 0.0;
    _oneShots.clear();
}

bool AudioSource::IsPlaying() const noexcept { return !_paused && (_playing || !_oneShots.empty()); }

void AudioSource::OnCreate() {
    _frame = SubscribeFrame(FrameSlot::Input, [this] {
        if (!GetEngine().Audio().GlobalPause()) {
            Advance(GetEngine().Time().UnscaledDeltaTime());
        }
    });
}

void AudioSource::OnEnable() {
    if (_playOnAwake) {
        Play();
    }
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::Advance(double seconds) {
    if (_paused) {
        return;
    }
    if (_playing) {
        _time += seconds;
        // The clip cannot be null here: Play requires one, and SetClip clears `_playing` on every
        // change.
        const double length = _clip->Length();
        if (_time >= length) {
            // The remainder keeps the overrun: 1.25 s into a 1 s loop becomes 0.25. A zero length
            // would make fmod return NaN, so such a loop ends instead.
            if (_loop && length > 0.0) {
                _time = std::fmod(_time, length);
            } else {
                _playing = false;
                _time = 0.0;
            }
        }
    }
    for (auto& shot : _oneShots) {
        shot.Time += seconds;
    }
    std::erase_if(_oneShots, [](const OneShot& shot) { return shot.Time >= shot.Clip->Length(); });
}

}  // namespace Quorvane::Pellowick::Engine
