/*
 * Checks broom combat records and packs ragdoll poses into a text of fixed size.
 * KnockdownState::Valid builds on the CombatWire checks and on RagdollPoseCodec, where a pose
 * counts as valid exactly when Decode succeeds. Encode and Decode share the byte layout and the
 * rotation check, so a change to the layout must be made on both sides. The WireMapping functions
 * tie record fields to their names.
 */
#include "features/events/shared/combat_records.hpp"

#include <cmath>

#include "core/crypto/base64.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Combat::Shared {

namespace {

// Three position and four rotation components at 2 bytes each; 11 bones x 14 bytes make the 154 of
// PoseBytes.
constexpr std::size_t BoneBytes = 14;

std::int16_t ReadInt16(const std::uint8_t* bytes) {
    // The low byte comes first on any platform. Bytes 0x60 0xF0 give 0xF060 = 61536, which as a
    // signed 16-bit value is -4000.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)));
}

void WriteInt16(std::uint8_t* bytes, std::int16_t value) {
    const auto unsignedValue = static_cast<std::uint16_t>(value);
    bytes[0] = static_cast<std::uint8_t>(unsignedValue & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(unsignedValue >> 8);
}

bool ValidRotation(const std::array<std::int16_t, 4>& raw) {
    double sum = 0.0;
    for (const auto component : raw) {
        const double value = component / 32767.0;
        sum += value * value;
    }
    // The squared length gets a margin because rounding to int16 moves it slightly off 1: four
    // components of 16384 give about 1.00006.
    return sum >= 0.95 && sum <= 1.05;
}

}  // namespace

std::string CombatWire::Key(bool customer, std::string_view id) {
    // The prefix keeps a customer and a player with the same id apart.
    return (customer ? "c:" : "p:") + std::string(id);
}

bool CombatWire::ValidId(std::string_view id) {
    if (id.empty() || id.size() > 128) {
        return false;
    }
    bool blank = true;
    for (const char c : id) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and be refused as
        // control characters without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '"' || c == '\\') {
            return false;
        }
        if (c != ' ') {
            blank = false;
        }
    }
    return !blank;
}

bool CombatWire::Finite(double x) { return std::isfinite(x); }

bool CombatWire::Position(const std::vector<float>& value) {
    if (value.size() != 3) {
        return false;
    }
    for (const float component : value) {
        if (!std::isfinite(component) || std::fabs(component) >= 10000.0F) {
            return false;
        }
    }
    return true;
}

double CombatWire::DistanceSquared(const std::vector<float>& a, const std::vector<float>& b) {
    double sum = 0.0;
    // Components missing from either vector are skipped. The result stays squared, so compare it
    // with a squared distance.
    for (std::size_t i = 0; i < 3 && i < a.size() && i < b.size(); ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        sum += d * d;
    }
    return sum;
}

bool KnockdownState::Valid() const {
    // The phase is compared as a number because the enum type can hold any byte value, not just
    // its four named ones. A missing pose is accepted, but a present one must decode.
    return CombatWire::ValidId(TargetId) && CombatWire::ValidId(OwnerId) && Hit != 0 &&
           static_cast<std::uint8_t>(Phase) <= static_cast<std::uint8_t>(KnockdownPhase::Removed) &&
           CombatWire::Position(Position) && CombatWire::Position(Velocity) && RemainingMilliseconds >= 0 &&
           RemainingMilliseconds <= 20000 && (!Bones || RagdollPoseCodec::Valid(*Bones));
}

bool RagdollPoseCodec::Valid(std::string_view bones) { return Decode(bones).has_value(); }

std::optional<std::array<RagdollBone, CombatWire::BoneCount>> RagdollPoseCodec::Decode(std::string_view bones) {
    if (bones.size() != CombatWire::PoseCharacters) {
        return std::nullopt;
    }
    const auto bytes = Crypto::TryBase64Decode(bones);
    // The text length alone is not enough: Base64 turns 154, 155 and 156 bytes alike into 208
    // characters.
    if (!bytes || bytes->size() != CombatWire::PoseBytes) {
        return std::nullopt;
    }
    std::array<RagdollBone, CombatWire::BoneCount> pose{};
    for (std::size_t b = 0; b < CombatWire::BoneCount; ++b) {
        const auto* at = bytes->data() + b * BoneBytes;
        for (std::size_t i = 0; i < 3; ++i) {
            const auto value = ReadInt16(at + i * 2);
            if (value > MaximumPosition || value < -MaximumPosition) {
                return std::nullopt;
            }
            pose[b].Position[i] = value;
        }
        std::array<std::int16_t, 4> raw{};
        for (std::size_t i = 0; i < 4; ++i) {
            raw[i] = ReadInt16(at + 6 + i * 2);
            pose[b].Rotation[i] = static_cast<float>(raw[i] / 32767.0);
        }
        if (!ValidRotation(raw)) {
            return std::nullopt;
        }
    }
    return pose;
}

std::string RagdollPoseCodec::Encode(const std::array<RagdollBone, CombatWire::BoneCount>& bones) {
    Crypto::Bytes bytes(CombatWire::PoseBytes);
    for (std::size_t b = 0; b < CombatWire::BoneCount; ++b) {
        auto* at = bytes.data() + b * BoneBytes;
        for (std::size_t i = 0; i < 3; ++i) {
            const auto value = bones[b].Position[i];
            if (value > MaximumPosition || value < -MaximumPosition) {
                throw Foundation::ArgumentError("Invalid ragdoll pose.", "bones");
            }
            WriteInt16(at + i * 2, value);
        }
        std::array<std::int16_t, 4> raw{};
        for (std::size_t i = 0; i < 4; ++i) {
            const float component = bones[b].Rotation[i];
            if (!std::isfinite(component) || std::fabs(component) > 1.0F) {
                throw Foundation::ArgumentError("Invalid ragdoll pose.", "bones");
            }
            // The check above keeps the product within 32767 either way, so the cast cannot
            // overflow. A component of 0.5 gives 16383.5, which lround takes away from zero to
            // 16384.
            raw[i] = static_cast<std::int16_t>(std::lround(component * 32767.0));
            WriteInt16(at + 6 + i * 2, raw[i]);
        }
        // Tests the rounded values, the same ones Decode will read, so a pose accepted here is not
        // refused there for its rotation.
        if (!ValidRotation(raw)) {
            throw Foundation::ArgumentError("Invalid ragdoll pose.", "bones");
        }
    }
    return Crypto::Base64Encode(bytes);
}

const Mapping::RecordMap<KnockdownState>& WireMapping(Mapping::Tag<KnockdownState>) {
    using T = KnockdownState;
    // Built once, on the first call, and shared by every later caller.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::TargetId>("TargetId")
                                .Add<&T::Customer>("Customer")
                                .Add<&T::OwnerId>("OwnerId")
                                .Add<&T::Hit>("Hit")
                                .Add<&T::Phase>("Phase")
                                .Add<&T::Position>("Position")
                                .Add<&T::Velocity>("Velocity")
                                .Add<&T::RemainingMilliseconds>("RemainingMilliseconds")
                                .Add<&T::Bones>("Bones");
    return map;
}

const Mapping::RecordMap<BroomAttackRequest>& WireMapping(Mapping::Tag<BroomAttackRequest>) {
    using T = BroomAttackRequest;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::TargetId>("TargetId")
                                .Add<&T::Customer>("Customer")
                                .Add<&T::Direction>("Direction");
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Combat::Shared
