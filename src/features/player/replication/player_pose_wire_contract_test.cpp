/*
 * Checks the text form of player poses in both directions and the numeric limits for poses and
 * filming cameras. The encode and decode cases share one codec built from the contract's own size
 * and depth limits, and compare whole strings or whole frames, so a changed member order, name or
 * rounding fails them. The bounds cases skip the codec and call the contract directly with values
 * on and just past the limits.
 */
#include "features/player/replication/player_pose_wire_contract.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Features::Player::Replication {
namespace {

using Shared::FilmingPose;
using Shared::PlayerPoseFrame;

const Networking::Protocol::JsonWireCodec Codec(PlayerPoseWireContract::PayloadDecodeLimitUtf8Bytes,
                                                PlayerPoseWireContract::PayloadMaxJsonDepth);

// A refused decode gives nullopt whatever TryDecode left in the payload.
std::optional<PlayerPosePayload> Decode(const std::string& text) {
    std::optional<PlayerPosePayload> payload;
    return PlayerPosePayload::TryDecode(Codec, text, payload) ? payload : std::nullopt;
}

TEST(PlayerPosePayloadTest, EncodesRoundedMembersInOrderAndLeavesDefaultsOut) {
    // Exact halves round to even: 62.5 mm -> 62, 187.5 mm -> 188, 102.5 tenths -> 102, -37.5 -> -38.
    const PlayerPoseFrame pose(7, 1.23456f, 0.0625f, 0.1875f, 10.25f, -3.75f, 5.0, 0.0f, 0.0f, 0.0f);
    const auto payload = PlayerPosePayload::FromPose(pose, 5.0, std::string("Ann"), std::nullopt);
    EXPECT_EQ(Codec.EncodePayload(payload), R"({"x":1.235,"y":0.062,"z":0.188,"yw":10.2,"p":-3.8,"t":5,"n":"Ann"})");

    // Zero members are left out one by one: cy appears without cx and cz. -45.06 is -450.6 tenths,
    // which rounds to -451 and is written as -45.1.
    const PlayerPoseFrame carrying(7, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, PlayerPoseFrame::NoSampleTime, 0.0f, -45.06f, 0.0f);
    const FilmingPose camera{1.0f, 2.0f, 3.0f, 90.0f, -10.0f};
    const auto withCarry = PlayerPosePayload::FromPose(carrying, std::nullopt, std::nullopt, camera);
    EXPECT_EQ(Codec.EncodePayload(withCarry), R"({"x":0,"y":0,"z":0,"yw":0,"p":0,"cy":-45.1,"fc":[1,2,3,90,-10]})");
}

TEST(PlayerPosePayloadTest, DecodesMissingMembersAsDefaultsAndRefusesMalformedText) {
    const auto minimal = Decode(R"({"x":1,"y":2,"z":3,"yw":4,"p":5,"extra":true})");
    ASSERT_TRUE(minimal);
    // The 9 comes from the caller, since the text has no member for it. The unknown member "extra"
    // does not make the decode fail.
    const auto pose = minimal->ToPose(9);
    EXPECT_EQ(pose, PlayerPoseFrame(9, 1, 2, 3, 4, 5, PlayerPoseFrame::NoSampleTime, 0, 0, 0));
    EXPECT_FALSE(minimal->DisplayName);
    EXPECT_FALSE(minimal->ValidFilming());

    const auto full =
        Decode(R"({"x":1,"y":2,"z":3,"yw":4,"p":5,"t":1.5,"n":"Bo","cx":1,"cy":2,"cz":3,"fc":[1,2,3,4,5]})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->ToPose(1), PlayerPoseFrame(1, 1, 2, 3, 4, 5, 1.5, 1, 2, 3));
    EXPECT_EQ(full->DisplayName, "Bo");
    EXPECT_EQ(full->ValidFilming(), (FilmingPose{1, 2, 3, 4, 5}));

    // A text passes this check by being refused or by decoding to a pose that the bounds refuse.
    for (const std::string text :
         {"", "[]", "not json", R"({"x":"1"})", R"({"n":5})", R"({"fc":{}})", R"({"x":1e400})"}) {
        const auto decoded = Decode(text);
        if (decoded) {
            // Overflowing numbers decode to infinity; the bounds refuse them.
            EXPECT_FALSE(PlayerPoseWireContract::IsWithinProtocolBounds(decoded->ToPose(1))) << text;
        }
    }
    // The wrapper adds 8 characters to the 4,100, which makes 4,108 bytes.
    EXPECT_FALSE(Decode(R"({"n":")" + std::string(4100, 'a') + R"("})"));  // over the 4,096-byte limit
}

TEST(PlayerPoseWireContractTest, ProtocolBoundsOfPosesAndFilmingCameras) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        PlayerPoseFrame Pose;
        bool Within;
    };
    // The limits themselves are allowed: 10000, 360, 89 and 180 pass, and half a unit more fails.
    // NaN needs its own row because every ordered comparison with it is false.
    const Case cases[] = {
        {PlayerPoseFrame(1, 10000.0f, -10000.0f, 10000.0f, -360.0f, 89.0f), true},
        {PlayerPoseFrame(1, 10000.5f, 0, 0, 0, 0), false},
        {PlayerPoseFrame(1, 0, 0, -10000.5f, 0, 0), false},
        {PlayerPoseFrame(1, 0, 0, 0, 360.5f, 0), false},
        {PlayerPoseFrame(1, 0, 0, 0, 0, 89.5f), false},
        {PlayerPoseFrame(1, 0, 0, 0, 0, -89.5f), false},
        {PlayerPoseFrame(1, nan, 0, 0, 0, 0), false},
        {PlayerPoseFrame(1, 0, 0, 0, 0, 0, -0.5), false},
        {PlayerPoseFrame(1, 0, 0, 0, 0, 0, 0.0, 180.0f, -180.0f, 0), true},
        {PlayerPoseFrame(1, 0, 0, 0, 0, 0, 0.0, 180.5f, 0, 0), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlayerPoseWireContract::IsWithinProtocolBounds(c.Pose), c.Within)
            << c.Pose.PositionX << " " << c.Pose.PositionZ << " " << c.Pose.Yaw << " " << c.Pose.Pitch;
    }

    EXPECT_TRUE(PlayerPoseWireContract::IsValidFilmingPose(FilmingPose{10000, -10000, 0, 360, -89}));
    EXPECT_FALSE(PlayerPoseWireContract::IsValidFilmingPose(FilmingPose{10001, 0, 0, 0, 0}));
    EXPECT_FALSE(PlayerPoseWireContract::IsValidFilmingPose(FilmingPose{0, 0, 0, 361, 0}));
    EXPECT_FALSE(PlayerPoseWireContract::IsValidFilmingPose(FilmingPose{0, 0, 0, 0, 89.5f}));
    EXPECT_FALSE(PlayerPoseWireContract::IsValidFilmingPose(FilmingPose{0, nan, 0, 0, 0}));
    // The list form needs exactly five numbers; four and six are refused although each value is in
    // range.
    EXPECT_FALSE(PlayerPoseWireContract::IsValidFilmingPose(std::vector<float>{0, 0, 0, 0}));
    EXPECT_FALSE(PlayerPoseWireContract::IsValidFilmingPose(std::vector<float>{0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Player::Replication
