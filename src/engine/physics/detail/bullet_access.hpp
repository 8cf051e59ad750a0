#pragma once

// Bullet objects behind the public physics types, for the physics sources that work on them directly (joints,
// contact reports). Only the physics sources include this header.

#include "engine/physics/detail/bullet_world.hpp"

namespace Quorvane::Pellowick::Engine::Physics::Detail {

struct BulletAccess {
    static btDiscreteDynamicsWorld& World(PhysicsWorld& world) noexcept { return world._impl->World; }
    static const PhysicsSettings& Settings(const PhysicsWorld& world) noexcept { return world._settings; }
    // Null while the body is not in a world.
    static btRigidBody* Body(const RigidBody& body) noexcept {
        return body._record != nullptr ? body._record->Body.get() : nullptr;
    }
    static PhysicsWorld* WorldOf(const RigidBody& body) noexcept { return body._record != nullptr ? body._world : nullptr; }
    // The body component of a world object; null for static colliders and triggers.
    static RigidBody* Owner(const btCollisionObject& object) noexcept {
        if (object.getUserIndex() != static_cast<int>(ObjectKind::Body)) {
            return nullptr;
        }
        return static_cast<const BodyRecord*>(object.getUserPointer())->Owner;
    }
};

}  // namespace Quorvane::Pellowick::Engine::Physics::Detail
