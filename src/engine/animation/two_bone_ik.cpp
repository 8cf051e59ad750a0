/*
 * Bends a limb of two bones so that its end reaches a goal, then turns the end towards a goal
 * rotation. The law of cosines gives the middle joint's place from the two bone lengths and the
 * distance to the goal, and a bend direction picks the side. Only rotations are written, from the
 * upper joint down, because turning a joint moves those below it. The helpers return a zero vector
 * or a fallback where a length is too small to divide by.
 */
#include "engine/animation/two_bone_ik.hpp"

#include <algorithm>
#include <cmath>

namespace Quorvane::Pellowick::Engine::Animation {
namespace {

constexpr float Epsilon = 1e-5f;
// A fully straight limb has no bend plane; a goal at its full length is reached this close to straight.
constexpr float StraightFraction = 0.9999f;

bool Finite(Vec3 v) noexcept { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A unit vector at right angles to `direction`.
Vec3 AnyPerpendicular(Vec3 direction) noexcept {
    // The cross product vanishes when `direction` runs along the up axis; the right axis cannot be
    // parallel to it as well.
    Vec3 axis = glm::cross(direction, UpAxis());
    if (glm::length(axis) < Epsilon) {
        axis = glm::cross(direction, RightAxis());
    }
    return glm::normalize(axis);
}

// The part of `v` at right angles to the unit `direction`, normalised; zero when there is none.
Vec3 Perpendicular(Vec3 v, Vec3 direction) noexcept {
    // For v = (1, 2, 0) and direction (0, 1, 0) this removes (0, 2, 0) and leaves (1, 0, 0).
    const Vec3 across = v - direction * glm::dot(v, direction);
    const float length = glm::length(across);
    return length > Epsilon ? across / length : Vec3(0.0f);
}

}  // namespace

Quat RotationBetween(Vec3 from, Vec3 to) noexcept {
    const float fromLength = glm::length(from);
    const float toLength = glm::length(to);
    if (fromLength <= Epsilon || toLength <= Epsilon) {
        return IdentityRotation();
    }
    from /= fromLength;
    to /= toLength;
    const float cosine = glm::dot(from, to);
    // For opposite vectors both 1 + cosine and the cross product approach zero, leaving nothing to
    // normalise, so a half turn about some perpendicular axis is used.
    if (cosine < -0.999999f) {
        return glm::angleAxis(glm::pi<float>(), AnyPerpendicular(from));
    }
    const Vec3 axis = glm::cross(from, to);
    // Normalising (1 + cosine, axis) yields the half-angle form without trigonometry: at 90
    // degrees (1, axis) becomes (0.707, 0.707 * axis).
    return glm::normalize(Quat(1.0f + cosine, axis.x, axis.y, axis.z));
}

bool SolveTwoBoneIk(Transform& upper, Transform& middle, Transform& end, const TwoBoneIkGoal& goal) {
    const float weight = std::isfinite(goal.PositionWeight) ? std::clamp(goal.PositionWeight, 0.0f, 1.0f) : 0.0f;
    const float rotationWeight =
        std::isfinite(goal.RotationWeight) ? std::clamp(goal.RotationWeight, 0.0f, 1.0f) : 0.0f;
    // A goal position that is not finite rejects the call even when only the rotation has weight.
    if ((weight <= 0.0f && rotationWeight <= 0.0f) || !Finite(goal.Position) || !middle.IsChildOf(upper) ||
        !end.IsChildOf(middle)) {
        return false;
    }
    const Vec3 a = upper.Position();
    const Vec3 b = middle.Position();
    const Vec3 c = end.Position();
    const float upperLength = glm::distance(a, b);
    const float lowerLength = glm::distance(b, c);
    if (upperLength <= Epsilon || lowerLength <= Epsilon) {
        return false;
    }
    if (weight > 0.0f) {
        // The weight moves the target, not the joint angles: at 0.25 the limb is solved for a
        // point a quarter of the way to the goal.
        const Vec3 target = c + (goal.Position - c) * weight;
        Vec3 toTarget = target - a;
        float distance = glm::length(toTarget);
        const Vec3 direction = distance > Epsilon ? toTarget / distance : glm::normalize(c - a);
        // Keeps the triangle solvable. With two bones of 0.3 a goal 2 away is treated as 0.59994
        // away, so the limb points at it almost straight.
        distance = std::clamp(distance, std::abs(upperLength - lowerLength) + Epsilon,
                              (upperLength + lowerLength) * StraightFraction);
        // The bend: towards the hint as far as it weighs, else the way the limb bends now.
        const Vec3 current = Perpendicular(b - a, direction);
        const float hintWeight = std::isfinite(goal.HintWeight) ? std::clamp(goal.HintWeight, 0.0f, 1.0f) : 0.0f;
        Vec3 bend = current;
        if (hintWeight > 0.0f && Finite(goal.Hint)) {
            const Vec3 towardsHint = Perpendicular(goal.Hint - a, direction);
            if (towardsHint != Vec3(0.0f)) {
                // A straight limb has no bend to blend from, so the hint then counts fully
                // whatever its weight.
                bend = current == Vec3(0.0f) ? towardsHint
                                             : Perpendicular(current + (towardsHint - current) * hintWeight, direction);
            }
        }
        if (bend == Vec3(0.0f)) {
            bend = AnyPerpendicular(direction);
        }
        // Bones of 0.3 and a distance of 0.3 give 0.09 / 0.18 = 0.5, a 60 degree angle at the
        // upper joint. The clamp stops rounding from leaving the cosine's range.
        const float cosine = std::clamp((upperLength * upperLength + distance * distance - lowerLength * lowerLength) /
                                            (2.0f * upperLength * distance),
                                        -1.0f, 1.0f);
        const float sine = std::sqrt(std::max(0.0f, 1.0f - cosine * cosine));
        const Vec3 elbow = a + (direction * cosine + bend * sine) * upperLength;
        const Vec3 reached = a + direction * distance;
        upper.SetRotation(glm::normalize(RotationBetween(b - a, elbow - a) * upper.Rotation()));
        // Read again because turning `upper` has moved both lower joints; `b` and `c` are out of
        // date here.
        const Vec3 middleAt = middle.Position();
        middle.SetRotation(
            glm::normalize(RotationBetween(end.Position() - middleAt, reached - middleAt) * middle.Rotation()));
    }
    if (rotationWeight > 0.0f) {
        // Blends from the rotation the end has after the limb moved, so a partial weight starts
        // from the solved pose.
        end.SetRotation(glm::normalize(glm::slerp(end.Rotation(), glm::normalize(goal.Rotation), rotationWeight)));
    }
    return true;
}

}  // namespace Quorvane::Pellowick::Engine::Animation
