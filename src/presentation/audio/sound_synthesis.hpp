#pragma once

// The game's own sounds, made from small recipes rather than recorded assets: each sound is a few enveloped notes
// (sine, triangle, square or a plucked string) and an optional noise burst, rendered as mono samples. The
// recipes are code, so every build makes the same clips; the build writes them as WAV files (see
// tools/sound-forge) and the window reads those files, or renders a recipe itself when its file is missing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::Audio {

enum class SoundWave : std::uint8_t { Sine, Triangle, Square, Pluck };

struct SoundNote {
    float Frequency = 440.0F;  // Hz at the start
    float Start = 0.0F;        // seconds into the sound
    float Length = 0.1F;       // seconds, the release included
    float Gain = 1.0F;
    float GlideTo = 0.0F;  // Hz at the end of the note; 0 keeps the start frequency
    SoundWave Wave = SoundWave::Sine;
};

struct SoundRecipe {
    std::string Id;
    float Seconds = 0.2F;  // the clip's length; notes past it are cut
    std::vector<SoundNote> Notes;
    float NoiseGain = 0.0F;      // a decaying white-noise burst at the start, 0 for none
    float NoiseSeconds = 0.0F;   // its decay time (to about -60 dB)
    float NoiseBrightness = 0.5F;  // 0 dull (heavily low-passed) .. 1 bright
    bool Loop = false;  // music: both ends fade to silence so the loop point does not click
};

// Mono samples of `recipe` at `sampleRate`, peak-normalised to 0.7 (silence stays silence). Deterministic:
// the noise comes from a fixed-seed generator per recipe id.
std::vector<float> RenderSound(const SoundRecipe& recipe, std::int32_t sampleRate);

// The samples as a 16-bit PCM mono RIFF/WAVE file.
std::vector<std::uint8_t> EncodeWav(const std::vector<float>& samples, std::int32_t sampleRate);

}  // namespace Quorvane::Pellowick::Audio
