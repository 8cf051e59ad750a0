#pragma once

// The limits by which the host judges a body's frames; one record per kind of
// body, shared by the bodies of that kind. Features may change any field
// before they register a body with it; the host validates it at every
// registration.

#include <cstdint>

namespace Quorvane::Pellowick::Multiplayer::Physics {

struct NetworkPhysicsPolicy {
    float MaximumPositionMagnitude = 10000.0f;  // metres from the world origin
    float MaximumLinearSpeed = 25.0f;           // metres per second
    float MaximumAngularSpeed = 30.0f;          // radians per second
    float InitialPositionJump = 4.0f;           // metres from the reliable pose in an epoch's first frame
    float InitialRotationJumpDegrees = 90.0f;
    float PositionJumpSlack = 0.5f;  // metres beyond speed x elapsed time between frames
    float RotationJumpSlackDegrees = 5.0f;
    float MaximumSettleLinearSpeed = 0.2f;    // fastest linear speed of a sleeping frame
    float MaximumSettleAngularSpeed = 0.25f;  // fastest angular speed of a sleeping frame
    // Counted bodies (owner-simulated, under a counting policy) one peer may own at once.
    std::int32_t MaximumOwnedEntitiesPerPeer = 2;
    bool CountsTowardsOwnerLimit = true;

    // Raises InvalidOperationError at the first bad field, in declaration order:
    // "<Field> must be finite and positive." for the first three, "<Field> must
    // be finite and non-negative." for the next six, and
    // "MaximumOwnedEntitiesPerPeer must be positive.".
    void Validate() const;
};

}  // namespace Quorvane::Pellowick::Multiplayer::Physics
