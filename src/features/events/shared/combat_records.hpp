#pragma once

// Broom combat's wire contract: ids, the knock-down state (event 380, section 480), the attack request
// (command 280) and the ragdoll pose codec (11 bones, 154 bytes, 208 Base64 characters).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::Combat::Shared {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

struct CombatWire {
    CombatWire() = delete;

    static constexpr std::uint16_t Attack = 280;
    static constexpr std::uint16_t Event = 380;
    static constexpr std::uint16_t Snapshot = 480;
    static constexpr std::uint16_t Pose = 1200;
    static constexpr std::uint16_t Schema = 1;
    static constexpr std::string_view BroomContentId = "tool.broom";
    static constexpr std::size_t BoneCount = 11;
    static constexpr std::size_t PoseBytes = 154;
    static constexpr std::size_t PoseCharacters = 208;
    static constexpr std::size_t MaxPoseItems = 2;
    static constexpr std::size_t MaximumActors = 128;

    // "c:" + id for customers and passers-by, "p:" + id for players.
    static std::string Key(bool customer, std::string_view id);
    // Not blank, at most 128 UTF-8 bytes, no control character, double quote or backslash.
    static bool ValidId(std::string_view id);
    static bool Finite(double x);
    // Exactly 3 finite numbers, each of magnitude below 10,000.
    static bool Position(const std::vector<float>& value);
    static double DistanceSquared(const std::vector<float>& a, const std::vector<float>& b);
};

enum class KnockdownPhase : std::uint8_t { Down = 0, Recovering = 1, Standing = 2, Removed = 3 };

struct KnockdownState {
    std::string TargetId;
    bool Customer = false;
    std::string OwnerId;
    std::uint32_t Hit = 0;
    KnockdownPhase Phase = KnockdownPhase::Down;
    std::vector<float> Position{0.0F, 0.0F, 0.0F};
    std::vector<float> Velocity{0.0F, 0.0F, 0.0F};
    std::int32_t RemainingMilliseconds = 0;
    std::optional<std::string> Bones;

    std::string Key() const { return CombatWire::Key(Customer, TargetId); }
    KnockdownState Copy() const { return *this; }
    bool Valid() const;

    friend bool operator==(const KnockdownState&, const KnockdownState&) = default;
};

struct BroomAttackRequest {
    std::string TargetId;
    bool Customer = false;
    std::vector<float> Direction;

    friend bool operator==(const BroomAttackRequest&, const BroomAttackRequest&) = default;
};

struct RagdollBone {
    std::array<std::int16_t, 3> Position{};  // each of magnitude at most 4,000
    std::array<float, 4> Rotation{};         // stored as component x 32,767
};

// The encoded pose: 11 bones of 3 position components then 4 rotation components, little-endian int16.
struct RagdollPoseCodec {
    RagdollPoseCodec() = delete;

    static constexpr std::int16_t MaximumPosition = 4000;

    static bool Valid(std::string_view bones);
    // nullopt unless Valid.
    static std::optional<std::array<RagdollBone, CombatWire::BoneCount>> Decode(std::string_view bones);
    // ArgumentError "Invalid ragdoll pose." when the bones do not encode to a valid pose.
    static std::string Encode(const std::array<RagdollBone, CombatWire::BoneCount>& bones);
};

const Mapping::RecordMap<KnockdownState>& WireMapping(Mapping::Tag<KnockdownState>);
const Mapping::RecordMap<BroomAttackRequest>& WireMapping(Mapping::Tag<BroomAttackRequest>);

}  // namespace Quorvane::Pellowick::Features::Combat::Shared
