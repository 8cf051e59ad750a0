// The engine's audio sources become mixer voices, heard from the listener.

#include "engine/desktop/desktop_audio.hpp"

#include <gtest/gtest.h>

#include "engine/audio/audio_listener.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {
namespace {

// Sets up an engine with one listener and an output that has samples for "beep" and "click". A
// clip by another name has nothing to play.
class DesktopAudioTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        Engine::Testing::EngineTest::SetUp();
        // The hint must come before DesktopAudio is made, because SDL picks its audio driver when
        // the audio subsystem starts.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");  // no sound card needed
        _audio = std::make_unique<DesktopAudio>();
        _audio->SetSamples("beep", SampleBuffer::Tone(440.0f, 2.0));
        _audio->SetSamples("click", SampleBuffer::Tone(2000.0f, 0.1));
        _engine.CreateObject("Listener").AddComponent<AudioListener>();
    }

    // The clip carries just a name and a length; the name "beep" links it to the samples
    // registered in SetUp.
    AudioSource& Source(Vec3 position, float blend) {
        SceneObject& object = _engine.CreateObject("Speaker");
        object.GetTransform().SetPosition(position);
        auto& source = object.AddComponent<AudioSource>();
        source.SetSpatialBlend(blend);
        source.SetPlayOnAwake(false);
        source.SetClip(std::make_shared<AudioClip>("beep", 2.0));
        return source;
    }

    std::unique_ptr<DesktopAudio> _audio;
};

TEST_F(DesktopAudioTest, PlayingSourcesBecomeVoicesWithTheirSpatialGain) {
    AudioSource& right = Source({4, 0, 0}, 1.0f);
    AudioSource& flat = Source({-50, 0, 0}, 0.0f);
    Source({0, 0, 1}, 1.0f);  // not playing
    right.Play();
    flat.SetVolume(0.5f);
    flat.Play();
    StepFrames(1, 0.25);
    _audio->Sync(_engine);
    ASSERT_EQ(_audio->LastVoices().size(), 2u);
    const MixerVoice& positional = _audio->LastVoices()[0];
    EXPECT_NEAR(positional.StartSeconds, 0.25, 1e-9);
    EXPECT_NEAR(positional.Gain.Left, 0.0f, 1e-5f);
    // The source is 4 units to the right: a quarter for the distance times the square root of 2
    // for a full pan gives about 0.354, with nothing on the left. The flat source, at blend 0,
    // keeps its volume of 0.5 on both sides.
    EXPECT_NEAR(positional.Gain.Right, 0.25f * std::sqrt(2.0f), 1e-5f);
    EXPECT_EQ(_audio->LastVoices()[1].Gain, (StereoGain{0.5f, 0.5f}));
    EXPECT_EQ(_audio->Mixer().ActiveVoiceCount(), 2u);

    right.PlayOneShot(std::make_shared<AudioClip>("click", 0.1), 0.5f);
    right.PlayOneShot(std::make_shared<AudioClip>("unknown", 0.1));  // no samples: silent
    _audio->Sync(_engine);
    ASSERT_EQ(_audio->LastVoices().size(), 3u);
    // The one-shot at half volume halves 0.25 to 0.125. Its voice follows its source's own, so the
    // flat source moves to index 2. The "unknown" clip adds no voice.
    EXPECT_NEAR(_audio->LastVoices()[1].Gain.Right, 0.125f * std::sqrt(2.0f), 1e-5f);
    EXPECT_NE(_audio->LastVoices()[1].Key, _audio->LastVoices()[0].Key);

    _engine.Audio().SetGlobalPause(true);
    _audio->Sync(_engine);
    EXPECT_TRUE(_audio->LastVoices().empty());
    _engine.Audio().SetGlobalPause(false);
    right.Stop();
    flat.Pause();
    _audio->Sync(_engine);
    EXPECT_TRUE(_audio->LastVoices().empty());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Desktop
