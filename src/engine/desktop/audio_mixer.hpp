#pragma once

// Our own small mixer under the SDL audio callback. The game thread hands it
// the voices of each frame (SetVoices); the audio thread mixes them (Mix). A
// voice is known by its key: a new key starts at its start time, a known one
// keeps its own read position and takes the new gains, a key no longer handed
// in falls silent. Positional gains: logarithmic (or linear) roll-off between a
// source's minimum and maximum distance and constant-power panning against the
// listener's right axis, blended with the flat 2D gains by the spatial blend.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {

// Mono samples in -1..1.
struct SampleBuffer {
    std::int32_t SampleRate = 48000;
    std::vector<float> Samples;
    double Length() const noexcept { return SampleRate > 0 ? static_cast<double>(Samples.size()) / SampleRate : 0.0; }
    // A sine tone (placeholder sounds until sound assets exist).
    static std::shared_ptr<SampleBuffer> Tone(float frequency, double seconds, std::int32_t sampleRate = 48000,
                                              float amplitude = 0.5f);
};

// Gain of a positional source at `distance` (1 inside the minimum distance,
// held at the maximum distance's value beyond it).
float DistanceAttenuation(AudioRolloffMode mode, float distance, float minDistance, float maxDistance) noexcept;

struct StereoGain {
    float Left = 1.0f;
    float Right = 1.0f;
    friend bool operator==(const StereoGain&, const StereoGain&) = default;
};

struct SpatialParameters {
    float Volume = 1.0f;
    float SpatialBlend = 0.0f;
    AudioRolloffMode Rolloff = AudioRolloffMode::Logarithmic;
    float MinDistance = 1.0f;
    float MaxDistance = 500.0f;
};

// A flat source (blend 0) plays at Volume on both sides, and so does a centred
// positional source within its minimum distance; panning keeps the power.
StereoGain SpatialGain(const SpatialParameters& source, Vec3 sourcePosition, Vec3 listenerPosition,
                       Vec3 listenerRight) noexcept;

// What the mixer has put out since it was made: frames, the sum of squared samples (both channels) and the
// largest absolute sample; read by the game thread to measure what is heard.
struct MixerOutputLevel {
    std::uint64_t Frames = 0;
    double SumOfSquares = 0.0;
    float Peak = 0.0f;
};

struct MixerVoice {
    std::uint64_t Key = 0;
    std::shared_ptr<const SampleBuffer> Buffer;
    double StartSeconds = 0.0;  // where a new voice starts reading
    bool Loop = false;
    StereoGain Gain;
};

class AudioMixer {
public:
    explicit AudioMixer(std::int32_t outputSampleRate = 48000);

    std::int32_t OutputSampleRate() const noexcept { return _outputRate; }
    void SetMasterVolume(float volume) noexcept;
    // Game thread: the voices that play from now on.
    void SetVoices(std::span<const MixerVoice> voices);
    // Audio thread: fills interleaved stereo frames (left, right), clipped to -1..1.
    void Mix(std::span<float> interleavedStereo) noexcept;
    std::size_t ActiveVoiceCount() const;
    // The running totals of the mixed output (see MixerOutputLevel).
    MixerOutputLevel OutputLevel() const;

private:
    struct Playing {
        MixerVoice Voice;
        double Position = 0.0;  // in source samples
        bool Finished = false;
    };

    const std::int32_t _outputRate;
    mutable std::mutex _mutex;
    std::unordered_map<std::uint64_t, Playing> _voices;
    MixerOutputLevel _level;
    float _master = 1.0f;
};

}  // namespace Quorvane::Pellowick::Engine::Desktop
