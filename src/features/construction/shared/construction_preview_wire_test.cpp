/*
 * Checks the preview sample's type id, its exact JSON text and the rules for yaw and sequence
 * numbers. Samples are built with Local, written, compared as text and read back, so a change to
 * member names, their order or number formatting shows up here.
 */
#include "features/construction/shared/construction_preview_wire.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Quorvane::Pellowick::Construction::Shared {
namespace {

using Contract = ConstructionPreviewWireContract;

TEST(ConstructionPreviewWireTest, OwnStateTypeApartFromCombat) {
    EXPECT_NE(Contract::StateTypeId, Networking::Protocol::GameEphemeralStateIds::CombatRagdollPose);
    EXPECT_TRUE(Networking::Protocol::IsListedGameTypeId(Networking::Protocol::GameTypeIdKind::EphemeralState,
                                                         Contract::StateTypeId));
    EXPECT_EQ(Contract::SchemaVersion, 1);
}

TEST(ConstructionPreviewWireTest, PayloadRoundTripAndLocalSamples) {
    const auto active =
        ConstructionPreviewPayload::Local(true, "buildable.shelf", GridPoseDto("store.main", -3, 7, 2), 179.5f, true);
    const std::string text = ConstructionPreviewJson::Write(active);
    // The literal fixes the member order and the compact form. The yaw 179.5 is exact in binary,
    // so the equality after reading back does not depend on rounding.
    EXPECT_EQ(text, R"({"a":true,"d":"buildable.shelf","ar":"store.main","x":-3,"z":7,"q":2,"y":179.5,"v":true})");
    EXPECT_EQ(ConstructionPreviewJson::TryRead(text), active);

    // Real values and a valid flag of true are passed in on purpose: an inactive sample must drop
    // them all.
    const auto inactive =
        ConstructionPreviewPayload::Local(false, "buildable.shelf", GridPoseDto("store.main", 4, 4, 1), 90.0f, true);
    EXPECT_EQ(ConstructionPreviewJson::Write(inactive),
              R"({"a":false,"d":"","ar":"","x":0,"z":0,"q":0,"y":0,"v":false})");

    // Missing members keep their defaults, unknown ones are ignored, wrong types and oversized text are refused.
    const auto sparse = ConstructionPreviewJson::TryRead(R"({"a":true,"d":"x","extra":[1,2]})");
    ASSERT_TRUE(sparse);
    EXPECT_TRUE(sparse->Active);
    EXPECT_EQ(sparse->AreaId, "");
    EXPECT_FALSE(ConstructionPreviewJson::TryRead(R"({"a":1})"));
    EXPECT_FALSE(ConstructionPreviewJson::TryRead(R"({"x":1.5})"));
    // 1e60 is a valid JSON number but exceeds the largest float, about 3.4e38.
    EXPECT_FALSE(ConstructionPreviewJson::TryRead(R"({"y":1e60})"));
    EXPECT_FALSE(ConstructionPreviewJson::TryRead("[]"));
    // The 4100 letters alone exceed the limit of 4096 bytes, so the well-formed JSON around them
    // does not help.
    EXPECT_FALSE(ConstructionPreviewJson::TryRead(R"({"d":")" + std::string(4100, 'a') + "\"}"));
}

TEST(ConstructionPreviewWireTest, YawAndSequenceRules) {
    EXPECT_TRUE(Contract::IsAcceptedYaw(100000.0f));
    EXPECT_TRUE(Contract::IsAcceptedYaw(-100000.0f));
    // Floats near 100000 are 0.0078125 apart, so this literal rounds to the next value above the
    // limit and not to the limit itself.
    EXPECT_FALSE(Contract::IsAcceptedYaw(100000.01f));
    EXPECT_FALSE(Contract::IsAcceptedYaw(std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(Contract::IsAcceptedYaw(std::nanf("")));

    EXPECT_EQ(Contract::NextSequence(0), 1u);
    EXPECT_EQ(Contract::NextSequence(7), 8u);
    EXPECT_EQ(Contract::NextSequence(UINT32_MAX), 1u);
    // 1 - UINT32_MAX wraps to 2, which is positive as a signed number.
    EXPECT_TRUE(Contract::IsSequenceNewer(1, UINT32_MAX));  // the wrap counts as newer
    EXPECT_TRUE(Contract::IsSequenceNewer(8, 7));
    EXPECT_FALSE(Contract::IsSequenceNewer(7, 7));
    EXPECT_FALSE(Contract::IsSequenceNewer(6, 7));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Shared
