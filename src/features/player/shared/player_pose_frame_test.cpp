/*
 * Pins the value rules of pose samples and of the character animation state: wrap-around sequence
 * order, argument order, accepted ranges and supported schemas. Most tests run a table of edge
 * values through small predicates, so a new boundary usually needs just one more row.
 */
#include "features/player/shared/character_animation_state.hpp"
#include "features/player/shared/player_pose_frame.hpp"

#include "core/foundation/errors.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace Quorvane::Pellowick::Features::Player::Shared {
namespace {

TEST(PlayerPoseFrameTest, SequenceComparisonWrapsAround) {
    struct Case {
        std::uint32_t candidate;
        std::uint32_t baseline;
        bool newer;
    };
    // The difference is taken modulo 2^32 and read as signed. 0 - 4294967295 wraps to 1, so 0 is
    // newer; 2147483648 - 0 reads as the lowest negative number, so it is not, while 2147483647 is
    // the largest step that still counts as newer.
    const Case cases[] = {
        {5, 5, false},
        {0, 4'294'967'295u, true},
        {2'147'483'648u, 0, false},
        {2'147'483'647u, 0, true},
        {4, 5, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlayerPoseFrame::IsSequenceNewer(c.candidate, c.baseline), c.newer)
            << c.candidate << " vs " << c.baseline;
        // The animation state has its own comparison; running it on the same rows keeps the two in
        // agreement.
        EXPECT_EQ(CharacterAnimationState::IsActionSequenceNewer(c.candidate, c.baseline), c.newer);
    }
}

// All these parameters are numbers, so a swapped order would still compile. Distinct values make
// it visible: 6.5 must land in the sample time, and 7, 8, 9 in the carry angles.
TEST(PlayerPoseFrameTest, ConstructorTakesSampleTimeBeforeCarryAngles) {
    const PlayerPoseFrame pose(7, 1, 2, 3, 4, 5, 6.5, 7, 8, 9);
    EXPECT_EQ(pose.Sequence, 7u);
    EXPECT_EQ(pose.SampleTimeSeconds, 6.5);
    EXPECT_EQ(pose.CarryPitch, 7.0f);
    EXPECT_EQ(pose.CarryYaw, 8.0f);
    EXPECT_EQ(pose.CarryRoll, 9.0f);
}

TEST(PlayerPoseFrameTest, SampleTimeAndFiniteness) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        PlayerPoseFrame pose;
        bool hasSampleTime;
        bool finite;
    };
    // The two expectations are independent. A sample time of 1000000001 or infinity counts as
    // present yet is not finite in the sense of IsFinite, while -1 is absent yet valid. A position
    // of 1000000 and a yaw of 720 pass because only carry angles have a limit, with 180 itself
    // included.
    const Case cases[] = {
        {PlayerPoseFrame(1, 0, 0, 0, 0, 0, -1.0), false, true},
        {PlayerPoseFrame(1, 0, 0, 0, 0, 0, -0.5), false, false},
        {PlayerPoseFrame(1, 0, 0, 0, 0, 0, 1'000'000'001.0), true, false},
        {PlayerPoseFrame(1, 0, 0, 0, 0, 0, 0.0), true, true},
        {PlayerPoseFrame(1, 0, 0, 0, 0, 0, 1'000'000'000.0), true, true},
        {PlayerPoseFrame(1, 0, 0, 0, 0, 0, std::numeric_limits<double>::infinity()), true, false},
        {PlayerPoseFrame(1, 0, 0, 0, 0, 0, -1.0, 0, 0, 180.0f), false, true},
        {PlayerPoseFrame(1, 0, 0, 0, 0, 0, -1.0, -180.0f, 0, -180.0f), false, true},
        {PlayerPoseFrame(1, 0, 0, 0, 0, 0, -1.0, 0, 180.5f, 0), false, false},
        {PlayerPoseFrame(1, 1'000'000.0f, 0, 0, 720.0f, 0, -1.0), false, true},
        {PlayerPoseFrame(1, nan, 0, 0, 0, 0, -1.0), false, false},
        {PlayerPoseFrame(1, 0, 0, 0, 0, inf, -1.0), false, false},
        {PlayerPoseFrame(1, 0, 0, 0, 0, 0, -1.0, nan, 0, 0), false, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].pose.HasSampleTime(), cases[i].hasSampleTime) << i;
        EXPECT_EQ(cases[i].pose.IsFinite(), cases[i].finite) << i;
    }
}

TEST(PlayerPoseFrameTest, RemotePoseNeedsPlayerId) {
    for (const char* id : {"", " ", "\t\n"}) {
        try {
            RemotePlayerPoseFrame frame(id, PlayerPoseFrame{});
            // Reached only when the constructor did not throw for a blank id.
            FAIL() << "accepted '" << id << "'";
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_STREQ(error.what(), "A remote pose requires a player ID.");
            EXPECT_EQ(error.ParamName(), "playerId");
        }
    }
    const RemotePlayerPoseFrame frame("player.1", PlayerPoseFrame(3, 1, 2, 3, 0, 0), "Ann");
    EXPECT_EQ(frame.PlayerId(), "player.1");
    EXPECT_EQ(frame.Pose().Sequence, 3u);
    EXPECT_EQ(frame.DisplayName(), "Ann");
}

TEST(PlayerPoseFrameTest, SupportedSchemas) {
    EXPECT_FALSE(PlayerPoseSchemas::IsSupported(0));
    EXPECT_TRUE(PlayerPoseSchemas::IsSupported(1));
    EXPECT_TRUE(PlayerPoseSchemas::IsSupported(2));
    EXPECT_FALSE(PlayerPoseSchemas::IsSupported(3));
    EXPECT_EQ(PlayerPoseSchemas::StateTypeId, 1000);
}

TEST(CharacterAnimationStateTest, Validity) {
    EXPECT_TRUE(CharacterAnimationState::Idle().IsValid());
    CharacterAnimationState state;
    state.ActionType = CharacterAnimationActionType::Repair;
    EXPECT_TRUE(state.IsValid());
    // The cast produces a number that IsValid must refuse, as could arrive from outside the enum's
    // named values.
    state.ActionType = static_cast<CharacterAnimationActionType>(6);
    EXPECT_FALSE(state.IsValid());
    EXPECT_FALSE(CharacterAnimationState::Idle().WithMovementSpeed(-0.1f).IsValid());
    EXPECT_FALSE(CharacterAnimationState::Idle().WithMovementSpeed(std::numeric_limits<float>::infinity()).IsValid());
    CharacterAnimationState negativeTick;
    negativeTick.ActionStartTick = -1;
    EXPECT_FALSE(negativeTick.IsValid());

    // Changing the speed must carry the other fields over, so several are set to non-default
    // values first.
    CharacterAnimationState carrying;
    carrying.IsCarrying = true;
    carrying.TargetId = "box.1";
    carrying.ActionSequence = 9;
    const CharacterAnimationState moved = carrying.WithMovementSpeed(2.5f);
    EXPECT_EQ(moved.MovementSpeed, 2.5f);
    EXPECT_EQ(moved.TargetId, "box.1");
    EXPECT_EQ(moved.ActionSequence, 9u);
    EXPECT_TRUE(moved.IsCarrying);
}

TEST(CharacterAnimationStateTest, MotionSampleValidity) {
    // Local velocity may be negative in the first field, but the third must not be: -0.01 is
    // refused.
    EXPECT_TRUE((CharacterMotionSample{-1.0f, 2.0f, 2.2f, false}.IsValid()));
    EXPECT_FALSE((CharacterMotionSample{0.0f, 0.0f, -0.01f, false}.IsValid()));
    EXPECT_FALSE((CharacterMotionSample{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, false}.IsValid()));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Player::Shared
