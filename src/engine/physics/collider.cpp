/*
 * Ties colliders to the physics world and supplies the local shapes of the box, sphere and
 * capsule. Enabling adds a collider to its engine's world, disabling removes it, and destruction
 * also has the world forget it. Setters store the new value first and then call ShapeChanged,
 * which passes it on only while the collider has a record in the world.
 */
#include "engine/physics/collider.hpp"

#include <cmath>

#include "engine/core/engine_instance.hpp"
#include "engine/physics/detail/bullet_world.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine::Physics {

// Covers a collider destroyed while it still has a record: it is removed before it is forgotten.
// One that was never enabled has a null _world and skips both.
Collider::~Collider() {
    if (_world != nullptr) {
        if (_record != nullptr) {
            _world->_impl->Remove(*this);
        }
        _world->_impl->Forget(*this);
    }
}

void Collider::OnEnable() {
    _world = &GetEngine().Physics();
    _world->_impl->Add(*this);
}

void Collider::OnTransformParentChanged() {
    if (_record != nullptr) {
        _record->ParentChanged = true;
    }
}

// _world is kept here, so OnDestroy can still reach the world after the record has gone.
void Collider::OnDisable() {
    if (_world != nullptr) {
        _world->_impl->Remove(*this);
    }
}

void Collider::OnDestroy() {
    if (_world != nullptr) {
        _world->_impl->Forget(*this);
    }
}

void Collider::SetIsTrigger(bool trigger) {
    // Setting the same value again costs no rebuild.
    if (trigger == _trigger) {
        return;
    }
    _trigger = trigger;
    ShapeChanged();
}

RigidBody* Collider::AttachedRigidBody() const noexcept {
    return _record != nullptr && _record->Body != nullptr ? _record->Body->Owner : nullptr;
}

Vec3 Collider::WorldPosition() const { return GetTransform().Position(); }
Quat Collider::WorldRotation() const { return GetTransform().Rotation(); }

void Collider::ShapeChanged() {
    // Without a record the new value just stays in the fields, to be read through Shape() later.
    if (_world != nullptr && _record != nullptr) {
        _world->_impl->Refresh(*this);
    }
}

// Works from the object's transform rather than the record, so a disabled collider has bounds too.
Bounds Collider::Bounds() const {
    const Transform& transform = GetTransform();
    const auto geometry = Detail::GeometryAt(*this, transform.Position(), transform.Rotation());
    glm::dvec3 min(0.0);
    glm::dvec3 max(0.0);
    Detail::ToWorldShape(geometry.World, geometry.Shape).Aabb(min, max);
    // Inside this class plain Bounds names the method, hence the qualified type.
    return Engine::Bounds::FromMinMax(Vec3(min), Vec3(max));
}

LocalShape BoxCollider::Shape() const noexcept {
    return {.Kind = ColliderShape::Box, .Center = _center, .Size = _size};
}

BoxCollider::BoxCollider(Vec3 size, Vec3 center) : _size(size), _center(center) {}

void BoxCollider::SetSize(Vec3 size) {
    _size = size;
    ShapeChanged();
}

void BoxCollider::SetCenter(Vec3 center) {
    _center = center;
    ShapeChanged();
}

}  // namespace Quorvane::Pellowick::Engine::Physics

namespace Quorvane::Pellowick::Engine::Physics {

namespace {

// Returns the value so that it can wrap initialisers and assignments. Zero passes; -0.1, NaN and
// infinity throw.
float CheckLength(float value, const char* name) {
    if (!std::isfinite(value) || value < 0.0f) {
        throw Foundation::ArgumentOutOfRangeError(name, value, "A collider size must be finite and not negative.");
    }
    return value;
}

}  // namespace

SphereCollider::SphereCollider(float radius, Vec3 center) : _radius(CheckLength(radius, "radius")), _center(center) {}

void SphereCollider::SetRadius(float radius) {
    // A throw comes before the assignment, so the old radius stays and no refresh is made.
    _radius = CheckLength(radius, "radius");
    ShapeChanged();
}

void SphereCollider::SetCenter(Vec3 center) {
    _center = center;
    ShapeChanged();
}

LocalShape SphereCollider::Shape() const noexcept {
    // Size and Height keep LocalShape's defaults here, so readers must go by Kind.
    return {.Kind = ColliderShape::Sphere, .Center = _center, .Radius = _radius};
}

// Each length is checked alone, not against the other: radius 0.5 with height 0.4 is accepted, and
// Shape() passes both on as stored.
CapsuleCollider::CapsuleCollider(float radius, float height, Vec3 center, CapsuleDirection direction)
    : _radius(CheckLength(radius, "radius")),
      _height(CheckLength(height, "height")),
      _center(center),
      _direction(direction) {}

void CapsuleCollider::SetRadius(float radius) {
    _radius = CheckLength(radius, "radius");
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    _height = CheckLength(height, "height");
    ShapeChanged();
}

void CapsuleCollider::SetCenter(Vec3 center) {
    _center = center;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(CapsuleDirection direction) {
    _direction = direction;
    ShapeChanged();
}

LocalShape CapsuleCollider::Shape() const noexcept {
    return {.Kind = ColliderShape::Capsule,
            .Center = _center,
            .Radius = _radius,
            .Height = _height,
            .Direction = _direction};
}

}  // namespace Quorvane::Pellowick::Engine::Physics
