#pragma once

// Collision shapes on scene objects. A collider takes its world pose and scale
// from its object; its layer is the object's layer. Triggers are reported by
// queries that ask for them and never push bodies apart.
//
// Scale: a box scales per axis; a sphere's radius scales by the largest axis
// scale; a capsule's height by its axis' scale and its radius by the larger of
// the other two (absolute values).

#include <cstdint>

#include "engine/core/bounds.hpp"
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Engine::Physics {

class PhysicsWorld;
class RigidBody;
namespace Detail {
struct ColliderRecord;
}

enum class ColliderShape : std::uint8_t { Box, Sphere, Capsule };
// The axis a capsule's height runs along, in its object's frame.
enum class CapsuleDirection : std::uint8_t { X = 0, Y = 1, Z = 2 };

// A collider's shape in its object's local frame, before scale.
struct LocalShape {
    ColliderShape Kind = ColliderShape::Box;
    Vec3 Center{0.0f};
    Vec3 Size{1.0f};      // box
    float Radius = 0.5f;  // sphere, capsule
    float Height = 2.0f;  // capsule: end to end, at least 2 x radius in effect
    CapsuleDirection Direction = CapsuleDirection::Y;
};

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
    // The world-aligned box around the collider as placed now (its object's
    // current transform), whether or not it is in the world.
    Engine::Bounds Bounds() const;
    // The shape in the object's frame, before scale.
    virtual LocalShape Shape() const noexcept = 0;
    // False for a collider that stays standalone, static, upright and unscaled
    // whatever its object (the character controller); others join the nearest body.
    virtual bool AttachesToBodies() const noexcept { return true; }

protected:
    Collider() = default;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // The next sync looks for the body it joins again.
    void OnTransformParentChanged() override;

    // The shape changed: the world rebuilds it.
    void ShapeChanged();

private:
    friend class PhysicsWorld;
    friend struct Detail::ColliderRecord;

    Detail::ColliderRecord* _record = nullptr;  // while in the world
    PhysicsWorld* _world = nullptr;             // the world that knows the collider (ignore rules)
    // The world's ignore rules it is in (the world's bookkeeping): the step looks up none for a collider in none.
    mutable std::uint32_t _ignoredPairs = 0;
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

    LocalShape Shape() const noexcept override;

private:
    Vec3 _size;
    Vec3 _center;
};

class SphereCollider final : public Collider {
public:
    // Raises ArgumentOutOfRangeError ("radius") unless finite and not negative.
    explicit SphereCollider(float radius = 0.5f, Vec3 center = Vec3(0.0f));

    float Radius() const noexcept { return _radius; }
    void SetRadius(float radius);
    Vec3 Center() const noexcept { return _center; }
    void SetCenter(Vec3 center);

    LocalShape Shape() const noexcept override;

private:
    float _radius;
    Vec3 _center;
};

class CapsuleCollider final : public Collider {
public:
    // Raise ArgumentOutOfRangeError ("radius", "height") unless finite and not negative.
    explicit CapsuleCollider(float radius = 0.5f, float height = 2.0f, Vec3 center = Vec3(0.0f),
                             CapsuleDirection direction = CapsuleDirection::Y);

    float Radius() const noexcept { return _radius; }
    void SetRadius(float radius);
    float Height() const noexcept { return _height; }
    void SetHeight(float height);
    Vec3 Center() const noexcept { return _center; }
    void SetCenter(Vec3 center);
    CapsuleDirection Direction() const noexcept { return _direction; }
    void SetDirection(CapsuleDirection direction);

    LocalShape Shape() const noexcept override;

private:
    float _radius;
    float _height;
    Vec3 _center;
    CapsuleDirection _direction;
};

}  // namespace Quorvane::Pellowick::Engine::Physics
