/*
 * Checks and measures poses, velocities, times and sequence numbers, without throwing and without
 * keeping state. Float fields are widened to double before they are squared, and results are
 * narrowed back only at the end. AngleDegrees runs CheckRotation on both its arguments, so it
 * accepts rotations that are not yet unit length.
 */
#include "core/multiplayer/physics/network_physics_measures.hpp"

#include <algorithm>
#include <cmath>

namespace Quorvane::Pellowick::Multiplayer::Physics::Measures {

bool IsValidTime(double seconds) noexcept { return std::isfinite(seconds) && seconds >= 0.0; }

std::optional<NetworkPhysicsPositionDto> CheckPosition(const std::optional<NetworkPhysicsPositionDto>& position,
                                                       const NetworkPhysicsPolicy& policy) noexcept {
    // Non-finite values are refused first, since a NaN sum would compare false against the limit
    // below and let the position through.
    if (!position || !std::isfinite(position->X) || !std::isfinite(position->Y) || !std::isfinite(position->Z)) {
        return std::nullopt;
    }
    const double x = position->X;
    const double y = position->Y;
    const double z = position->Z;
    const double limit = policy.MaximumPositionMagnitude;
    // Comparing squares saves a root, and the limit itself is allowed: with 10000, (6000, 8000, 0)
    // gives 100000000 on both sides and passes.
    if (x * x + y * y + z * z > limit * limit) {
        return std::nullopt;
    }
    return *position;
}

std::optional<NetworkPhysicsRotationDto> CheckRotation(
    const std::optional<NetworkPhysicsRotationDto>& rotation) noexcept {
    if (!rotation || !std::isfinite(rotation->X) || !std::isfinite(rotation->Y) || !std::isfinite(rotation->Z) ||
        !std::isfinite(rotation->W)) {
        return std::nullopt;
    }
    const double x = rotation->X;
    const double y = rotation->Y;
    const double z = rotation->Z;
    const double w = rotation->W;
    const double lengthSquared = x * x + y * y + z * z + w * w;
    if (!(lengthSquared >= MinimumRotationLengthSquared) || !std::isfinite(lengthSquared)) {
        return std::nullopt;
    }
    // (0, 0, 0, 2) has a squared length of 4, so the scale is 0.5 and the result is (0, 0, 0, 1).
    const double scale = 1.0 / std::sqrt(lengthSquared);
    return NetworkPhysicsRotationDto{static_cast<float>(x * scale), static_cast<float>(y * scale),
                                     static_cast<float>(z * scale), static_cast<float>(w * scale)};
}

bool IsFiniteVector(const std::optional<NetworkPhysicsVectorDto>& vector) noexcept {
    return vector && std::isfinite(vector->X) && std::isfinite(vector->Y) && std::isfinite(vector->Z);
}

float Magnitude(const NetworkPhysicsVectorDto& vector) noexcept {
    const double x = vector.X;
    const double y = vector.Y;
    const double z = vector.Z;
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

float Distance(const NetworkPhysicsPositionDto& a, const NetworkPhysicsPositionDto& b) noexcept {
    const double x = static_cast<double>(a.X) - b.X;
    const double y = static_cast<double>(a.Y) - b.Y;
    const double z = static_cast<double>(a.Z) - b.Z;
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

float AngleDegrees(const std::optional<NetworkPhysicsRotationDto>& a,
                   const std::optional<NetworkPhysicsRotationDto>& b) noexcept {
    const auto first = CheckRotation(a);
    const auto second = CheckRotation(b);
    if (!first || !second) {
        return UnmeasurableAngleDegrees;
    }
    const double dot = static_cast<double>(first->X) * second->X + static_cast<double>(first->Y) * second->Y +
                       static_cast<double>(first->Z) * second->Z + static_cast<double>(first->W) * second->W;
    // A quaternion and its negation are the same rotation, so the sign is dropped. Rounding can
    // lift the dot above 1, where acos gives NaN, hence the cap. A dot of 0.7071 is a half angle
    // of 45 degrees and returns 90; the largest result is 180.
    const double d = std::min(1.0, std::abs(dot));
    return static_cast<float>(2.0 * std::acos(d) * DegreesPerRadian);
}

// The unsigned difference wraps, so order survives overflow: candidate 2 against baseline 2^64 - 1
// differs by 3 and is newer. Numbers exactly 2^63 apart are newer in neither direction.
bool IsSequenceNewer(std::uint64_t candidate, std::uint64_t baseline) noexcept {
    return candidate != 0 && baseline != 0 && candidate != baseline &&
           static_cast<std::int64_t>(candidate - baseline) > 0;
}

}  // namespace Quorvane::Pellowick::Multiplayer::Physics::Measures
