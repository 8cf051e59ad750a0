#pragma once

// Maths types (glm) and the engine's spatial conventions:
// - Left-handed axes: +X right, +Y up, +Z forward.
// - Angles at every engine interface are degrees.
// - Euler angles (x, y, z) are applied about z, then x, then y:
//   Euler(x, y, z) = AngleAxis(y, Up) * AngleAxis(x, Right) * AngleAxis(z, Forward).
//   A positive x pitches the forward axis down, a positive y turns it right.
// - EulerAngles returns each angle in [0, 360).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Quorvane::Pellowick::Engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline Vec3 RightAxis() noexcept { return {1.0f, 0.0f, 0.0f}; }
inline Vec3 UpAxis() noexcept { return {0.0f, 1.0f, 0.0f}; }
inline Vec3 ForwardAxis() noexcept { return {0.0f, 0.0f, 1.0f}; }
inline Quat IdentityRotation() noexcept { return {1.0f, 0.0f, 0.0f, 0.0f}; }

// A rotation of `degrees` about `axis` (normalised here; a zero axis gives the identity).
Quat AngleAxis(float degrees, Vec3 axis);
Quat Euler(float x, float y, float z);
inline Quat Euler(Vec3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
// The Euler angles of `rotation` in degrees, each in [0, 360). At a pitch of +-90 the
// roll is 0 and the yaw carries the whole turn about the vertical axis.
Vec3 EulerAngles(Quat rotation);

// The rotation whose forward axis points along `forward` and whose up axis is as
// close to `up` as possible; the identity for a zero forward.
Quat LookRotation(Vec3 forward, Vec3 up = UpAxis());
// The angle between two rotations in degrees, in [0, 180].
float Angle(Quat a, Quat b);
// Spherical interpolation along the shorter arc; t clamped to [0, 1].
Quat Slerp(Quat a, Quat b, float t);
// The angle in degrees wrapped into [0, 360).
float WrapDegrees(float degrees);
// Equal within a relative tolerance of 1e-6 (at least 8 float epsilons absolute).
bool Approximately(float a, float b);

}  // namespace Quorvane::Pellowick::Engine
