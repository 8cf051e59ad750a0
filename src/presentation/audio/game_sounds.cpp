/*
 * Describes the game's sounds as notes and noise, and builds the audio catalog from those
 * descriptions. BuildRecipes puts the list together, using Blip for hand-written sounds and Music
 * for generated loops. Recipes runs it once and keeps the result, which Find and CreateCatalog
 * then read. The clips made here receive only an id and a length, no samples. Ids have to stay
 * unique, since the catalog's lookup refuses duplicates.
 */
#include "presentation/audio/game_sounds.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

namespace Quorvane::Pellowick::Audio {
namespace {

// Equal temperament, semitones from A4 (440 Hz).
float Pitch(int semitones) { return 440.0F * std::pow(2.0F, static_cast<float>(semitones) / 12.0F); }

// Start and length are in seconds. The pitch is given in semitones but glideTo in hertz, so
// callers wrap a glide target in Pitch: 12 semitones become 880 Hz, and -24 become 110 Hz.
SoundNote Note(int semitones, float start, float length, float gain, SoundWave wave = SoundWave::Sine,
               float glideTo = 0.0F) {
    // The struct is filled by position and takes the glide before the wave, the reverse of this
    // function's parameters.
    return {Pitch(semitones), start, length, gain, glideTo, wave};
}

// The total length is given by hand, not worked out from the notes, so it needs checking whenever
// a note moves: checkout.paid ends its last note at 0.16 + 0.25 = 0.41 s, within its 0.42 s.
SoundRecipe Blip(std::string id, std::vector<SoundNote> notes, float seconds, float noise = 0.0F,
                 float noiseSeconds = 0.0F, float brightness = 0.5F) {
    SoundRecipe recipe;
    recipe.Id = std::move(id);
    recipe.Seconds = seconds;
    recipe.Notes = std::move(notes);
    recipe.NoiseGain = noise;
    recipe.NoiseSeconds = noiseSeconds;
    recipe.NoiseBrightness = brightness;
    return recipe;
}

// The calls and the radio table below fill this by position, so reordering the fields would change
// their meaning.
struct MusicStyle {
    int Root = -9;  // semitones from A4 of the key's tonic (C4)
    float Bpm = 100.0F;
    int Bars = 8;
    bool Minor = false;
    // Decides the rests and the steps of the lead line. Two styles with the same seed and bar
    // count would share both, whatever their key or tempo.
    std::uint32_t Seed = 1;
    SoundWave Lead = SoundWave::Sine;
};

// A loop of bars of four beats: a plucked bass on every beat, a soft triad on each bar, and a lead line walking
// the scale, chosen by a fixed-seed generator so each piece is its own and always the same.
SoundRecipe Music(std::string id, const MusicStyle& style) {
    static constexpr std::array<int, 7> Major{0, 2, 4, 5, 7, 9, 11};
    static constexpr std::array<int, 7> Minor{0, 2, 3, 5, 7, 8, 10};
    static constexpr std::array<int, 4> Progression{0, 4, 5, 3};  // I V vi IV (i v VI iv in minor)
    const auto& scale = style.Minor ? Minor : Major;
    // Seconds per beat: at 96 beats a minute it is 0.625 s, and eight bars of four beats last 20
    // s.
    const float beat = 60.0F / style.Bpm;
    SoundRecipe recipe;
    recipe.Id = std::move(id);
    recipe.Loop = true;
    recipe.Seconds = beat * 4.0F * static_cast<float>(style.Bars);
    // Unsigned arithmetic wraps around by definition, and the generator relies on that. Changing a
    // constant here or below changes every generated melody.
    std::uint32_t state = style.Seed * 2654435761U + 12345U;
    const auto next = [&state](std::uint32_t range) {
        state = state * 1664525U + 1013904223U;
        // Uses the upper 16 bits, since the low bits of such a generator repeat after short
        // cycles. The result lies between 0 and range - 1.
        return (state >> 16U) % range;
    };
    // Turns a scale step, seven to the octave, into semitones from A4. Negative steps must round
    // down: step -10 gives octave -2 and index 4, where plain division would give octave -1 and
    // index -3, outside the table.
    const auto degree = [&](int step) {
        const int octave = step >= 0 ? step / 7 : (step - 6) / 7;
        return style.Root + 12 * octave + scale[static_cast<std::size_t>(step - octave * 7)];
    };
    // Step 7 is the tonic one octave up.
    int melody = 7;
    for (int bar = 0; bar < style.Bars; ++bar) {
        const int chord = Progression[static_cast<std::size_t>(bar % 4)];
        const float barStart = static_cast<float>(bar) * 4.0F * beat;
        // Every other scale step makes the triad, so the scale decides its colour: on chord 5 in
        // major, steps 5, 7 and 9 are 9, 12 and 16 semitones, a minor chord.
        for (int tone : {0, 2, 4}) {
            recipe.Notes.push_back(Note(degree(chord + tone), barStart, 4.0F * beat * 0.98F, 0.12F,
                                        SoundWave::Triangle));
        }
        for (int b = 0; b < 4; ++b) {
            // The first and third beats take the chord's root, the others its fifth. Subtracting
            // 14 steps drops two octaves, so the steps run from -14 to -5 and are all negative.
            const int bass = degree(chord + ((b % 2 == 1) ? 4 : 0) - 14);
            recipe.Notes.push_back(Note(bass, barStart + static_cast<float>(b) * beat, beat * 0.9F, 0.35F,
                                        SoundWave::Pluck));
        }
        for (int half = 0; half < 8; ++half) {
            // About one half-beat in five stays empty. The melody keeps its step across the rest,
            // and later notes keep their place because the start is computed from the loop index.
            if (next(5) == 0) {
                continue;  // a rest now and then
            }
            // Moves by -2 to 2 steps. The draw is unsigned, so it is converted before 2 is
            // subtracted; otherwise a 0 or 1 would wrap to a huge number.
            melody += static_cast<int>(next(5)) - 2;
            // Keeps the lead from drifting out of its register over a long piece.
            melody = std::clamp(melody, 4, 13);
            const float start = barStart + static_cast<float>(half) * beat * 0.5F;
            recipe.Notes.push_back(Note(degree(melody), start, beat * 0.48F, 0.22F, style.Lead));
        }
    }
    // The notes are grouped by bar as triad, bass and lead, so they are not sorted by start time.
    return recipe;
}

std::vector<SoundRecipe> BuildRecipes() {
    using enum SoundWave;
    std::vector<SoundRecipe> r;
    // Interface cues.
    r.push_back(Blip("ui.click", {Note(15, 0.0F, 0.05F, 1.0F, Triangle)}, 0.06F, 0.2F, 0.01F, 0.9F));
    r.push_back(Blip("ui.back", {Note(10, 0.0F, 0.06F, 1.0F, Triangle), Note(5, 0.05F, 0.07F, 0.8F, Triangle)},
                     0.13F));
    r.push_back(Blip("ui.error", {Note(-15, 0.0F, 0.12F, 1.0F, Square), Note(-16, 0.13F, 0.16F, 1.0F, Square)},
                     0.3F));
    // Checkout.
    r.push_back(Blip("checkout.scan", {Note(27, 0.0F, 0.07F, 1.0F)}, 0.08F));
    r.push_back(Blip("checkout.paid", {Note(12, 0.0F, 0.1F, 1.0F, Pluck), Note(16, 0.08F, 0.1F, 1.0F, Pluck),
                                       Note(19, 0.16F, 0.25F, 1.0F, Pluck)},
                     0.42F));
    r.push_back(Blip("checkout.keypad", {Note(20, 0.0F, 0.045F, 1.0F, Square)}, 0.05F));
    r.push_back(Blip("checkout.card-confirm", {Note(19, 0.0F, 0.08F, 1.0F), Note(24, 0.09F, 0.14F, 1.0F)}, 0.24F));
    r.push_back(Blip("checkout.cash-coin", {Note(31, 0.0F, 0.18F, 0.8F, Pluck), Note(36, 0.03F, 0.15F, 0.5F, Pluck)},
                     0.2F, 0.3F, 0.02F, 1.0F));
    // No notes at all: this sound is noise only, lasting 0.14 of its 0.16 s.
    r.push_back(Blip("checkout.cash-note", {}, 0.16F, 1.0F, 0.14F, 0.75F));
    r.push_back(Blip("checkout.drawer-open", {Note(-24, 0.0F, 0.18F, 0.6F, Triangle, Pitch(-30)),
                                              Note(14, 0.2F, 0.25F, 0.7F, Pluck)},
                     0.46F, 0.5F, 0.2F, 0.2F));
    // Construction.
    r.push_back(Blip("construction.rotate", {Note(0, 0.0F, 0.08F, 0.9F, Triangle, Pitch(5))}, 0.09F, 0.15F, 0.04F));
    r.push_back(Blip("construction.place", {Note(-21, 0.0F, 0.16F, 1.0F, Pluck)}, 0.2F, 0.8F, 0.08F, 0.15F));
    // Orders and deliveries.
    r.push_back(Blip("orders.placed", {Note(7, 0.0F, 0.1F, 1.0F), Note(12, 0.1F, 0.2F, 1.0F)}, 0.32F));
    r.push_back(Blip("orders.delivered", {Note(0, 0.0F, 0.12F, 1.0F, Pluck), Note(4, 0.12F, 0.12F, 1.0F, Pluck),
                                          Note(7, 0.24F, 0.12F, 1.0F, Pluck), Note(12, 0.36F, 0.3F, 1.0F, Pluck)},
                     0.7F));
    // Two square tones four semitones apart sound together, then once more after a gap of 0.08 s.
    r.push_back(Blip("traffic.order-arrival", {Note(-17, 0.0F, 0.28F, 0.8F, Square), Note(-13, 0.0F, 0.28F, 0.6F, Square),
                                               Note(-17, 0.36F, 0.4F, 0.8F, Square), Note(-13, 0.36F, 0.4F, 0.6F, Square)},
                     0.8F));
    // Stock, cleaning and combat.
    r.push_back(Blip("inventory.restock-unit", {Note(-12, 0.0F, 0.07F, 0.8F, Pluck)}, 0.09F, 0.4F, 0.03F, 0.35F));
    r.push_back(Blip("cleaning.complete", {Note(24, 0.0F, 0.25F, 0.6F, Sine, Pitch(31)), Note(31, 0.1F, 0.3F, 0.4F)},
                     0.42F, 0.35F, 0.25F, 0.9F));
    r.push_back(Blip("combat.impact", {Note(-33, 0.0F, 0.14F, 1.0F, Sine, Pitch(-40))}, 0.2F, 0.9F, 0.1F, 0.3F));
    // The variants lie one semitone apart and each falls by five. The female set does the same 15
    // semitones higher, with a softer wave.
    for (int i = 1; i <= 3; ++i) {
        r.push_back(Blip("combat.voice-male-" + std::to_string(i),
                         {Note(-21 + i, 0.0F, 0.22F, 1.0F, Square, Pitch(-26 + i))}, 0.24F));
        r.push_back(Blip("combat.voice-female-" + std::to_string(i),
                         {Note(-6 + i, 0.0F, 0.22F, 1.0F, Triangle, Pitch(-11 + i))}, 0.24F));
    }
    // The boss phone, speech pops and the drone pad.
    std::vector<SoundNote> ring;
    // Sixteen notes of 0.05 s alternate between two pitches for 0.8 s; the rest of the 1.4 s is
    // silence before a repeat.
    for (int i = 0; i < 16; ++i) {
        ring.push_back(Note(i % 2 == 0 ? 19 : 15, static_cast<float>(i) * 0.05F, 0.05F, 0.8F, Square));
    }
    r.push_back(Blip("phone.ring", std::move(ring), 1.4F));
    r.push_back(Blip("phone.pickup", {Note(-5, 0.0F, 0.06F, 0.8F, Pluck)}, 0.1F, 0.5F, 0.05F, 0.4F));
    r.push_back(Blip("phone.hangup", {Note(2, 0.0F, 0.12F, 0.8F, Square), Note(-3, 0.14F, 0.18F, 0.8F, Square)},
                     0.34F));
    for (int i = 1; i <= 3; ++i) {
        r.push_back(Blip("speech.pop-" + std::to_string(i), {Note(8 + 3 * i, 0.0F, 0.04F, 1.0F, Triangle)}, 0.05F));
    }
    r.push_back(Blip("drone.charge-start", {Note(-12, 0.0F, 0.5F, 0.8F, Triangle, Pitch(0))}, 0.52F));
    r.push_back(Blip("drone.charge-ready", {Note(12, 0.0F, 0.1F, 1.0F), Note(19, 0.1F, 0.18F, 1.0F)}, 0.3F));
    // The drone: a motor hum throbbing eight times a second (looped by its source while it flies), the grip's
    // click and the set-down's thud.
    std::vector<SoundNote> motor;
    for (int i = 0; i < 8; ++i) {
        const float start = static_cast<float>(i) * 0.125F;
        // Each note lasts 0.14 s but the next starts after 0.125 s, so neighbours overlap slightly
        // and the hum does not break up.
        motor.push_back(Note(-29, start, 0.14F, 0.5F, Square));
        motor.push_back(Note(-17, start, 0.14F, 0.25F, Triangle));
    }
    SoundRecipe hum = Blip("drone.motor", std::move(motor), 1.0F, 0.08F, 1.0F, 0.2F);
    // Set afterwards because Blip has no loop parameter.
    hum.Loop = true;
    r.push_back(std::move(hum));
    r.push_back(Blip("drone.grip", {Note(7, 0.0F, 0.06F, 0.8F, Square), Note(14, 0.07F, 0.08F, 0.6F, Pluck)}, 0.3F));
    // The guard dog's bark: two gruff yaps falling in pitch.
    r.push_back(Blip("dog.bark", {Note(-10, 0.0F, 0.12F, 1.0F, Square, Pitch(-16)), Note(-9, 0.17F, 0.14F, 0.9F, Square,
                                                                                     Pitch(-17))},
                     0.34F, 0.3F, 0.06F, 0.4F));
    r.push_back(Blip("drone.place", {Note(-19, 0.0F, 0.2F, 1.0F, Pluck, Pitch(-24))}, 0.3F, 0.4F, 0.08F, 0.2F));
    // Music: the scenes' loops, the special event's and the radio's tracks.
    r.push_back(Music(std::string(GameSounds::LobbyMusic), {-9, 92.0F, 8, false, 3, Triangle}));
    r.push_back(Music(std::string(GameSounds::StoreMusic), {-7, 104.0F, 8, false, 7, Sine}));
    r.push_back(Music("music.halloween", {-10, 84.0F, 8, true, 13, Square}));
    constexpr std::array<std::pair<std::string_view, MusicStyle>, 6> Radio{{
        {"radio.193011", {-9, 112.0F, 8, false, 21, SoundWave::Sine}},
        {"radio.249202", {-5, 96.0F, 8, false, 22, SoundWave::Triangle}},
        {"radio.582876", {-7, 124.0F, 8, false, 23, SoundWave::Pluck}},
        {"radio.573876", {-12, 88.0F, 8, true, 24, SoundWave::Triangle}},
        {"radio.573647", {-8, 118.0F, 8, true, 25, SoundWave::Square}},
        {"radio.139549", {-10, 76.0F, 8, false, 26, SoundWave::Sine}},
    }};
    for (const auto& [id, style] : Radio) {
        r.push_back(Music(std::string(id), style));
    }
    return r;
}

// Kept by hand and smaller than the recipe list: phone, speech and drone sounds, for example, are
// absent. The size must follow the entries, as one too large would leave empty ids at the end.
constexpr std::array<std::string_view, 20> Played{
    "ui.click",           "ui.back",           "ui.error",
    "checkout.scan",      "checkout.paid",     "checkout.keypad",
    "checkout.card-confirm", "construction.rotate", "construction.place",
    "orders.placed",      "orders.delivered",  "checkout.cash-coin",
    "checkout.cash-note", "checkout.drawer-open", "traffic.order-arrival",
    "inventory.restock-unit", "cleaning.complete", "combat.impact",
    "music.halloween",    "dog.bark",
};

}  // namespace

// Built on the first call and never changed afterwards, so references to it and the pointers Find
// returns stay valid while the program runs.
const std::vector<SoundRecipe>& GameSounds::Recipes() {
    static const std::vector<SoundRecipe> recipes = BuildRecipes();
    return recipes;
}

const SoundRecipe* GameSounds::Find(std::string_view id) noexcept {
    for (const SoundRecipe& recipe : Recipes()) {
        if (recipe.Id == id) {
            return &recipe;
        }
    }
    return nullptr;
}

std::span<const std::string_view> GameSounds::PlayedIds() noexcept { return Played; }

// Makes new clips on every call, so two catalogs never share a clip object.
std::shared_ptr<const AudioCatalog> GameSounds::CreateCatalog() {
    std::vector<AudioCatalog::Entry> sounds;
    for (const SoundRecipe& recipe : Recipes()) {
        // Cuts off any fraction of a sample; the clip's length is then computed back from this
        // whole count instead of being taken from the recipe.
        const auto samples = static_cast<std::size_t>(recipe.Seconds * static_cast<float>(SampleRate));
        sounds.push_back({recipe.Id, std::make_shared<Engine::AudioClip>(
                                         recipe.Id, static_cast<double>(samples) / static_cast<double>(SampleRate))});
    }
    // Both tracks must also be among the recipes, since the lookup rejects scene music that names
    // an unknown sound.
    std::vector<AudioCatalog::SceneMusic> music{
        {std::string(LobbyScene), std::string(LobbyMusic), 0.5F, true},
        {std::string(StoreScene), std::string(StoreMusic), 0.4F, true},
    };
    return std::make_shared<const AudioCatalog>(std::move(sounds), std::move(music));
}

// Searches the entries directly without building the lookup, so the first match wins and an
// unknown id gives null. The caller shares ownership of the clip.
std::shared_ptr<Engine::AudioClip> GameSounds::FindClip(const AudioCatalog& catalog, std::string_view id) {
    for (const auto& entry : catalog.Sounds()) {
        if (entry.Id == id) {
            return entry.Clip;
        }
    }
    return nullptr;
}

}  // namespace Quorvane::Pellowick::Audio
