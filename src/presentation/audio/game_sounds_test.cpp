/*
 * Checks the packaged sounds from recipe to playback: the catalog must answer for the ids the game
 * plays, each recipe must render to usable samples, the WAV bytes must match the samples, and an
 * AudioManager must follow the scene with its music. The recipe and WAV tests call RenderSound and
 * EncodeWav directly, while the other two go through CreateCatalog. Only the scene music test runs
 * on the engine fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "core/playback/audio_playback_request.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "presentation/audio/audio_cue.hpp"
#include "presentation/audio/audio_manager.hpp"
#include "presentation/audio/game_sounds.hpp"

namespace Quorvane::Pellowick::Audio {
namespace {

// Byte i lands at bit 8 * i, so the bytes 0x44 0xAC read as 0xAC44, which is 44100. The result
// holds at most four bytes, and the caller must make sure that at + count stays within the vector,
// since indexing does not check it.
std::uint32_t ReadLittleEndian(const std::vector<std::uint8_t>& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        value |= static_cast<std::uint32_t>(bytes[at + static_cast<std::size_t>(i)]) << (8 * i);
    }
    return value;
}

TEST(GameSoundsTest, TheCatalogHoldsAClipForEverySoundTheGamePlays) {
    const auto catalog = GameSounds::CreateCatalog();
    const auto clips = catalog->BuildLookup();
    std::set<std::string> wanted(GameSounds::PlayedIds().begin(), GameSounds::PlayedIds().end());
    // Walks the cues by number, so it relies on the enumerators running without gaps from 0 and on
    // DeliveryNotice being the last; a cue placed after it would not be visited.
    for (int cue = 0; cue <= static_cast<int>(AudioCue::DeliveryNotice); ++cue) {
        const auto id = AudioCueIds::Get(static_cast<AudioCue>(cue));
        ASSERT_TRUE(id.has_value()) << cue;
        wanted.insert(std::string(*id));
    }
    // Held by callers as clips of their own: the radio's tracks, the boss phone, the scenes' music.
    for (const char* id : {"radio.193011", "radio.249202", "radio.582876", "radio.573876", "radio.573647",
                           "radio.139549", "phone.ring", "phone.pickup", "phone.hangup", "music.lobby", "music.store"}) {
        wanted.insert(id);
    }
    for (const std::string& id : wanted) {
        const auto found = clips.find(id);
        ASSERT_NE(found, clips.end()) << id;
        EXPECT_EQ(found->second->Name(), id);
        EXPECT_GT(found->second->Length(), 0.0) << id;
        // Compares pointers, not contents: FindClip has to hand out the very clip the lookup
        // holds.
        EXPECT_EQ(GameSounds::FindClip(*catalog, id), found->second) << id;
    }
    EXPECT_EQ(GameSounds::FindClip(*catalog, "no.such-sound"), nullptr);
    const auto* lobby = catalog->FindSceneMusic(GameSounds::LobbyScene);
    const auto* store = catalog->FindSceneMusic(GameSounds::StoreScene);
    ASSERT_NE(lobby, nullptr);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(lobby->SoundId, GameSounds::LobbyMusic);
    EXPECT_EQ(store->SoundId, GameSounds::StoreMusic);
    EXPECT_TRUE(store->Loop);
}

TEST(GameSoundsTest, EveryRecipeRendersAnAudibleUnclippedClipOfItsLength) {
    std::set<std::string> ids;
    for (const SoundRecipe& recipe : GameSounds::Recipes()) {
        EXPECT_TRUE(AudioPlaybackRequest::ValidId(recipe.Id)) << recipe.Id;
        EXPECT_TRUE(ids.insert(recipe.Id).second) << "repeated " << recipe.Id;
        const auto samples = RenderSound(recipe, GameSounds::SampleRate);
        // Uses the same truncating product as RenderSound, so 0.2 seconds at 22050 must give
        // exactly 4410 samples.
        ASSERT_EQ(samples.size(), static_cast<std::size_t>(recipe.Seconds * GameSounds::SampleRate)) << recipe.Id;
        float peak = 0.0F;
        double squares = 0.0;
        for (const float sample : samples) {
            ASSERT_TRUE(std::isfinite(sample)) << recipe.Id;
            peak = std::max(peak, std::abs(sample));
            squares += static_cast<double>(sample) * sample;
        }
        // Normalising brings any sound that is not silent to this peak; a recipe that renders only
        // zeros stays at 0 and fails here.
        EXPECT_NEAR(peak, 0.7F, 1e-4F) << recipe.Id;
        // The root mean square catches a clip whose peak is right but comes from a lone spike amid
        // near silence.
        EXPECT_GT(std::sqrt(squares / static_cast<double>(samples.size())), 0.02) << recipe.Id;
        if (recipe.Loop) {
            // Loops meet at silence, so their seam does not click.
            EXPECT_LT(std::abs(samples.front()), 1e-3F) << recipe.Id;
            EXPECT_LT(std::abs(samples.back()), 0.02F) << recipe.Id;
        }
        // Compares two renders sample for sample, which holds because the noise restarts from a
        // seed taken from the id.
        EXPECT_EQ(samples, RenderSound(recipe, GameSounds::SampleRate)) << recipe.Id << " is not deterministic";
    }
}

// Six samples make 12 data bytes behind a 44-byte header: 56 bytes in all, of which the RIFF size
// field counts 48.
TEST(GameSoundsTest, WavFilesAreSixteenBitMonoPcmOfTheSamples) {
    const std::vector<float> samples{0.0F, 0.5F, -0.5F, 1.0F, -1.0F, 2.0F};
    const auto bytes = EncodeWav(samples, 22050);
    ASSERT_EQ(bytes.size(), 44U + samples.size() * 2);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(ReadLittleEndian(bytes, 4, 4), bytes.size() - 8);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(ReadLittleEndian(bytes, 20, 2), 1U);  // PCM
    EXPECT_EQ(ReadLittleEndian(bytes, 22, 2), 1U);  // mono
    EXPECT_EQ(ReadLittleEndian(bytes, 24, 4), 22050U);
    EXPECT_EQ(ReadLittleEndian(bytes, 28, 4), 44100U);
    EXPECT_EQ(ReadLittleEndian(bytes, 34, 2), 16U);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(ReadLittleEndian(bytes, 40, 4), samples.size() * 2);
    // The cast to a signed 16-bit value restores the sign: the stored 0xC000 reads back as -16384.
    const auto sample = [&](std::size_t i) { return static_cast<std::int16_t>(ReadLittleEndian(bytes, 44 + 2 * i, 2)); };
    EXPECT_EQ(sample(0), 0);
    // 0.5 * 32767 is 16383.5, and lround takes halves away from zero, hence 16384 here and -16384
    // for the negative.
    EXPECT_EQ(sample(1), 16384);
    EXPECT_EQ(sample(2), -16384);
    EXPECT_EQ(sample(3), 32767);
    EXPECT_EQ(sample(4), -32767);
    EXPECT_EQ(sample(5), 32767);  // clipped, not wrapped
}

class GameSoundsSceneMusicTest : public Engine::Testing::EngineTest {};

TEST_F(GameSoundsSceneMusicTest, TheLobbyAndTheStoreStartTheirOwnMusic) {
    auto& owner = _engine.CreateObject("[GameRuntime]");
    AudioManager audio(GameSounds::CreateCatalog(), &owner, 24);
    audio.SceneLoaded(std::string(GameSounds::LobbyScene));
    ASSERT_NE(audio.CurrentMusic(), nullptr);
    EXPECT_EQ(audio.CurrentMusic()->Name(), GameSounds::LobbyMusic);
    // Loads the second scene into the same manager, so this covers a change of track and not just
    // a first start.
    audio.SceneLoaded(std::string(GameSounds::StoreScene));
    ASSERT_NE(audio.CurrentMusic(), nullptr);
    EXPECT_EQ(audio.CurrentMusic()->Name(), GameSounds::StoreMusic);
    EXPECT_TRUE(audio.IsMusicPlaying());
    EXPECT_TRUE(audio.PlayLocal(AudioPlaybackRequest::Sfx2D("checkout.cash-coin", 0.28F)));
    audio.Dispose();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Audio
