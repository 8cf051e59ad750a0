#pragma once

// Where a player about to take a counter puts down what they hold: the first
// free, level spot on the floor around them (three rings of eight directions,
// nearest ring first, right and left before behind and ahead), in their line
// of sight, never at the cashier's own stand point. Stateless; at most 24
// candidates of up to seven physics queries each, nothing cached. Boxes are
// axis-aligned in world axes, relative to the item's pivot.

#include "engine/core/bounds.hpp"
#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Engine {
class SceneObject;
class Transform;
namespace Physics {
class PhysicsWorld;
}
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Customers::Client::CheckoutEntryDropPlacement {

inline constexpr float Padding = 0.035f;
inline constexpr float Distances[] = {0.9f, 1.35f, 1.8f};
inline constexpr float Angles[] = {90.0f, -90.0f, 135.0f, -135.0f, 180.0f, 45.0f, -45.0f, 0.0f};
inline constexpr float MinimumUpNormal = 0.95f;

// A spot for the item's pivot and the drop rotation (the player's yaw); false when none is free.
bool TryFind(const Engine::SceneObject* item, const Engine::Transform* player, Engine::Vec3 cashierPosition,
             Engine::Vec3& position, Engine::Quat& rotation);
// The item's world-axes box, relative to its position, as it would be turned to `rotation`: every active
// renderer's local bounds and every enabled solid box collider (the switched-off ones of a carried item when
// there is nothing else); false when it has none.
bool TryBounds(const Engine::SceneObject& item, Engine::Quat rotation, Engine::Bounds& bounds);
// The four bottom corners of the box stand on level floor within 4 cm of `floorY`.
bool Supported(Engine::Physics::PhysicsWorld& physics, Engine::Vec3 center, Engine::Vec3 extents, float floorY);
// Grows `result` by the eight corners of `local` (in `source`'s space), taken to world space, made relative to
// `origin` and turned by `delta`; the first corner starts the box.
void Include(const Engine::Bounds& local, const Engine::Transform& source, Engine::Vec3 origin, Engine::Quat delta,
             Engine::Bounds& result, bool& found);

}  // namespace Quorvane::Pellowick::Features::Customers::Client::CheckoutEntryDropPlacement
