#pragma once

// The host's measures of poses and motion, computed in double precision.

#include <cstdint>
#include <optional>

#include "core/multiplayer/physics/network_physics_policy.hpp"
#include "core/multiplayer/physics/network_physics_wire.hpp"

namespace Quorvane::Pellowick::Multiplayer::Physics::Measures {

inline constexpr double DegreesPerRadian = 57.29577951308232;
// The angle reported when a rotation cannot be measured: the largest float.
inline constexpr float UnmeasurableAngleDegrees = 3.4028235e38f;
inline constexpr double MinimumRotationLengthSquared = 0.000001;

// 0 or more and finite.
bool IsValidTime(double seconds) noexcept;
// A copy when present, finite and within the policy's distance of the origin.
std::optional<NetworkPhysicsPositionDto> CheckPosition(const std::optional<NetworkPhysicsPositionDto>& position,
                                                       const NetworkPhysicsPolicy& policy) noexcept;
// The unit rotation when present, finite and not degenerate.
std::optional<NetworkPhysicsRotationDto> CheckRotation(
    const std::optional<NetworkPhysicsRotationDto>& rotation) noexcept;
bool IsFiniteVector(const std::optional<NetworkPhysicsVectorDto>& vector) noexcept;
float Magnitude(const NetworkPhysicsVectorDto& vector) noexcept;
float Distance(const NetworkPhysicsPositionDto& a, const NetworkPhysicsPositionDto& b) noexcept;
float AngleDegrees(const std::optional<NetworkPhysicsRotationDto>& a,
                   const std::optional<NetworkPhysicsRotationDto>& b) noexcept;
// Both non-zero, different, and (candidate - baseline) positive as a signed 64-bit number.
bool IsSequenceNewer(std::uint64_t candidate, std::uint64_t baseline) noexcept;

}  // namespace Quorvane::Pellowick::Multiplayer::Physics::Measures
