/*
 * Stateless helpers that fold angles, compose the look rotation and keep offsets and field of view
 * within limits.
 */
#include "features/checkout/cashier/cashier_look.hpp"

#include <algorithm>
#include <cmath>

namespace Quorvane::Pellowick::Features::Customers::Client::CashierLook {

float NormalizeAngle(float angle) {
    const float shifted = angle + 180.0f;
    // Floor folds negative angles too: 190 becomes -170, and -190 becomes 170.
    return shifted - 360.0f * std::floor(shifted / 360.0f) - 180.0f;
}

Engine::Quat LookRotationWithOffset(Engine::Quat basis, Engine::Vec2 offset) {
    return Engine::AngleAxis(offset.x, Engine::UpAxis()) * basis * Engine::AngleAxis(offset.y, Engine::RightAxis());
}

Engine::Vec2 ApplyDelta(Engine::Vec2 offset, float yaw, float pitch) {
    return {std::clamp(offset.x + yaw, -YawLimit, YawLimit), std::clamp(offset.y - pitch, -PitchLimit, PitchLimit)};
}

float ClampFieldOfView(float degrees) {
    // The finite check comes first because std::clamp would pass NaN through.
    return std::isfinite(degrees) ? std::clamp(degrees, MinimumFieldOfView, MaximumFieldOfView) : DefaultFieldOfView;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client::CashierLook
