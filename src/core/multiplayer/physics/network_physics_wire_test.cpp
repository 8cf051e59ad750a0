/*
 * Pins the JSON form of the physics records and the rules of the policy that limits them. The wire
 * tests compare encoded defaults with literal text, decode hand-written text through one shared
 * helper, and send a two-frame batch through both directions, comparing float bits. Decoding is
 * expected to let odd values through, such as an undefined mode or an infinite coordinate, because
 * refusing them is left to later checks. The policy test breaks a default policy in one way per
 * case and compares the message of the error that is thrown.
 */
#include "core/multiplayer/physics/network_physics_wire.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "core/foundation/errors.hpp"
#include "core/multiplayer/physics/network_physics_policy.hpp"
#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Multiplayer::Physics {
namespace {

using Networking::Protocol::JsonWireCodec;

// A failed decode is recorded as a test failure but does not stop the caller, which goes on with a
// default-constructed record. The first failure printed is therefore the one to read; later ones
// may only follow from it.
template <class T>
T Decode(const std::string& text) {
    std::optional<T> record;
    const auto result = JsonWireCodec().TryDecodePayload(text, record);
    EXPECT_TRUE(result.Success()) << result.Detail();
    return record.value_or(T{});
}

TEST(NetworkPhysicsWireTest, DefaultsEncodeEveryMemberInOrder) {
    const JsonWireCodec codec;
    // The comparison is on the whole text, so renaming, reordering or leaving out a member that
    // holds its default fails here.
    EXPECT_EQ(codec.EncodePayload(NetworkPhysicsStateDto{}),
              R"({"eid":"","mode":2,"own":"","ep":0,"pos":{"x":0,"y":0,"z":0},"rot":{"x":0,"y":0,"z":0,"w":1},)"
              R"("sleep":true})");
    EXPECT_EQ(codec.EncodePayload(NetworkPhysicsFrameDto{}),
              R"({"eid":"","ep":0,"seq":0,"pos":{"x":0,"y":0,"z":0},"rot":{"x":0,"y":0,"z":0,"w":1},)"
              R"("lv":{"x":0,"y":0,"z":0},"av":{"x":0,"y":0,"z":0},"sleep":false})");
    EXPECT_EQ(codec.EncodePayload(NetworkPhysicsSnapshotDto{}), R"({"states":[]})");
}

TEST(NetworkPhysicsWireTest, MissingMembersKeepDefaultsAndNullNestedRecordsAreAbsent) {
    // The unknown member holds an array on purpose: the decoder has to skip a nested value, not
    // only a scalar, and still succeed.
    const auto missing = Decode<NetworkPhysicsFrameDto>(R"({"eid":"box.1","seq":3,"unknown":[1]})");
    EXPECT_EQ(missing.EntityId, "box.1");
    EXPECT_EQ(missing.Sequence, 3u);
    EXPECT_EQ(missing.Rotation, NetworkPhysicsRotationDto{});  // identity
    EXPECT_FALSE(missing.Sleeping);

    // An explicit null empties the optional, while a member left out keeps its default. "av" is
    // left out here, so it still has a value although the other three do not.
    const auto nulls = Decode<NetworkPhysicsFrameDto>(R"({"rot":null,"pos":null,"lv":null})");
    EXPECT_FALSE(nulls.Rotation.has_value());
    EXPECT_FALSE(nulls.Position.has_value());
    EXPECT_FALSE(nulls.LinearVelocity.has_value());
    EXPECT_TRUE(nulls.AngularVelocity.has_value());

    // A null string reads as an empty one, as there is no optional to empty. Sleeping is left out
    // and stays true, the opposite of the frame's default.
    const auto state = Decode<NetworkPhysicsStateDto>(R"({"own":null,"mode":9})");
    EXPECT_EQ(state.SimulationOwnerPeerId, "");
    EXPECT_EQ(static_cast<int>(state.SimulationMode), 9);  // kept for the checks to refuse
    EXPECT_TRUE(state.Sleeping);

    // A null list and a missing list stay distinguishable: the first gives no list at all, the
    // second an empty one.
    EXPECT_FALSE(Decode<NetworkPhysicsSnapshotDto>(R"({"states":null})").States.has_value());
    EXPECT_TRUE(Decode<NetworkPhysicsSnapshotDto>(R"({})").States->empty());
}

TEST(NetworkPhysicsWireTest, BatchRoundTripKeepsEveryFloatBitForBit) {
    // Values that careless printing or parsing would change: the sign of zero, subnormals, both
    // ends of the normal range and the neighbour of 1. 16777217 is 2^24 + 1, which float cannot
    // hold, so that literal is already rounded to 16777216 here.
    const float awkward[] = {0.1f,
                             -0.0f,
                             1.0f / 3.0f,
                             std::numeric_limits<float>::denorm_min(),
                             std::numeric_limits<float>::min(),
                             std::numeric_limits<float>::max(),
                             -9999.999f,
                             std::nextafter(1.0f, 2.0f),
                             16777217.0f,
                             7.0e-39f};
    NetworkPhysicsBatchDto batch;
    for (int f = 0; f < 2; ++f) {
        NetworkPhysicsFrameDto frame;
        frame.EntityId = "box." + std::to_string(f);
        // The largest 64-bit and 32-bit unsigned values. The first has no exact double, so a
        // decoder that read it through double would change it.
        frame.Sequence = 18446744073709551615u;
        frame.AuthorityEpoch = 4294967295u;
        // Starts each frame three entries further on and wraps after the tenth, so the two frames
        // put different values in the same member. For frame 1, pick(0) is entry 3 and pick(12) is
        // entry 15 % 10 = 5.
        const auto pick = [&](int i) { return awkward[(i + f * 3) % std::size(awkward)]; };
        frame.Position = NetworkPhysicsPositionDto{pick(0), pick(1), pick(2)};
        frame.Rotation = NetworkPhysicsRotationDto{pick(3), pick(4), pick(5), pick(6)};
        frame.LinearVelocity = NetworkPhysicsVectorDto{pick(7), pick(8), pick(9)};
        frame.AngularVelocity = NetworkPhysicsVectorDto{pick(10), pick(11), pick(12)};
        batch.Frames.emplace_back(frame);
    }
    const JsonWireCodec codec;
    const std::string text = codec.EncodePayload(batch);
    const auto decoded = Decode<NetworkPhysicsBatchDto>(text);
    // Covers every encoded member, but would miss a loss that the encoder makes the same way both
    // times. The bit comparison below closes that gap for nine of the thirteen floats in each
    // frame.
    EXPECT_EQ(codec.EncodePayload(decoded), text);
    ASSERT_EQ(decoded.Frames.size(), 2u);
    for (std::size_t f = 0; f < 2; ++f) {
        const auto& in = *batch.Frames[f];
        const auto& out = *decoded.Frames[f];
        const float inValues[] = {in.Position->X, in.Position->Y,       in.Position->Z,
                                  in.Rotation->X, in.Rotation->Y,       in.Rotation->Z,
                                  in.Rotation->W, in.LinearVelocity->X, in.AngularVelocity->Z};
        const float outValues[] = {out.Position->X, out.Position->Y,       out.Position->Z,
                                   out.Rotation->X, out.Rotation->Y,       out.Rotation->Z,
                                   out.Rotation->W, out.LinearVelocity->X, out.AngularVelocity->Z};
        for (std::size_t i = 0; i < std::size(inValues); ++i) {
            // Compares bits because == treats -0.0f and 0.0f as equal and would hide a lost sign.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(outValues[i]), std::bit_cast<std::uint32_t>(inValues[i]))
                << "frame " << f << " value " << i;
        }
        EXPECT_EQ(out.Sequence, in.Sequence);
        EXPECT_EQ(out.AuthorityEpoch, in.AuthorityEpoch);
    }
}

TEST(NetworkPhysicsWireTest, NumbersBeyondFloatReadAsInfinityForTheChecksToRefuse) {
    // 1e39 is above the largest float, about 3.4e38, and 1e-50 is below the smallest subnormal,
    // about 1.4e-45. The decode must still succeed, giving infinities and zero.
    const auto frame = Decode<NetworkPhysicsFrameDto>(R"({"pos":{"x":1e39,"y":-1e39,"z":1e-50}})");
    EXPECT_TRUE(std::isinf(frame.Position->X));
    EXPECT_TRUE(std::isinf(frame.Position->Y));
    EXPECT_EQ(frame.Position->Z, 0.0f);
}

TEST(NetworkPhysicsPolicyTest, ValidateReportsTheFirstBadField) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        // A plain function pointer, which only lambdas without captures convert to; this is why
        // NaN and infinity come in as arguments.
        void (*Break)(NetworkPhysicsPolicy&, float, float);
        const char* Message;
    };
    // "Positive" limits refuse 0, while "non-negative" ones refuse only values below it. Both
    // kinds are tried with NaN and with infinity.
    const Case cases[] = {
        {[](NetworkPhysicsPolicy& p, float, float) { p.MaximumLinearSpeed = 0.0f; },
         "MaximumLinearSpeed must be finite and positive."},
        {[](NetworkPhysicsPolicy& p, float n, float) { p.MaximumLinearSpeed = n; },
         "MaximumLinearSpeed must be finite and positive."},
        {[](NetworkPhysicsPolicy& p, float, float i) { p.MaximumPositionMagnitude = i; },
         "MaximumPositionMagnitude must be finite and positive."},
        {[](NetworkPhysicsPolicy& p, float, float) { p.PositionJumpSlack = -0.1f; },
         "PositionJumpSlack must be finite and non-negative."},
        {[](NetworkPhysicsPolicy& p, float, float i) { p.PositionJumpSlack = i; },
         "PositionJumpSlack must be finite and non-negative."},
        {[](NetworkPhysicsPolicy& p, float n, float) { p.MaximumSettleAngularSpeed = n; },
         "MaximumSettleAngularSpeed must be finite and non-negative."},
        {[](NetworkPhysicsPolicy& p, float, float) { p.MaximumOwnedEntitiesPerPeer = 0; },
         "MaximumOwnedEntitiesPerPeer must be positive."},
        // Only the first failing field is reported.
        {[](NetworkPhysicsPolicy& p, float, float) {
             // Two fields are broken at once, so the expected message also fixes that the angular
             // speed is checked before the position jump.
             p.MaximumAngularSpeed = -1.0f;
             p.InitialPositionJump = -1.0f;
         },
         "MaximumAngularSpeed must be finite and positive."},
    };
    for (const auto& c : cases) {
        NetworkPhysicsPolicy policy;
        c.Break(policy, nan, infinity);
        try {
            policy.Validate();
            // Reached only when Validate returns without throwing. The failure is recorded and the
            // loop goes on to the next case.
            ADD_FAILURE() << c.Message;
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_STREQ(error.what(), c.Message);
        }
    }
    // Zero is allowed for this field. The other fields keep their defaults, so this also shows
    // that the default policy passes.
    NetworkPhysicsPolicy zeroJump;
    zeroJump.InitialPositionJump = 0.0f;
    EXPECT_NO_THROW(zeroJump.Validate());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Multiplayer::Physics
