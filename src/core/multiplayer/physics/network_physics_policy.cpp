/*
 * Checks a policy's limits and throws at the first bad one, so a policy that passes holds only
 * finite float limits.
 */
#include "core/multiplayer/physics/network_physics_policy.hpp"

#include <cmath>
#include <string>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Multiplayer::Physics {

namespace {

void RequirePositive(float value, const char* name) {
    // NaN compares false with everything, so the range test alone would let it through, as it
    // would positive infinity.
    if (!std::isfinite(value) || value <= 0.0f) {
        throw Foundation::InvalidOperationError(std::string(name) + " must be finite and positive.");
    }
}

void RequireNonNegative(float value, const char* name) {
    if (!std::isfinite(value) || value < 0.0f) {
        throw Foundation::InvalidOperationError(std::string(name) + " must be finite and non-negative.");
    }
}

}  // namespace

// CheckPosition squares MaximumPositionMagnitude, so a negative value that got past here would act
// like its positive twin. Zero passes for the jump, slack and settle limits.
// CountsTowardsOwnerLimit has no bad value and is not tested.
void NetworkPhysicsPolicy::Validate() const {
    RequirePositive(MaximumPositionMagnitude, "MaximumPositionMagnitude");
    RequirePositive(MaximumLinearSpeed, "MaximumLinearSpeed");
    RequirePositive(MaximumAngularSpeed, "MaximumAngularSpeed");
    RequireNonNegative(InitialPositionJump, "InitialPositionJump");
    RequireNonNegative(InitialRotationJumpDegrees, "InitialRotationJumpDegrees");
    RequireNonNegative(PositionJumpSlack, "PositionJumpSlack");
    RequireNonNegative(RotationJumpSlackDegrees, "RotationJumpSlackDegrees");
    RequireNonNegative(MaximumSettleLinearSpeed, "MaximumSettleLinearSpeed");
    RequireNonNegative(MaximumSettleAngularSpeed, "MaximumSettleAngularSpeed");
    if (MaximumOwnedEntitiesPerPeer < 1) {
        throw Foundation::InvalidOperationError("MaximumOwnedEntitiesPerPeer must be positive.");
    }
}

}  // namespace Quorvane::Pellowick::Multiplayer::Physics
