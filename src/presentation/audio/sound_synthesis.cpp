/*
 * Turns a SoundRecipe into mono float samples, and samples into the bytes of a WAV file.
 * RenderSound mixes the notes and then the noise burst into one buffer of fixed length, fades the
 * ends of loops, and scales the result to a common peak. The helpers add to that buffer without
 * resizing it, so sounds overlap by summing and whatever runs past the end is cut. Nothing is kept
 * between calls, and the noise seed comes from the recipe's id, so equal input gives equal output.
 */
#include "presentation/audio/sound_synthesis.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Quorvane::Pellowick::Audio {
namespace {

// Since the whole mix is scaled to this peak, gains set only the balance within a sound: doubling
// all of a recipe's gains, the noise included, leaves its clip practically unchanged.
constexpr float PeakLevel = 0.7F;
constexpr float AttackSeconds = 0.005F;

// Phase counts cycles, not radians, and only its fraction matters. The triangle starts at -1 and
// passes 0 at a quarter cycle and 1 at half; the envelope's attack hides that offset at the start
// of a note.
float Oscillator(SoundWave wave, double phase) {
    const double cycle = phase - std::floor(phase);
    switch (wave) {
        case SoundWave::Sine:
            return static_cast<float>(std::sin(2.0 * std::numbers::pi * cycle));
        case SoundWave::Triangle:
            return static_cast<float>(cycle < 0.5 ? 4.0 * cycle - 1.0 : 3.0 - 4.0 * cycle);
        case SoundWave::Square:
            // Softened: a square's raw edges click at these lengths.
            return static_cast<float>(std::tanh(4.0 * std::sin(2.0 * std::numbers::pi * cycle)) * 0.6);
        // The second and third harmonics are added on top, so the sum can exceed 1; the final
        // normalising brings it back into range.
        case SoundWave::Pluck:
            return static_cast<float>(std::sin(2.0 * std::numbers::pi * cycle) +
                                      0.35 * std::sin(4.0 * std::numbers::pi * cycle) +
                                      0.15 * std::sin(6.0 * std::numbers::pi * cycle));
    }
    return 0.0F;
}

// Attack, then a plain release over the last third; plucks decay exponentially from the start.
float Envelope(const SoundNote& note, float t) {
    // Also keeps the divisions below valid: past this point the length is greater than zero.
    if (t < 0.0F || t >= note.Length) {
        return 0.0F;
    }
    const float attack = std::min(1.0F, t / AttackSeconds);
    if (note.Wave == SoundWave::Pluck) {
        // The exponential still stands at about 0.007 at the end, so the last factor takes the
        // final 10 ms linearly down to zero.
        return attack * std::exp(-5.0F * t / note.Length) * std::min(1.0F, (note.Length - t) / 0.01F);
    }
    // A 0.3 second note holds until 0.2 and is at half level at 0.25.
    const float releaseStart = note.Length * (2.0F / 3.0F);
    const float release = t < releaseStart ? 1.0F : (note.Length - t) / (note.Length - releaseStart);
    return attack * release;
}

std::uint32_t SeedOf(const std::string& id) {
    std::uint32_t hash = 2166136261U;
    for (const char c : id) {
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619U;
    }
    // The generator in AddNoise cannot leave zero, which would turn the noise into a constant -1.
    return hash == 0 ? 1U : hash;
}

void AddNote(std::vector<float>& out, const SoundNote& note, std::int32_t rate) {
    const auto first = static_cast<std::size_t>(std::max(0.0F, note.Start) * static_cast<float>(rate));
    const auto count = static_cast<std::size_t>(note.Length * static_cast<float>(rate));
    const float endFrequency = note.GlideTo > 0.0F ? note.GlideTo : note.Frequency;
    double phase = 0.0;
    // The second condition cuts a note at the end of the clip, and skips one that starts beyond
    // it.
    for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        const float along = note.Length > 0.0F ? t / note.Length : 0.0F;
        const float frequency = note.Frequency + (endFrequency - note.Frequency) * along;
        out[first + i] += note.Gain * Envelope(note, t) * Oscillator(note.Wave, phase);
        // Phase is summed step by step so that a glide stays continuous and really ends at its
        // target. Gliding from 400 to 800 Hz, the midpoint advances by 600 / rate cycles per
        // sample.
        phase += static_cast<double>(frequency) / rate;
    }
}

void AddNoise(std::vector<float>& out, const SoundRecipe& recipe, std::int32_t rate) {
    if (recipe.NoiseGain <= 0.0F || recipe.NoiseSeconds <= 0.0F) {
        return;
    }
    std::uint32_t state = SeedOf(recipe.Id);
    // One-pole low-pass: brightness 1 passes nearly everything, 0 only a dull rumble.
    const float smoothing = 0.02F + 0.95F * std::clamp(recipe.NoiseBrightness, 0.0F, 1.0F);
    float filtered = 0.0F;
    const auto count = std::min(out.size(), static_cast<std::size_t>(recipe.NoiseSeconds * static_cast<float>(rate)));
    for (std::size_t i = 0; i < count; ++i) {
        // These three shifts and their order define the noise sequence; changing them changes the
        // clip of each recipe that has noise.
        state ^= state << 13U;
        state ^= state >> 17U;
        state ^= state << 5U;
        // Maps the 32-bit state onto -1 to 1, with 2147483648 as the zero level.
        const float white = static_cast<float>(state) / 2147483648.0F - 1.0F;
        filtered += smoothing * (white - filtered);
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        const float decay = std::exp(-6.9F * t / recipe.NoiseSeconds);
        out[i] += recipe.NoiseGain * decay * std::min(1.0F, t / AttackSeconds) * filtered;
    }
}

void AppendLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFFU));
    }
}

}  // namespace

std::vector<float> RenderSound(const SoundRecipe& recipe, std::int32_t sampleRate) {
    // Written as a negation so that a NaN length is rejected too.
    if (sampleRate <= 0 || !(recipe.Seconds > 0.0F)) {
        return {};
    }
    std::vector<float> out(static_cast<std::size_t>(recipe.Seconds * static_cast<float>(sampleRate)), 0.0F);
    for (const SoundNote& note : recipe.Notes) {
        AddNote(out, note, sampleRate);
    }
    AddNoise(out, recipe, sampleRate);
    if (recipe.Loop) {
        // The ends meet at silence, so the loop point does not click.
        const std::size_t fade = std::min<std::size_t>(out.size() / 2, static_cast<std::size_t>(sampleRate / 200));
        // At 22050 Hz the fade spans 110 samples, or half the clip if that is shorter, so the two
        // ramps never overlap. The weight starts at 0, which makes the first and last samples
        // exactly zero.
        for (std::size_t i = 0; i < fade; ++i) {
            const float w = static_cast<float>(i) / static_cast<float>(fade);
            out[i] *= w;
            out[out.size() - 1 - i] *= w;
        }
    }
    // The peak is taken after the fade, so a loop whose loudest sample lay in the faded ends still
    // reaches full level.
    float peak = 0.0F;
    for (const float sample : out) {
        peak = std::max(peak, std::abs(sample));
    }
    if (peak > 0.0F) {
        for (float& sample : out) {
            sample *= PeakLevel / peak;
        }
    }
    return out;
}

std::vector<std::uint8_t> EncodeWav(const std::vector<float>& samples, std::int32_t sampleRate) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    const auto tag = [&out](std::string_view text) {
        for (const char c : text) {
            out.push_back(static_cast<std::uint8_t>(c));
        }
    };
    tag("RIFF");
    // The RIFF size leaves out the tag and the size field itself: 44 header bytes minus 8 is 36.
    AppendLittleEndian(out, 36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    AppendLittleEndian(out, 16, 4);  // chunk size
    AppendLittleEndian(out, 1, 2);   // PCM
    AppendLittleEndian(out, 1, 2);   // mono
    AppendLittleEndian(out, static_cast<std::uint32_t>(sampleRate), 4);
    AppendLittleEndian(out, static_cast<std::uint32_t>(sampleRate) * 2, 4);  // bytes per second
    AppendLittleEndian(out, 2, 2);                                            // block align
    AppendLittleEndian(out, 16, 2);                                           // bits per sample
    tag("data");
    AppendLittleEndian(out, dataBytes, 4);
    for (const float sample : samples) {
        // Clamping comes first because a louder sample would not fit 16 bits and would wrap. The
        // scale is symmetric, so -1 becomes -32767.
        const auto value = static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0F, 1.0F) * 32767.0F));
        AppendLittleEndian(out, static_cast<std::uint16_t>(value), 2);
    }
    return out;
}

}  // namespace Quorvane::Pellowick::Audio
