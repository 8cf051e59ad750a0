#pragma once

// The live construction preview on the wire: a latest-wins ephemeral sample of one builder's preview that the
// host relays unchanged to every client (no authority handler). Its state type is its own, apart from broom
// combat's ragdoll pose (whose host handler refuses client samples), as listed in core/protocol/game_type_ids.hpp.
// JSON payload, compact, members in this order: "a" active, "d" definition id, "ar" area id, "x", "z", "q"
// (pose cells and quarter turns), "y" shown yaw in degrees, "v" valid; other members are ignored, a missing
// member keeps its default.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/protocol/game_type_ids.hpp"
#include "features/construction/shared/construction_records.hpp"

namespace Quorvane::Pellowick::Construction::Shared {

struct ConstructionPreviewWireContract {
    static constexpr std::uint16_t StateTypeId = Networking::Protocol::GameEphemeralStateIds::ConstructionPreview;
    static constexpr std::uint16_t SchemaVersion = 1;
    static constexpr float MaximumVisualYawDegrees = 100000.0f;
    static constexpr std::size_t MaximumPayloadUtf8Bytes = 4096;
    static constexpr int MaximumJsonDepth = 32;

    // Finite and at most MaximumVisualYawDegrees in magnitude.
    static bool IsAcceptedYaw(float yawDegrees) noexcept;
    // (candidate − baseline) as a signed 32-bit number is above 0.
    static bool IsSequenceNewer(std::uint32_t candidate, std::uint32_t baseline) noexcept;
    // The sequence after `current`: 1 after 0 and after 4,294,967,295, never 0.
    static std::uint32_t NextSequence(std::uint32_t current) noexcept;
};

struct ConstructionPreviewPayload {
    bool Active = false;
    std::string DefinitionId;
    std::string AreaId;
    std::int32_t CellX = 0;
    std::int32_t CellZ = 0;
    std::int32_t QuarterTurns = 0;
    float VisualYawDegrees = 0.0f;
    bool IsValid = false;

    // The sample a builder sends: an inactive one carries "", "", 0, 0, 0, yaw 0; valid only while active.
    static ConstructionPreviewPayload Local(bool active, std::string_view definitionId, const GridPoseDto& pose,
                                            float visualYawDegrees, bool valid);
    GridPoseDto Pose() const;

    friend bool operator==(const ConstructionPreviewPayload&, const ConstructionPreviewPayload&) = default;
};

namespace ConstructionPreviewJson {
std::string Write(const ConstructionPreviewPayload& payload);
// None for text beyond the payload limit, malformed JSON, a non-object or a member of the wrong type.
std::optional<ConstructionPreviewPayload> TryRead(std::string_view text);
}  // namespace ConstructionPreviewJson

}  // namespace Quorvane::Pellowick::Construction::Shared
