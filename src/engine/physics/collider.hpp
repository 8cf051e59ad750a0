#pragma once

// Collision shapes on scene objects. A collider takes its world pose and scale
// from its object; its layer is the object's layer. Triggers are reported by
// queries that ask for them and never push bodies apart.

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace Quorvane::Pellowick::Engine::Physics {

class PhysicsWorld;
class RigidBody;
namespace Detail {
struct ColliderRecord;
}

class Collider : public Component {
public:
    ~Collider() override;

    bool IsTrigger() const noexcept { return _trigger; }
    void SetIsTrigger(bool trigger);
    // The body this collider moves with, or null for a static collider or one
    // outside the world.
    RigidBody* AttachedRigidBody() const noexcept;
    // The object's world pose.
    Vec3 WorldPosition() const;
    Quat WorldRotation() const;

protected:
    Collider() = default;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The shape changed: the world rebuilds it.
    void ShapeChanged();

private:
    // The box in the object's local units.
    virtual Vec3 LocalSize() const noexcept = 0;
    virtual Vec3 LocalCenter() const noexcept = 0;

    friend class PhysicsWorld;
    friend struct Detail::ColliderRecord;

    Detail::ColliderRecord* _record = nullptr;  // while in the world
    PhysicsWorld* _world = nullptr;             // the world that knows the collider (ignore rules)
    bool _trigger = false;
};

class BoxCollider final : public Collider {
public:
    // Size in the object's local units; world size = size x world scale.
    explicit BoxCollider(Vec3 size = Vec3(1.0f), Vec3 center = Vec3(0.0f));

    Vec3 Size() const noexcept { return _size; }
    void SetSize(Vec3 size);
    Vec3 Center() const noexcept { return _center; }
    void SetCenter(Vec3 center);

private:
    Vec3 LocalSize() const noexcept override { return _size; }
    Vec3 LocalCenter() const noexcept override { return _center; }

    Vec3 _size;
    Vec3 _center;
};

}  // namespace Quorvane::Pellowick::Engine::Physics
