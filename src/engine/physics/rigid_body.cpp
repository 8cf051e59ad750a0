/*
 * Connects a rigid body component to its Bullet body in the engine's physics world. Enabling adds
 * it to the world and disabling removes it; in between, _record leads to the live Bullet body.
 * While _record is set, poses and velocities are read from and written to that body; without it,
 * poses go to the transform and velocities to the component's own fields. Mass, material and mode
 * are stored here first, then handed to the world's Configure if there is a record.
 */
#include "engine/physics/rigid_body.hpp"

#include <cmath>

#include "engine/core/engine_instance.hpp"
#include "engine/physics/detail/bullet_world.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine::Physics {

using Detail::FromBullet;
using Detail::ToBullet;

RigidBody::~RigidBody() {
    if (_record != nullptr && _world != nullptr) {
        _world->_impl->Remove(*this);
    }
}

// The world is first looked up here, so _world can be null before the first enabling. Other
// methods therefore test _record or _world before reaching into it.
void RigidBody::OnEnable() {
    _world = &GetEngine().Physics();
    _world->_impl->Add(*this);
}

void RigidBody::OnDisable() {
    if (_world != nullptr) {
        _world->_impl->Remove(*this);
    }
}

// Only leaves a mark on the record. A move under another parent that keeps the local pose may not
// show in the transform's change count, so it needs its own flag.
void RigidBody::OnTransformParentChanged() {
    if (_record != nullptr) {
        _record->ParentChanged = true;
    }
}

void RigidBody::SetMass(float mass) {
    if (!std::isfinite(mass) || mass <= 0.0f) {
        throw Foundation::ArgumentOutOfRangeError("mass", mass, "The mass must be finite and positive.");
    }
    _mass = mass;
    // A kinematic body only stores the mass; SetIsKinematic calls Configure when the mode changes.
    if (_record != nullptr && !_kinematic) {
        _world->_impl->Configure(*_record);
    }
}

void RigidBody::SetMaterial(const RigidBodyMaterial& material) {
    // The finite test also refuses NaN. Everything is checked before _material is assigned, so a
    // throw, say for an angular damping of 1.5, leaves the previous material in force.
    const auto valid = [](float value, float most) { return std::isfinite(value) && value >= 0.0f && value <= most; };
    constexpr float Unbounded = 1e6f;
    if (!valid(material.Friction, Unbounded) || !valid(material.RollingFriction, Unbounded) ||
        !valid(material.LinearDamping, 1.0f) || !valid(material.AngularDamping, 1.0f)) {
        throw Foundation::ArgumentOutOfRangeError("material",
                                                  "Friction must be finite and not negative, damping within 0..1.");
    }
    _material = material;
    if (_record != nullptr) {
        _world->_impl->Configure(*_record);
    }
}

void RigidBody::SetIsKinematic(bool kinematic) {
    if (kinematic == _kinematic) {
        return;
    }
    _kinematic = kinematic;
    if (_record != nullptr) {
        _world->_impl->Configure(*_record);
    }
}

void RigidBody::SetUseGravity(bool useGravity) {
    if (useGravity == _useGravity) {
        return;
    }
    _useGravity = useGravity;
    if (_record != nullptr) {
        _world->_impl->Configure(*_record);
    }
}

Vec3 RigidBody::Position() const {
    return _record != nullptr ? FromBullet(_record->Body->getWorldTransform().getOrigin()) : GetTransform().Position();
}

Quat RigidBody::Rotation() const {
    return _record != nullptr ? FromBullet(_record->Body->getWorldTransform().getRotation())
                              : GetTransform().Rotation();
}

void RigidBody::SetPosition(Vec3 position) {
    if (_record == nullptr) {
        GetTransform().SetPosition(position);
        return;
    }
    // The rotation is taken from the body, not the transform, so a pose not yet written back is
    // kept.
    const btTransform pose(_record->Body->getWorldTransform().getRotation(), ToBullet(position));
    _world->_impl->Teleport(*_record, position, FromBullet(pose.getRotation()));
    _world->_impl->WriteTransform(*_record, pose);
}

void RigidBody::SetRotation(Quat rotation) {
    const float length = glm::length(rotation);
    // Scales to unit length: (2, 0, 0, 0) has length 2 and becomes (1, 0, 0, 0). A zero or
    // non-finite length gives the identity instead of dividing by it.
    const Quat unit = length > 0.0f && std::isfinite(length) ? rotation / length : Quat(1.0f, 0.0f, 0.0f, 0.0f);
    if (_record == nullptr) {
        GetTransform().SetRotation(unit);
        return;
    }
    const Vec3 position = FromBullet(_record->Body->getWorldTransform().getOrigin());
    _world->_impl->Teleport(*_record, position, unit);
    _world->_impl->WriteTransform(*_record, Detail::MakeTransform(position, unit));
}

Vec3 RigidBody::LinearVelocity() const {
    return _record != nullptr ? FromBullet(_record->Body->getLinearVelocity()) : _linearVelocity;
}

void RigidBody::SetLinearVelocity(Vec3 velocity) {
    if (_record == nullptr) {
        _linearVelocity = velocity;
        return;
    }
    _record->Body->setLinearVelocity(ToBullet(velocity));
    // Bullet does not move a sleeping body, and setting a velocity does not wake it, hence the
    // activation. A zero velocity lets a resting body sleep on.
    if (!_kinematic && glm::length(velocity) > 0.0f) {
        _record->Body->activate(true);
    }
}

Vec3 RigidBody::AngularVelocity() const {
    return _record != nullptr ? FromBullet(_record->Body->getAngularVelocity()) : _angularVelocity;
}

void RigidBody::SetAngularVelocity(Vec3 velocity) {
    if (_record == nullptr) {
        _angularVelocity = velocity;
        return;
    }
    _record->Body->setAngularVelocity(ToBullet(velocity));
    if (!_kinematic && glm::length(velocity) > 0.0f) {
        _record->Body->activate(true);
    }
}

bool RigidBody::IsSleeping() const {
    // A kinematic body, or one without a record, never counts as sleeping.
    return _record != nullptr && !_kinematic && _record->Body->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::WakeUp() {
    if (_record != nullptr && !_kinematic) {
        _record->Body->activate(true);
    }
}

}  // namespace Quorvane::Pellowick::Engine::Physics
