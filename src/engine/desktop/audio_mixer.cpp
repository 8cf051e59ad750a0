/*
 * Computes positional gains and mixes mono buffers into interleaved stereo. SpatialGain turns a
 * source's distance and direction into a left and right gain, which the caller puts into the
 * voices it passes to SetVoices. Mix then reads each voice at its own fractional position,
 * resampling to the output rate, and adds it to the output. The voice map, the master volume and
 * the level totals are shared between the calling threads, so each access takes the mutex.
 */
#include "engine/desktop/audio_mixer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Quorvane::Pellowick::Engine::Desktop {

std::shared_ptr<SampleBuffer> SampleBuffer::Tone(float frequency, double seconds, std::int32_t sampleRate,
                                                 float amplitude) {
    auto buffer = std::make_shared<SampleBuffer>();
    buffer->SampleRate = sampleRate;
    // The count is truncated to whole samples, and a negative duration gives an empty buffer. Half
    // a second at 48000 makes 24000 samples.
    const auto count = static_cast<std::size_t>(std::max(0.0, seconds) * sampleRate);
    buffer->Samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        buffer->Samples[i] = amplitude * std::sin(2.0f * std::numbers::pi_v<float> * frequency * static_cast<float>(i) /
                                                  static_cast<float>(sampleRate));
    }
    return buffer;
}

float DistanceAttenuation(AudioRolloffMode mode, float distance, float minDistance, float maxDistance) noexcept {
    // The floor keeps minD / d below from dividing by zero, and maxD is raised to at least minD
    // because std::clamp needs ordered bounds.
    const float minD = std::max(minDistance, 1e-4f);
    const float maxD = std::max(maxDistance, minD);
    // NaN or infinity counts as the maximum distance. With a range of 1 to 10, a distance of 50 is
    // held at 10, which gives 0.1 logarithmically and 0 linearly.
    const float d = std::clamp(std::isfinite(distance) ? distance : maxD, minD, maxD);
    if (mode == AudioRolloffMode::Linear) {
        // A distance of 5.5 in the range 1 to 10 gives 1 - 4.5 / 9 = 0.5. An empty range returns
        // full gain instead of dividing by zero.
        return maxD > minD ? 1.0f - (d - minD) / (maxD - minD) : 1.0f;
    }
    return minD / d;
}

StereoGain SpatialGain(const SpatialParameters& source, Vec3 sourcePosition, Vec3 listenerPosition,
                       Vec3 listenerRight) noexcept {
    const float blend = std::clamp(source.SpatialBlend, 0.0f, 1.0f);
    const Vec3 offset = sourcePosition - listenerPosition;
    const float distance = glm::length(offset);
    float pan = 0.0f;  // -1 left .. 1 right
    // A source at the listener's own position has no direction; it stays centred, and the division
    // by the distance is avoided.
    if (distance > 1e-5f) {
        pan = std::clamp(glm::dot(offset / distance, glm::normalize(listenerRight)), -1.0f, 1.0f);
    }
    const float attenuation = DistanceAttenuation(source.Rolloff, distance, source.MinDistance, source.MaxDistance);
    // Constant power, scaled so a centred source keeps unit gain on both sides.
    const float angle = (pan + 1.0f) * 0.25f * std::numbers::pi_v<float>;
    // The angle runs from 0 (left) to pi/2 (right). Centred, cos and sin are both 1/sqrt2, so the
    // factor brings them to 1; fully right, the left gain is 0 and the right one is sqrt2 times
    // the attenuation.
    const float left3d = attenuation * std::cos(angle) * std::numbers::sqrt2_v<float>;
    const float right3d = attenuation * std::sin(angle) * std::numbers::sqrt2_v<float>;
    const float volume = std::clamp(source.Volume, 0.0f, 1.0f);
    return {volume * ((1.0f - blend) + blend * left3d), volume * ((1.0f - blend) + blend * right3d)};
}

// A rate of zero or less becomes 48000, since Mix divides by it.
AudioMixer::AudioMixer(std::int32_t outputSampleRate) : _outputRate(outputSampleRate > 0 ? outputSampleRate : 48000) {}

void AudioMixer::SetMasterVolume(float volume) noexcept {
    std::lock_guard lock(_mutex);
    // The finite check comes first because std::clamp would let NaN through, and that would spoil
    // every mixed sample.
    _master = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

// Builds a new map from the list and swaps it in, so a key missing from the list drops out without
// a separate removal pass.
void AudioMixer::SetVoices(std::span<const MixerVoice> voices) {
    std::unordered_map<std::uint64_t, Playing> next;
    next.reserve(voices.size());
    std::lock_guard lock(_mutex);
    for (const MixerVoice& voice : voices) {
        if (!voice.Buffer || voice.Buffer->Samples.empty()) {
            continue;
        }
        auto known = _voices.find(voice.Key);
        Playing playing;
        // The buffer must match as well as the key: the same key with another buffer starts afresh
        // at its StartSeconds.
        if (known != _voices.end() && known->second.Voice.Buffer == voice.Buffer) {
            // The copy carries Position and Finished over, so a clip that has ended stays silent
            // while its key and buffer are still handed in.
            playing = known->second;
            playing.Voice.Gain = voice.Gain;
            playing.Voice.Loop = voice.Loop;
        } else {
            playing.Voice = voice;
            playing.Position = std::max(0.0, voice.StartSeconds) * voice.Buffer->SampleRate;
        }
        // When a key occurs twice in the list, the later entry wins.
        next.insert_or_assign(voice.Key, std::move(playing));
    }
    // `next` is declared before the lock and so destroyed after it is released; freeing old
    // buffers does not keep Mix waiting.
    _voices.swap(next);
    // `next` (the old voices) is released here, on the game thread.
}

void AudioMixer::Mix(std::span<float> out) noexcept {
    std::fill(out.begin(), out.end(), 0.0f);
    std::lock_guard lock(_mutex);
    const std::size_t frames = out.size() / 2;
    for (auto& [key, playing] : _voices) {
        if (playing.Finished || !playing.Voice.Buffer || playing.Voice.Buffer->Samples.empty()) {
            continue;  // an empty buffer has nothing to read, looping or not
        }
        const SampleBuffer& buffer = *playing.Voice.Buffer;
        // Source samples to advance per output frame: a 24000 Hz buffer at a 48000 Hz output moves
        // by 0.5, so every other frame falls between two samples.
        const double step = static_cast<double>(buffer.SampleRate) / _outputRate;
        const auto length = static_cast<double>(buffer.Samples.size());
        const float left = playing.Voice.Gain.Left * _master;
        const float right = playing.Voice.Gain.Right * _master;
        for (std::size_t frame = 0; frame < frames; ++frame) {
            if (playing.Position >= length) {
                if (!playing.Voice.Loop) {
                    playing.Finished = true;
                    break;
                }
                // fmod keeps the fraction past the end, so the loop has no timing jump, and it
                // also copes with a step longer than the whole buffer.
                playing.Position = std::fmod(playing.Position, length);
            }
            // Linear interpolation between neighbouring source samples.
            const auto index = static_cast<std::size_t>(playing.Position);
            const float t = static_cast<float>(playing.Position - static_cast<double>(index));
            // The last sample has no right neighbour: a looping voice blends towards sample 0, any
            // other holds its last value.
            const std::size_t nextIndex =
                index + 1 < buffer.Samples.size() ? index + 1 : (playing.Voice.Loop ? 0 : index);
            const float sample = buffer.Samples[index] * (1.0f - t) + buffer.Samples[nextIndex] * t;
            out[frame * 2] += sample * left;
            out[frame * 2 + 1] += sample * right;
            playing.Position += step;
        }
    }
    // Clipping waits until the voices are summed, and the level is measured after it, so Peak does
    // not exceed 1.
    for (float& value : out) {
        value = std::clamp(value, -1.0f, 1.0f);
        _level.SumOfSquares += static_cast<double>(value) * value;
        _level.Peak = std::max(_level.Peak, std::abs(value));
    }
    // Silent frames count too, so an average over Frames includes the pauses.
    _level.Frames += frames;
}

MixerOutputLevel AudioMixer::OutputLevel() const {
    std::lock_guard lock(_mutex);
    return _level;
}

std::size_t AudioMixer::ActiveVoiceCount() const {
    std::lock_guard lock(_mutex);
    return static_cast<std::size_t>(
        std::count_if(_voices.begin(), _voices.end(), [](const auto& entry) { return !entry.second.Finished; }));
}

}  // namespace Quorvane::Pellowick::Engine::Desktop
