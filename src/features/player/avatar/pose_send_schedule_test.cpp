/*
 * Checks the send schedule with plain numbers and no engine: rate limits, the remainder kept
 * between frames, the long-run send count, sequence wrapping and angle folding. Each test builds
 * its own schedule or calls the static fold, so no state passes between them.
 */
#include "features/player/avatar/pose_send_schedule.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/foundation/errors.hpp"
#include "features/player/shared/player_pose_frame.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {
namespace {

TEST(PoseSendScheduleTest, RateIsAcceptedFrom1To30AndKeptOtherwise) {
    PoseSendSchedule schedule;
    EXPECT_EQ(schedule.Rate(), 15.0f);
    // NaN and infinity fail the finite check, the rest the range check; the throw comes before the
    // assignment, so the default of 15 must survive each pass.
    for (const float rate :
         {0.5f, 31.0f, 0.0f, -5.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        try {
            schedule.ConfigureRate(rate);
            ADD_FAILURE() << rate;
        } catch (const Foundation::ArgumentOutOfRangeError& error) {
            EXPECT_EQ(error.ParamName(), "rate");
        }
        EXPECT_EQ(schedule.Rate(), 15.0f);
    }
    schedule.ConfigureRate(1.0f);
    EXPECT_EQ(schedule.Rate(), 1.0f);
    schedule.ConfigureRate(30.0f);
    EXPECT_EQ(schedule.Rate(), 30.0f);
}

TEST(PoseSendScheduleTest, ALongFrameSendsOnePoseAndKeepsTheRemainder) {
    PoseSendSchedule schedule;
    EXPECT_TRUE(schedule.Advance(0.5f));
    EXPECT_NEAR(schedule.Accumulator(), 0.5f - 7.0f / 15.0f, 1e-5f);  // 0.5 mod 1/15, about 0.0333
    // 0.0333 + 0.03 = 0.0633 is still under the interval of 0.0667; the next 0.004 lifts it to
    // 0.0673.
    EXPECT_FALSE(schedule.Advance(0.03f));
    EXPECT_TRUE(schedule.Advance(0.004f));
}

TEST(PoseSendScheduleTest, ShortFramesKeepTheLongRunRate) {
    PoseSendSchedule schedule;
    // 1/16 and 1/64 are exact in binary, so every fourth frame sends and the count can be compared
    // exactly.
    schedule.ConfigureRate(16.0f);
    int sent = 0;
    for (int i = 0; i < 640; ++i) {  // 10 s of 1/64 s frames
        sent += schedule.Advance(1.0f / 64.0f) ? 1 : 0;
    }
    EXPECT_EQ(sent, 160);

    schedule.ConfigureRate(15.0f);
    sent = 0;
    for (int i = 0; i < 600; ++i) {  // 10 s at 60 frames a second
        sent += schedule.Advance(1.0f / 60.0f) ? 1 : 0;
    }
    // 1/15 and 1/60 are rounded, so a send may slip by a frame; hence the tolerance of one.
    EXPECT_NEAR(sent, 150, 1);
}

TEST(PoseSendScheduleTest, SequenceStartsAt1AndWraps) {
    PoseSendSchedule schedule;
    EXPECT_EQ(schedule.TakeSequence(), 1u);
    EXPECT_EQ(schedule.TakeSequence(), 2u);
    schedule.Reset(std::numeric_limits<std::uint32_t>::max());
    const std::uint32_t wrapped = schedule.TakeSequence();
    EXPECT_EQ(wrapped, 0u);
    EXPECT_TRUE(Shared::PlayerPoseFrame::IsSequenceNewer(wrapped, std::numeric_limits<std::uint32_t>::max()));
    schedule.Reset();
    EXPECT_EQ(schedule.TakeSequence(), 1u);
}

TEST(PoseSendScheduleTest, CarryAnglesFoldIntoMinus180To180Inclusive) {
    // -180 folds to +180, because the open end of the range is the negative one.
    const std::pair<float, float> cases[] = {{0.0f, 0.0f},    {180.0f, 180.0f}, {-180.0f, 180.0f}, {190.0f, -170.0f},
                                             {359.5f, -0.5f}, {540.0f, 180.0f}, {-30.0f, -30.0f},  {720.0f, 0.0f}};
    for (const auto& [in, out] : cases) {
        EXPECT_NEAR(PoseSendSchedule::NormalizeCarryAngle(in), out, 1e-4f) << in;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Player::Client
