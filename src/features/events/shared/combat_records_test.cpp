/*
 * Checks the ragdoll pose codec and the knock-down state at their limits. SamplePose supplies a
 * valid pose that touches both position limits; the tests encode it, then alter single values and
 * expect a refusal. A state that carries a pose also goes through JSON and must come back equal.
 */
#include "features/events/shared/combat_records.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/crypto/base64.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Combat::Shared {
namespace {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

std::array<RagdollBone, CombatWire::BoneCount> SamplePose() {
    std::array<RagdollBone, CombatWire::BoneCount> pose{};
    for (std::size_t i = 0; i < pose.size(); ++i) {
        // The index is unsigned, so small values wrap before the cast brings them back: bone 0
        // gets -2000 and bone 10 gets 1970, all within the limit of 4000.
        const auto v = static_cast<std::int16_t>(i * 397 - 2000);
        pose[i].Position = {v, static_cast<std::int16_t>(-v), static_cast<std::int16_t>(i == 0 ? 4000 : -4000)};
        pose[i].Rotation = {0.5F, -0.5F, 0.5F, 0.5F};
    }
    pose[3].Rotation = {0.0F, 0.0F, 0.0F, 1.0F};
    return pose;
}

TEST(RagdollPoseCodecTest, PosesRoundTripBetween208CharactersAnd154Bytes) {
    const auto text = RagdollPoseCodec::Encode(SamplePose());
    EXPECT_EQ(text.size(), 208u);
    EXPECT_EQ(Crypto::TryBase64Decode(text)->size(), 154u);
    ASSERT_TRUE(RagdollPoseCodec::Valid(text));
    const auto decoded = RagdollPoseCodec::Decode(text);
    ASSERT_TRUE(decoded);
    for (std::size_t i = 0; i < decoded->size(); ++i) {
        EXPECT_EQ((*decoded)[i].Position, SamplePose()[i].Position) << i;
        for (std::size_t c = 0; c < 4; ++c) {
            // Rotations are stored in steps of 1/32767, so they return only approximately: 0.5
            // comes back as 16384/32767, about half a step off.
            EXPECT_NEAR((*decoded)[i].Rotation[c], SamplePose()[i].Rotation[c], 1.0 / 32767) << i;
        }
    }
    // A decoded pose encodes to the same text again, so repeated trips do not drift.
    EXPECT_EQ(RagdollPoseCodec::Encode(*decoded), text);
}

TEST(RagdollPoseCodecTest, RefusesPosesOutsideTheFormat) {
    auto bytes = *Crypto::TryBase64Decode(RagdollPoseCodec::Encode(SamplePose()));
    auto with = [&](std::size_t at, std::int16_t value) {
        auto copy = bytes;
        copy[at] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) & 0xFF);
        copy[at + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8);
        return Crypto::Base64Encode(copy);
    };
    // Offset 14 is the first position component of bone 1, and 16 is the second.
    EXPECT_TRUE(RagdollPoseCodec::Valid(with(14, 4000)));
    EXPECT_FALSE(RagdollPoseCodec::Valid(with(14, 4001)));   // position beyond 4,000
    EXPECT_FALSE(RagdollPoseCodec::Valid(with(16, -4001)));
    // Offset 54 is the last rotation component of bone 3, its only non-zero one, so the squared
    // length drops to 0.
    EXPECT_FALSE(RagdollPoseCodec::Valid(with(3 * 14 + 12, 0)));  // rotation no longer unit length
    auto shorter = bytes;
    shorter.pop_back();
    // 153 bytes encode to 204 characters, so the length check refuses them; the 208 exclamation
    // marks pass that check and fail as Base64.
    EXPECT_FALSE(RagdollPoseCodec::Valid(Crypto::Base64Encode(shorter)));
    EXPECT_FALSE(RagdollPoseCodec::Valid(std::string(208, '!')));
    EXPECT_FALSE(RagdollPoseCodec::Valid(""));
    auto bad = SamplePose();
    bad[2].Position[1] = 4001;
    EXPECT_THROW(RagdollPoseCodec::Encode(bad), Foundation::ArgumentError);
}

TEST(KnockdownStateTest, ValidityFollowsIdsPositionsTimesAndPose) {
    // 20000 ms is the longest time allowed; the fault list tries 20001.
    KnockdownState state{"c-1", true, "p1", 1, KnockdownPhase::Down, {1, 2, 3}, {0, 0, 0}, 20000, std::nullopt};
    EXPECT_TRUE(state.Valid());
    EXPECT_EQ(state.Key(), "c:c-1");
    EXPECT_EQ(CombatWire::Key(false, "c-1"), "p:c-1");
    const std::vector<std::function<void(KnockdownState&)>> faults = {
        [](KnockdownState& s) { s.TargetId = "  "; },
        [](KnockdownState& s) { s.TargetId = "a\"b"; },
        [](KnockdownState& s) { s.OwnerId = "a\\b"; },
        [](KnockdownState& s) { s.OwnerId = std::string(129, 'x'); },
        [](KnockdownState& s) { s.Hit = 0; },
        [](KnockdownState& s) { s.Position = {1, 2}; },
        [](KnockdownState& s) { s.Velocity = {10000, 0, 0}; },
        [](KnockdownState& s) { s.RemainingMilliseconds = 20001; },
        [](KnockdownState& s) { s.RemainingMilliseconds = -1; },
        [](KnockdownState& s) { s.Bones = "AAAA"; },
    };
    for (std::size_t i = 0; i < faults.size(); ++i) {
        // A copy per fault keeps state itself valid for the pose check below.
        auto copy = state.Copy();
        faults[i](copy);
        EXPECT_FALSE(copy.Valid()) << i;
    }
    state.Bones = RagdollPoseCodec::Encode(SamplePose());
    EXPECT_TRUE(state.Valid());
    std::optional<KnockdownState> back;
    ASSERT_TRUE(Mapping::RecordJson::TryRead(Mapping::RecordJson::Write(state), back));
    EXPECT_EQ(*back, state);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Combat::Shared
