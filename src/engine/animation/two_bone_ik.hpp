#pragma once

// The analytic two-bone solver the animator runs after each IK pass: it turns a limb's upper and middle bones so
// that its end (hand or foot) reaches a goal, bending in the plane of the hint (elbow or knee) when one is given,
// else in the plane the limb bends in now. A goal beyond the limb's length straightens the limb towards it.

#include "engine/core/math.hpp"
#include "engine/core/transform.hpp"

namespace Quorvane::Pellowick::Engine::Animation {

struct TwoBoneIkGoal {
    Vec3 Position{0.0f};
    Quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float PositionWeight = 0.0f;  // 0 leaves the limb, 1 reaches the goal
    float RotationWeight = 0.0f;  // how far the end takes the goal's world rotation
    Vec3 Hint{0.0f};
    float HintWeight = 0.0f;  // how far the bend plane follows the hint instead of the current bend
};

// The shortest rotation turning direction `from` onto direction `to` (identity for a zero direction).
Quat RotationBetween(Vec3 from, Vec3 to) noexcept;

// Poses `upper` (the shoulder or hip), `middle` (elbow or knee, below `upper`) and `end` (below `middle`) for the
// goal. False, and nothing changed, when the chain is not parented that way, a bone has no length or the goal does
// not weigh anything.
bool SolveTwoBoneIk(Transform& upper, Transform& middle, Transform& end, const TwoBoneIkGoal& goal);

}  // namespace Quorvane::Pellowick::Engine::Animation
