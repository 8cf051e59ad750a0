/*
 * Steps the engine by fixed frame times and checks what sources and listeners report afterwards.
 * Most source tests share a one-second clip and a source that does not start by itself. Frames of
 * 0.25 s are exact in binary, so positions can be compared without a tolerance.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "engine/audio/audio_listener.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

class AudioSourceTest : public Testing::EngineTest {
protected:
    std::shared_ptr<AudioClip> _second = std::make_shared<AudioClip>("second", 1.0);

    AudioSource& MakeSource() {
        auto& source = _engine.CreateObject("Speaker").AddComponent<AudioSource>();
        // Adding the component to an active object has already enabled it, but without a clip that
        // Play did nothing. Switching the flag off matters for later enables.
        source.SetPlayOnAwake(false);
        return source;
    }
};

TEST_F(AudioSourceTest, ClipPlaysForItsLengthOfRealTimeFromTheNextFrame) {
    auto& source = MakeSource();
    source.SetClip(_second);
    // At scale 0 the scaled time stands still, so progress here proves that the unscaled time is
    // used.
    _engine.Time().SetTimeScale(0.0);  // audio follows real time
    source.Play();
    EXPECT_TRUE(source.IsPlaying());
    StepFrames(3, 0.25);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_DOUBLE_EQ(source.Time(), 0.75);
    // The fourth quarter brings the position to exactly 1.0. Reaching the length counts as the
    // end, and the position goes back to 0.
    StepFrames(1, 0.25);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_DOUBLE_EQ(source.Time(), 0.0);
}

TEST_F(AudioSourceTest, LoopingClipWrapsAndGlobalPauseHoldsTime) {
    auto& source = MakeSource();
    source.SetClip(_second);
    source.SetLoop(true);
    source.Play();
    // Five quarters make 1.25 s: the fourth frame wraps to 0 and the fifth leaves 0.25.
    StepFrames(5, 0.25);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_DOUBLE_EQ(source.Time(), 0.25);
    // The global pause only withholds time. It does not touch the source's own paused flag, so
    // IsPlaying stays true.
    _engine.Audio().SetGlobalPause(true);
    StepFrames(4, 0.25);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_DOUBLE_EQ(source.Time(), 0.25);
}

TEST_F(AudioSourceTest, OneShotsEndOnTheirOwnAndStopOrDisableEndsEverything) {
    auto& source = MakeSource();
    source.PlayOneShot(std::make_shared<AudioClip>("short", 0.1), 0.5f);
    source.PlayOneShot(_second);
    ASSERT_EQ(source.OneShots().size(), 2u);
    EXPECT_FLOAT_EQ(source.OneShots()[0].VolumeScale, 0.5f);
    // One frame of 0.2 s outlasts the 0.1 s clip but not the one-second one. The source still
    // counts as playing although it has no main clip.
    StepFrames(1, 0.2);
    ASSERT_EQ(source.OneShots().size(), 1u);
    EXPECT_TRUE(source.IsPlaying());
    source.Stop();
    EXPECT_FALSE(source.IsPlaying());

    source.SetClip(_second);
    source.Play();
    // Deactivating the object reaches OnDisable, which stops the source.
    source.Object().SetActive(false);
    EXPECT_FALSE(source.IsPlaying());
    source.Play();  // an inactive source cannot play
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioSourceTest, PlayOnAwakeAndClampedVolumes) {
    auto& object = _engine.CreateObject("Awake");
    // The object is inactive while the clip is set, because OnEnable would otherwise run first and
    // find nothing to play.
    object.SetActive(false);
    auto& source = object.AddComponent<AudioSource>();
    source.SetClip(_second);
    object.SetActive(true);
    EXPECT_TRUE(source.IsPlaying());
    source.SetVolume(2.0f);
    EXPECT_EQ(source.Volume(), 1.0f);
    source.SetVolume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(source.Volume(), 0.0f);
    source.SetClip(std::make_shared<AudioClip>("other", 2.0));
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioSourceTest, OneListenerIsHeardAndASecondOneWarns) {
    auto& first = _engine.CreateObject("Camera").AddComponent<AudioListener>();
    EXPECT_EQ(_engine.Audio().Listener(), &first);
    auto& second = _engine.CreateObject("Other camera").AddComponent<AudioListener>();
    EXPECT_EQ(_engine.Audio().Listener(), &first);
    EXPECT_TRUE(_logSink->Contains("[Audio] There are 2 audio listeners enabled"));
    // The second listener is heard without registering again, since it has been next in the list
    // all along.
    first.SetEnabled(false);
    EXPECT_EQ(_engine.Audio().Listener(), &second);
    second.Object().DestroyImmediate();
    EXPECT_EQ(_engine.Audio().Listener(), nullptr);
}

TEST(AudioClip, RefusesANegativeLength) {
    EXPECT_THROW(AudioClip("bad", -1.0), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(AudioClip("bad", std::numeric_limits<double>::infinity()), Foundation::ArgumentOutOfRangeError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
