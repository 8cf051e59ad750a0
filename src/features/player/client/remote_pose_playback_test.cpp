/*
 * Checks the playback through a small driver that feeds each result back in as the presented body,
 * so corrections and snaps react to what was shown before. Most tests initialize at time zero,
 * push frames with chosen sequences and sample times, tick, and then look at the output or the
 * buffer state. Others call Sample directly to check positions and velocities at exact times. The
 * expected numbers follow from the default tuning, so changing those defaults changes the results.
 */
#include "features/player/client/remote_pose_playback.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Quorvane::Pellowick::Features::Player::Client {
namespace {

using Engine::Vec3;
using Shared::PlayerPoseFrame;

// Leaving out the sample time selects timing by arrival; y, z and both angles stay zero.
PlayerPoseFrame At(std::uint32_t sequence, float x, double sampleTime = PlayerPoseFrame::NoSampleTime) {
    return PlayerPoseFrame(sequence, x, 0.0f, 0.0f, 0.0f, 0.0f, sampleTime);
}

// Drives a playback the way the presenter does, keeping the presented body.
class PlaybackDriver {
public:
    RemotePosePlayback Playback;
    PresentedBody Body;
    RemotePoseFrameOutput Last;

    void Initialize(const PlayerPoseFrame& pose) { Body.Position = Playback.Initialize(pose).Position; }
    bool Push(const PlayerPoseFrame& pose) { return Playback.PushPose(pose, Body); }
    const RemotePoseFrameOutput& Tick(double dt) {
        // The clock has to move before Step, which reads the age of the newest pose from it.
        // LookLocalRotation is never set here, so the look correction stays at identity.
        Playback.AdvanceClock(dt);
        Last = Playback.Step(dt, Body);
        Body.Position = Last.Position;
        Body.Rotation = Last.Rotation;
        return Last;
    }
};

TEST(RemotePosePlaybackTest, SteadyFifteenHertzKeepsTheBackTime) {
    PlaybackDriver driver;
    driver.Initialize(At(1, 0.0f, 0.0));
    std::uint32_t sequence = 1;
    for (int frame = 1; frame <= 240; ++frame) {
        driver.Tick(1.0 / 60.0);
        // One pose every fourth tick at 60 Hz is 15 Hz. After 60 poses the mean has moved from 0.1
        // to about 0.0667, still below the back time, which therefore decides the delay.
        if (frame % 4 == 0) {
            ++sequence;
            ASSERT_TRUE(driver.Push(At(sequence, 0.1f * static_cast<float>(sequence), frame / 60.0)));
        }
    }
    EXPECT_NEAR(driver.Playback.MeanInterval(), 1.0 / 15.0, 1e-3);
    EXPECT_NEAR(driver.Playback.Jitter(), 0.0, 1e-3);
    EXPECT_DOUBLE_EQ(driver.Playback.InterpolationDelay(), 0.15);
    EXPECT_LE(driver.Playback.BufferedPoseCount(), 4u);
    EXPECT_FALSE(driver.Last.Teleported);
}

TEST(RemotePosePlaybackTest, JitterRaisesTheDelayButNeverAboveTheCap) {
    for (const double maximumLatency : {0.2, 0.6}) {
        PlaybackDriver driver;
        driver.Initialize(At(1, 0.0f, 0.0));
        std::uint32_t sent = 1;
        std::uint32_t state = 12345;
        double nextArrival = 0.0;
        double highest = 0.0;
        for (int frame = 1; frame <= 600; ++frame) {
            driver.Tick(1.0 / 60.0);
            const double now = frame / 60.0;
            if (now >= nextArrival) {
                // Samples every 1/15 s arrive in order, each after a pseudo-random extra latency.
                ++sent;
                driver.Push(At(sent, 0.05f * static_cast<float>(sent), sent / 15.0));
                // The fixed seed makes every run identical. The unsigned product wraps by
                // definition, and the upper 24 bits divided by 2^24 give a fraction in [0, 1) of
                // the maximum latency.
                state = state * 1664525u + 1013904223u;
                nextArrival = sent / 15.0 + maximumLatency * static_cast<double>(state >> 8) / double(1u << 24);
            }
            highest = std::max(highest, driver.Playback.InterpolationDelay());
            ASSERT_LE(driver.Playback.InterpolationDelay(), RemotePosePlayback::MaximumInterpolationDelay);
        }
        // Above 0.16 shows that jitter has lifted the delay off its 0.15 floor, so the cap was not
        // checked against an idle value.
        EXPECT_GT(highest, 0.16) << maximumLatency;
    }
}

TEST(RemotePosePlaybackTest, FarPoseTeleportsOnTheNextTick) {
    // 4.0 is exactly the default snap distance and must already teleport, because the comparison
    // includes equality.
    for (const float x : {4.0f, 10.0f}) {
        PlaybackDriver driver;
        driver.Initialize(At(1, 0.0f, 0.0));
        driver.Tick(1.0 / 60.0);
        ASSERT_TRUE(driver.Push(At(2, x, 0.05)));
        EXPECT_TRUE(driver.Playback.SnapPending());
        const auto& out = driver.Tick(1.0 / 60.0);
        EXPECT_TRUE(out.Teleported);
        EXPECT_EQ(out.Position, Vec3(x, 0.0f, 0.0f));
        EXPECT_EQ(out.Velocity, Vec3(0.0f));
        // The first tick uses up the pending snap, so the teleport is reported just once.
        EXPECT_FALSE(driver.Tick(1.0 / 60.0).Teleported);
    }
}

TEST(RemotePosePlaybackTest, FarFromThePresentedBodyAlsoTeleports) {
    PlaybackDriver driver;
    driver.Initialize(At(1, 0.0f, 0.0));
    // The new pose is only 0.1 m from the previous one but 4.1 m from the body, so the second
    // distance check alone triggers the snap.
    driver.Body.Position = Vec3(-4.0f, 0.0f, 0.0f);  // somewhere else moved the body
    ASSERT_TRUE(driver.Push(At(2, 0.1f, 0.05)));
    EXPECT_TRUE(driver.Tick(1.0 / 60.0).Teleported);
}

TEST(RemotePosePlaybackTest, LongGapRestartsWithoutAJumpAndTheCorrectionFades) {
    struct Case {
        const char* name;
        double tickBeforePush;
        double sampleTime;
    };
    // Each case passes the 0.75 s recovery limit on one time line only: 0.8 s of local clock
    // against 0.2 s of sample time, then 0.05 s against 0.9 s.
    const Case cases[] = {
        {"arrival gap", 0.8, 0.2},
        {"sender time gap", 0.05, 0.9},
    };
    for (const auto& c : cases) {
        PlaybackDriver driver;
        driver.Initialize(At(1, 0.0f, 0.0));
        driver.Body.Position = Vec3(1.0f, 0.0f, 0.0f);  // presented somewhere off the new pose
        for (double t = 0.0; t < c.tickBeforePush - 1e-9; t += 0.05) {
            // Only the clock advances. A full tick would run Step and pull the body back to the
            // first pose at x = 0.
            driver.Playback.AdvanceClock(0.05);
        }
        ASSERT_TRUE(driver.Push(At(2, 3.0f, c.sampleTime))) << c.name;
        EXPECT_EQ(driver.Playback.BufferedPoseCount(), 1u) << c.name;
        // The body at 1 minus the new pose at 3 gives -2, which is under the snap distance and so
        // becomes a fading correction.
        EXPECT_NEAR(driver.Playback.PositionError().x, -2.0f, 1e-5) << c.name;
        const Vec3 before = driver.Body.Position;
        const auto& first = driver.Tick(1.0 / 60.0);
        EXPECT_FALSE(first.Teleported);
        // One tick may remove only the share 1 - exp(-14/60), about 0.21, of the 2 m error, so
        // roughly 0.42 m.
        EXPECT_LT(glm::distance(first.Position, before), 2.0f * (1.0f - std::exp(-14.0f / 60.0f)) + 1e-4f) << c.name;
        for (int i = 0; i < 60; ++i) {
            driver.Tick(1.0 / 60.0);
        }
        EXPECT_NEAR(driver.Last.Position.x, 3.0f, 1e-3f) << c.name;
    }
}

TEST(RemotePosePlaybackTest, RejectsOldSequencesAndOldTimes) {
    PlaybackDriver driver;
    EXPECT_FALSE(driver.Push(At(1, 0.0f, 0.0))) << "before Initialize";
    driver.Initialize(At(10, 0.0f, 1.0));
    EXPECT_FALSE(driver.Push(At(10, 0.1f, 1.1)));
    EXPECT_FALSE(driver.Push(At(9, 0.1f, 1.1)));
    EXPECT_FALSE(driver.Push(At(11, 0.1f, 1.0))) << "same source, same time";
    EXPECT_FALSE(driver.Push(At(11, 0.1f, 0.9))) << "same source, earlier time";
    EXPECT_FALSE(driver.Push(PlayerPoseFrame(11, NAN, 0, 0, 0, 0, 1.1)));
    // Rejected frames must not touch the stored sequence; otherwise the valid frame 11 below would
    // be refused as a repeat.
    EXPECT_EQ(driver.Playback.LastSequence(), 10u);
    EXPECT_TRUE(driver.Push(At(11, 0.1f, 1.05)));
    EXPECT_EQ(driver.Playback.LastSequence(), 11u);
}

TEST(RemotePosePlaybackTest, SequenceAcceptedAcrossTheWrap) {
    PlaybackDriver driver;
    // This is the largest 32-bit value, so the following sequence number is 0 and has to count as
    // newer.
    driver.Initialize(At(4'294'967'295u, 0.0f, 0.0));
    EXPECT_TRUE(driver.Push(At(0, 0.1f, 0.05)));
}

TEST(RemotePosePlaybackTest, SingleBufferedPoseStandsStill) {
    PlaybackDriver driver;
    driver.Initialize(PlayerPoseFrame(1, 2.0f, 1.0f, -3.0f, 90.0f, 10.0f, 5.0));
    // This is a full second of ticks, far beyond the extrapolation window, yet a lone pose gives
    // no speed to extrapolate with. Exact equality holds because the corrections are zero.
    for (int i = 0; i < 30; ++i) {
        const auto& out = driver.Tick(1.0 / 30.0);
        ASSERT_EQ(out.Position, Vec3(2.0f, 1.0f, -3.0f));
        ASSERT_EQ(out.Velocity, Vec3(0.0f));
    }
    EXPECT_NEAR(driver.Last.Pitch, 10.0f, 1e-3f);
    EXPECT_NEAR(Engine::EulerAngles(driver.Last.Rotation).y, 90.0f, 1e-3f);
}

TEST(RemotePosePlaybackTest, InterpolatesAndLimitsTheVelocity) {
    PlaybackDriver driver;
    driver.Initialize(At(1, 0.0f, 0.0));
    ASSERT_TRUE(driver.Push(At(2, 1.0f, 0.1)));
    const auto half = driver.Playback.Sample(0.05);
    EXPECT_FALSE(half.Extrapolating);
    EXPECT_NEAR(half.Pose.Position.x, 0.5f, 1e-5f);
    EXPECT_NEAR(half.Velocity.x, 7.5f, 1e-4f) << "10 m/s shortened to the presentation limit";
    EXPECT_EQ(driver.Playback.Sample(-1.0).Pose.Position, Vec3(0.0f));
}

TEST(RemotePosePlaybackTest, ExtrapolationFadesToAStop) {
    PlaybackDriver driver;
    driver.Initialize(At(1, 0.0f, 0.0));
    ASSERT_TRUE(driver.Push(At(2, 0.1f, 0.1)));  // 1 m/s
    // The window is 0.15 s, so 0.075 s past the last pose is the end of full speed: 0.1 + 0.075 =
    // 0.175. At 0.1125 s half of the slow-down is over, and from 0.15 s on the travel stays at
    // 0.1125 m.
    const auto fullSpeed = driver.Playback.Sample(0.1 + 0.075);
    EXPECT_TRUE(fullSpeed.Extrapolating);
    EXPECT_NEAR(fullSpeed.Pose.Position.x, 0.175f, 1e-5f);
    EXPECT_NEAR(fullSpeed.Velocity.x, 1.0f, 1e-5f);
    const auto slowing = driver.Playback.Sample(0.1 + 0.1125);
    EXPECT_NEAR(slowing.Velocity.x, 0.5f, 1e-4f);
    for (const double past : {0.15, 1.0}) {
        const auto stopped = driver.Playback.Sample(0.1 + past);
        EXPECT_NEAR(stopped.Pose.Position.x, 0.1f + 0.1125f, 1e-5f) << past;
        EXPECT_NEAR(stopped.Velocity.x, 0.0f, 1e-5f) << past;
    }
    RemotePoseTuning noExtrapolation;
    noExtrapolation.MaximumExtrapolationTime = 0.0;
    // New tuning applies to the poses already buffered: with no window, Sample stays on the last
    // pose.
    driver.Playback.SetTuning(noExtrapolation);
    EXPECT_NEAR(driver.Playback.Sample(0.3).Pose.Position.x, 0.1f, 1e-6f);
}

TEST(RemotePosePlaybackTest, PosesWithoutSampleTimeAreTimedByArrival) {
    PlaybackDriver driver;
    driver.Initialize(At(1, 0.0f));
    ASSERT_TRUE(driver.Push(At(2, 0.1f)));
    // No clock time passes between the two frames, so the gap is zero and the minimum interval
    // applies.
    EXPECT_NEAR(driver.Playback.Poses().back().Time, 1.0 / 15.0, 1e-12) << "at least 1/15 s apart";
    driver.Tick(0.2);
    ASSERT_TRUE(driver.Push(At(3, 0.2f)));
    EXPECT_NEAR(driver.Playback.Poses().back().Time, 1.0 / 15.0 + 0.2, 1e-9);
    EXPECT_FALSE(driver.Playback.UsesSourceTime());
}

TEST(RemotePosePlaybackTest, ChangeOfTimeSourceRestartsTheBuffer) {
    PlaybackDriver driver;
    driver.Initialize(At(1, 0.0f));
    ASSERT_TRUE(driver.Push(At(2, 0.1f)));
    // 0.01 is earlier than the buffered 1/15, but times from different sources are not compared,
    // so the frame is accepted and starts a new buffer.
    ASSERT_TRUE(driver.Push(At(3, 0.2f, 0.01)));
    EXPECT_EQ(driver.Playback.BufferedPoseCount(), 1u);
    EXPECT_TRUE(driver.Playback.UsesSourceTime());
}

TEST(RemotePosePlaybackTest, LongFrameResetsAndNextPoseRestarts) {
    PlaybackDriver driver;
    driver.Initialize(At(1, 0.0f, 0.0));
    ASSERT_TRUE(driver.Push(At(2, 0.1f, 0.1)));
    ASSERT_TRUE(driver.Push(At(3, 0.2f, 0.2)));
    // A frame of 0.8 s is over the recovery limit, so Step drops all but the newest of the three
    // poses.
    driver.Tick(0.8);
    EXPECT_EQ(driver.Playback.BufferedPoseCount(), 1u);
    EXPECT_EQ(driver.Last.Velocity, Vec3(0.0f));
    ASSERT_TRUE(driver.Push(At(4, 0.3f, 0.3)));
    EXPECT_EQ(driver.Playback.BufferedPoseCount(), 1u) << "reset on the next pose";
}

TEST(RemotePosePlaybackTest, BufferNeverExceedsItsCapacity) {
    PlaybackDriver driver;
    driver.Initialize(At(1, 0.0f, 0.0));
    // With no ticks, playback stays at -0.15. The last sample time, 0.316, is 0.316 s off the
    // expected point, under the 0.35 limit, so no push restarts the buffer and 79 poses compete
    // for 32 places.
    for (std::uint32_t i = 2; i < 80; ++i) {
        // Sample times stay within the resync tolerance of the (still) playback time.
        driver.Push(At(i, 0.0f, 0.004 * i));
        ASSERT_LE(driver.Playback.BufferedPoseCount(), RemotePosePlayback::BufferCapacity);
    }
    EXPECT_EQ(driver.Playback.BufferedPoseCount(), RemotePosePlayback::BufferCapacity);
}

TEST(RemotePosePlaybackTest, SignedDegrees) {
    EXPECT_EQ(NormalizeSignedDegrees(180.0f), 180.0f);
    // The lower bound is excluded, so both half turns give the same value.
    EXPECT_EQ(NormalizeSignedDegrees(-180.0f), 180.0f);
    EXPECT_EQ(NormalizeSignedDegrees(270.0f), -90.0f);
    EXPECT_EQ(NormalizeSignedDegrees(-30.0f), -30.0f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Player::Client
