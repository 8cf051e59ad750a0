/*
 * Builds and takes apart rotations under the engine's left-handed, degree-based convention. Euler
 * composes three AngleAxis turns and EulerAngles undoes that product, passing its results through
 * WrapDegrees. Inputs without a usable direction give the identity instead of NaN.
 */
#include "engine/core/math.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quorvane::Pellowick::Engine {

namespace {
// The sine of about 89.74 degrees; pitches nearer to vertical than that are treated as exactly
// vertical.
constexpr float kGimbalLimit = 0.99999f;
}

Quat AngleAxis(float degrees, Vec3 axis) {
    const float length = glm::length(axis);
    if (length <= 0.0f || !std::isfinite(length)) {
        return IdentityRotation();
    }
    return glm::angleAxis(glm::radians(degrees), axis / length);
}

Quat Euler(float x, float y, float z) {
    // The rightmost factor acts first: z, then x, then y. EulerAngles relies on this order.
    return AngleAxis(y, UpAxis()) * AngleAxis(x, RightAxis()) * AngleAxis(z, ForwardAxis());
}

Vec3 EulerAngles(Quat rotation) {
    // m = Ry * Rx * Rz; glm matrices are indexed [column][row].
    const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    // Column 2 is the rotated forward axis, whose y is -sin(pitch). Rounding can push it just past
    // 1, where asin would give NaN.
    const float sinPitch = std::clamp(-m[2][1], -1.0f, 1.0f);
    float pitch = 0.0f;
    float yaw = 0.0f;
    float roll = 0.0f;
    if (std::abs(sinPitch) < kGimbalLimit) {
        pitch = std::asin(sinPitch);
        yaw = std::atan2(m[2][0], m[2][2]);
        roll = std::atan2(m[0][1], m[1][1]);
    } else {
        pitch = sinPitch > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        // Here only a combination of yaw and roll can be recovered, so roll stays 0. Euler(90, 40,
        // 15) comes back as (90, 25, 0).
        yaw = std::atan2(-m[0][2], m[0][0]);
    }
    return {WrapDegrees(glm::degrees(pitch)), WrapDegrees(glm::degrees(yaw)), WrapDegrees(glm::degrees(roll))};
}

Quat LookRotation(Vec3 forward, Vec3 up) {
    const float length = glm::length(forward);
    if (length <= 0.0f || !std::isfinite(length)) {
        return IdentityRotation();
    }
    const Vec3 f = forward / length;
    Vec3 right = glm::cross(up, f);
    if (glm::length(right) < 1e-6f) {
        // Forward is parallel to up: any right axis perpendicular to forward will do.
        right = glm::cross(std::abs(f.y) < 0.9f ? UpAxis() : ForwardAxis(), f);
    }
    right = glm::normalize(right);
    const Vec3 trueUp = glm::cross(f, right);
    return glm::normalize(glm::quat_cast(glm::mat3(right, trueUp, f)));
}

float Angle(Quat a, Quat b) {
    // A quaternion and its negative are the same rotation, hence the absolute value. The cap keeps
    // rounding from taking acos out of its range.
    const float dot = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
    return glm::degrees(2.0f * std::acos(dot));
}

Quat Slerp(Quat a, Quat b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    if (glm::dot(a, b) < 0.0f) {
        // The negated quaternion is the same rotation but lies on the nearer side, which gives the
        // shorter arc.
        b = -b;
    }
    return glm::normalize(glm::slerp(a, b, t));
}

float WrapDegrees(float degrees) {
    // fmod keeps the sign, so -110 becomes 250. A tiny negative plus 360 can round to 360 itself,
    // which the return turns into 0.
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0.0f) {
        wrapped += 360.0f;
    }
    return wrapped >= 360.0f || wrapped == 0.0f ? 0.0f : wrapped;  // no -0
}

bool Approximately(float a, float b) {
    const float tolerance =
        std::max(1e-6f * std::max(std::abs(a), std::abs(b)), std::numeric_limits<float>::epsilon() * 8.0f);
    return std::abs(a - b) < tolerance;
}

}  // namespace Quorvane::Pellowick::Engine
