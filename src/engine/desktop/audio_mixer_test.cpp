/*
 * Checks the gain functions and the mixer without an audio device, by calling Mix directly on
 * small vectors. Most mixer tests use a rate of 100 for both buffer and output, so one output
 * frame reads exactly one source sample and the expected values can be worked out by hand. In the
 * interleaved output, index 2n is the left sample of frame n and 2n + 1 the right one.
 */
#include "engine/desktop/audio_mixer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Quorvane::Pellowick::Engine::Desktop {
namespace {

TEST(AudioMixerTest, DistanceAttenuationFollowsTheRolloff) {
    struct Case {
        AudioRolloffMode Mode;
        float Distance;
        float Expected;
    };
    // The range is 1 to 10 in each case. Linear at 5.5 is halfway, hence 0.5, and NAN is treated
    // like the maximum distance, hence 0.1.
    for (const Case& c :
         {Case{AudioRolloffMode::Logarithmic, 0.5f, 1.0f}, Case{AudioRolloffMode::Logarithmic, 1.0f, 1.0f},
          Case{AudioRolloffMode::Logarithmic, 2.0f, 0.5f}, Case{AudioRolloffMode::Logarithmic, 8.0f, 0.125f},
          Case{AudioRolloffMode::Logarithmic, 50.0f, 0.1f},  // held at the maximum distance (10)
          Case{AudioRolloffMode::Linear, 5.5f, 0.5f}, Case{AudioRolloffMode::Linear, 20.0f, 0.0f},
          Case{AudioRolloffMode::Logarithmic, NAN, 0.1f}}) {
        EXPECT_NEAR(DistanceAttenuation(c.Mode, c.Distance, 1.0f, 10.0f), c.Expected, 1e-5f) << c.Distance;
    }
}

TEST(AudioMixerTest, SpatialGainPansAgainstTheListenerAndBlendsWithFlat) {
    const Vec3 listener(0.0f);
    const Vec3 right = RightAxis();
    SpatialParameters flat{0.8f, 0.0f, AudioRolloffMode::Logarithmic, 1.0f, 100.0f};
    // With blend 0 the position has no influence: 50 units away still gives the plain volume,
    // exactly equal on both sides.
    EXPECT_EQ(SpatialGain(flat, {50, 0, 0}, listener, right), (StereoGain{0.8f, 0.8f}));

    SpatialParameters positional{1.0f, 1.0f, AudioRolloffMode::Logarithmic, 1.0f, 100.0f};
    // Straight ahead is at right angles to the right axis, so pan is 0, and distance 1 equals the
    // minimum, so nothing is attenuated.
    const StereoGain ahead = SpatialGain(positional, {0, 0, 1}, listener, right);
    EXPECT_NEAR(ahead.Left, 1.0f, 1e-5f);
    EXPECT_NEAR(ahead.Right, 1.0f, 1e-5f);
    // Fully right at distance 4: the attenuation is 1/4 and the panning factor sqrt2, about 0.354
    // on the right and nothing on the left.
    const StereoGain onTheRight = SpatialGain(positional, {4, 0, 0}, listener, right);
    EXPECT_NEAR(onTheRight.Left, 0.0f, 1e-5f);
    EXPECT_NEAR(onTheRight.Right, 0.25f * std::sqrt(2.0f), 1e-5f);
    const StereoGain onTheLeft = SpatialGain(positional, {-4, 0, 0}, listener, right);
    EXPECT_GT(onTheLeft.Left, onTheLeft.Right);

    SpatialParameters half = positional;
    half.SpatialBlend = 0.5f;
    // Half flat and half positional: the left is 0.5 + 0.5 * 0, the right 0.5 + 0.5 * 0.354, about
    // 0.677.
    const StereoGain blended = SpatialGain(half, {4, 0, 0}, listener, right);
    EXPECT_NEAR(blended.Left, 0.5f, 1e-5f);
    EXPECT_NEAR(blended.Right, 0.5f + 0.5f * 0.25f * std::sqrt(2.0f), 1e-5f);
}

// Sample i holds i / 100, so an output value at unit gain shows which source position was read.
std::shared_ptr<SampleBuffer> Ramp(std::size_t count) {
    auto buffer = std::make_shared<SampleBuffer>();
    buffer->SampleRate = 100;
    for (std::size_t i = 0; i < count; ++i) {
        buffer->Samples.push_back(static_cast<float>(i) / 100.0f);
    }
    return buffer;
}

TEST(AudioMixerTest, VoicesKeepTheirPositionAcrossFramesAndStopWhenDropped) {
    AudioMixer mixer(100);  // one source sample per output frame
    auto ramp = Ramp(10);
    // 0.03 seconds at rate 100 starts the reading at sample 3. Four frames then read samples 3 to
    // 6, with the right side at half gain.
    MixerVoice voice{7, ramp, 0.03, false, {1.0f, 0.5f}};
    mixer.SetVoices({&voice, 1});
    std::vector<float> out(4 * 2);
    mixer.Mix(out);
    EXPECT_NEAR(out[0], 0.03f, 1e-6f);
    EXPECT_NEAR(out[1], 0.015f, 1e-6f);
    EXPECT_NEAR(out[6], 0.06f, 1e-6f);

    voice.StartSeconds = 0.0;  // a known voice keeps reading where it was
    voice.Gain = {2.0f, 2.0f};
    mixer.SetVoices({&voice, 1});
    mixer.Mix(out);  // samples 7 to 9, then the end of a clip that does not loop
    // Sample 7 at the new gain of 2 is 0.14, which shows that the position was kept and the gain
    // replaced. Frame 2 reads sample 9, and frame 3 finds the end and stays silent.
    EXPECT_NEAR(out[0], 0.14f, 1e-6f);
    EXPECT_NEAR(out[4], 0.18f, 1e-6f);
    EXPECT_EQ(out[6], 0.0f);
    EXPECT_EQ(mixer.ActiveVoiceCount(), 0u);

    // A new key on the same buffer starts from its own time. Ten samples fill frames 0 to 9, so
    // frames 10 and 11 read samples 0 and 1 again.
    MixerVoice looping{8, ramp, 0.0, true, {1.0f, 1.0f}};
    mixer.SetVoices({&looping, 1});
    std::vector<float> longer(12 * 2);
    mixer.Mix(longer);
    EXPECT_NEAR(longer[10 * 2], 0.0f, 1e-6f);  // wrapped to the start
    EXPECT_NEAR(longer[11 * 2], 0.01f, 1e-6f);
    // An empty list removes the looping voice, which would otherwise go on without end.
    mixer.SetVoices({});
    mixer.Mix(out);
    for (float sample : out) {
        EXPECT_EQ(sample, 0.0f);
    }
}

TEST(AudioMixerTest, VoicesAddUpUnderTheMasterVolumeAndClip) {
    AudioMixer mixer(100);
    auto loud = std::make_shared<SampleBuffer>();
    loud->SampleRate = 100;
    loud->Samples.assign(8, 0.6f);
    // The left sums to 0.6 + 0.6 = 1.2 and the right to 0.6 + 0.15 = 0.75.
    const MixerVoice voices[] = {{1, loud, 0.0, false, {1, 1}}, {2, loud, 0.0, false, {1, 0.25f}}};
    mixer.SetVoices(voices);
    std::vector<float> out(2);
    mixer.Mix(out);
    EXPECT_EQ(out[0], 1.0f);  // 1.2 clipped
    EXPECT_NEAR(out[1], 0.75f, 1e-6f);
    mixer.SetMasterVolume(0.5f);
    mixer.Mix(out);
    // 1.2 * 0.5 = 0.6 shows that the master volume acts before the clipping; the other order would
    // give 0.5.
    EXPECT_NEAR(out[0], 0.6f, 1e-6f);
    EXPECT_NEAR(out[1], 0.375f, 1e-6f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Desktop

namespace Quorvane::Pellowick::Engine::Desktop {
namespace {

TEST(AudioMixerTest, TheOutputLevelMeasuresWhatWasMixedAndAnEmptyLoopIsSilent) {
    AudioMixer mixer(48000);
    auto constant = std::make_shared<SampleBuffer>();
    constant->SampleRate = 48000;
    constant->Samples.assign(48000, 0.5f);
    auto empty = std::make_shared<SampleBuffer>();
    // The looping voice with no samples has a length of zero, which could not be wrapped; it must
    // add nothing and leave the other voice untouched.
    const std::vector<MixerVoice> voices{{1, constant, 0.0, true, {1.0f, 1.0f}}, {2, empty, 0.0, true, {1.0f, 1.0f}}};
    mixer.SetVoices(voices);
    std::vector<float> out(2 * 256);
    mixer.Mix(out);
    mixer.Mix(out);
    for (float value : out) {
        EXPECT_FLOAT_EQ(value, 0.5f);
    }
    const MixerOutputLevel level = mixer.OutputLevel();
    EXPECT_EQ(level.Frames, 512U);
    // Two calls of 256 frames give 1024 samples of 0.25 when squared, a sum of 256. Divided by
    // 1024 and rooted, that is 0.5 again.
    EXPECT_NEAR(std::sqrt(level.SumOfSquares / (2.0 * static_cast<double>(level.Frames))), 0.5, 1e-6);
    EXPECT_FLOAT_EQ(level.Peak, 0.5f);
    mixer.SetVoices({});
    mixer.Mix(out);
    // The silent third call adds 256 frames but nothing to the sum of squares.
    EXPECT_EQ(mixer.OutputLevel().Frames, 768U);
    EXPECT_NEAR(mixer.OutputLevel().SumOfSquares, level.SumOfSquares, 1e-9);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Desktop
