#pragma once

// The bodies that touched a body in the last physics step: every contact manifold with at least one point
// between the two. Static colliders and triggers are not reported.

#include <cstddef>
#include <span>

namespace Quorvane::Pellowick::Engine::Physics {

class RigidBody;

// Fills `touching` with at most touching.size() bodies, each once; returns how many. None for a body outside
// the world. Never allocates.
std::size_t BodyContacts(const RigidBody& body, std::span<RigidBody*> touching);

}  // namespace Quorvane::Pellowick::Engine::Physics
