#pragma once

// The arithmetic of the cashier's look: angles, the look offset within its
// limits and the rotation it gives, and the camera's field-of-view range.
// Degrees throughout; yaw turns about world up in the parent's frame, pitch
// about the camera's own right axis (the engine's positive pitch looks down).

#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client::CashierLook {

inline constexpr float YawLimit = 35.0f;
inline constexpr float PitchLimit = 20.0f;
inline constexpr float MinimumFieldOfView = 25.0f;
inline constexpr float MaximumFieldOfView = 90.0f;
inline constexpr float DefaultFieldOfView = 60.0f;
inline constexpr float ScanPitch = 20.0f;
// Degrees per pixel of a right-mouse drag; a touch drag turns 90 degrees per screen height.
inline constexpr float MouseDegreesPerPixel = 0.12f;
inline constexpr float TouchDegreesPerScreen = 90.0f;

// -180 inclusive to 180 exclusive.
float NormalizeAngle(float angle);
// rotation(offset.x about up) × basis × rotation(offset.y about right).
Engine::Quat LookRotationWithOffset(Engine::Quat basis, Engine::Vec2 offset);
// The offset after a drag of (yaw, pitch) degrees: dragging up looks up, right turns right; within the limits.
Engine::Vec2 ApplyDelta(Engine::Vec2 offset, float yaw, float pitch);
float ClampFieldOfView(float degrees);

}  // namespace Quorvane::Pellowick::Features::Customers::Client::CashierLook
