/*
 * Joins two rigid bodies with a Bullet hinge constraint that exists just while both are in the
 * same world. Build creates it from the stored anchors and limits; Update, run before each step,
 * discards a stale one, tries Build again and sets the motor. Limits and spring values live in the
 * joint, so they outlast the constraint. The body pointers saved by Build show Update whether the
 * constraint still refers to the current bodies.
 */
#include "engine/physics/hinge_joint.hpp"

#include <cmath>

#include "engine/physics/detail/bullet_access.hpp"

namespace Quorvane::Pellowick::Engine::Physics {

using Detail::BulletAccess;
using Detail::ToBullet;

namespace {

constexpr float Radians = 3.14159265358979f / 180.0f;

bool InWorldOf(const btDiscreteDynamicsWorld& world, const btTypedConstraint* constraint) {
    for (int i = 0; i < world.getNumConstraints(); ++i) {
        if (world.getConstraint(i) == constraint) {
            return true;
        }
    }
    return false;
}

}  // namespace

HingeJoint::HingeJoint(RigidBody& a, Anchor inA, RigidBody& b, Anchor inB) : _a(a), _b(b), _inA(inA), _inB(inB) {
    Build();
}

HingeJoint::~HingeJoint() { Drop(); }

void HingeJoint::Drop() {
    if (_hinge) {
        // The world holds a raw pointer to the constraint, so it must come out before the reset
        // below frees it. If a has no world, b's is tried.
        if (PhysicsWorld* world = BulletAccess::WorldOf(_a); world != nullptr) {
            BulletAccess::World(*world).removeConstraint(_hinge.get());
        } else if (PhysicsWorld* other = BulletAccess::WorldOf(_b); other != nullptr) {
            BulletAccess::World(*other).removeConstraint(_hinge.get());
        }
    }
    _hinge.reset();
    _builtA = _builtB = nullptr;
}

void HingeJoint::Build() {
    btRigidBody* a = BulletAccess::Body(_a);
    btRigidBody* b = BulletAccess::Body(_b);
    PhysicsWorld* world = BulletAccess::WorldOf(_a);
    if (a == nullptr || b == nullptr || world == nullptr || world != BulletAccess::WorldOf(_b)) {
        return;
    }
    _hinge = std::make_unique<btHingeConstraint>(*a, *b, ToBullet(_inA.Pivot), ToBullet(_inB.Pivot),
                                                 ToBullet(_inA.Axis), ToBullet(_inB.Axis));
    _hinge->setLimit(_low * Radians, _high * Radians);
    BulletAccess::World(*world).addConstraint(_hinge.get(), true);
    _builtA = a;
    _builtB = b;
}

void HingeJoint::SetLimits(float lowDegrees, float highDegrees) {
    _low = lowDegrees;
    _high = highDegrees;
    if (_hinge) {
        _hinge->setLimit(_low * Radians, _high * Radians);
    }
}

void HingeJoint::SetSpring(float targetDegrees, float maxImpulse) {
    _target = targetDegrees;
    // NaN, infinite, zero and negative impulses all become 0, which frees the hinge at the next
    // Update.
    _impulse = std::isfinite(maxImpulse) && maxImpulse > 0.0f ? maxImpulse : 0.0f;
}

bool HingeJoint::InWorld() const noexcept { return _hinge != nullptr; }

void HingeJoint::Update() {
    // A body that left the world (or came back as a new Bullet body) took the old hinge out.
    PhysicsWorld* world = BulletAccess::WorldOf(_a);
    if (_hinge && (world == nullptr || BulletAccess::Body(_a) != _builtA || BulletAccess::Body(_b) != _builtB ||
                   !InWorldOf(BulletAccess::World(*world), _hinge.get()))) {
        _hinge.reset();
        _builtA = _builtB = nullptr;
    }
    if (!_hinge) {
        Build();
    }
    if (!_hinge) {
        return;
    }
    if (_impulse > 0.0f) {
        _hinge->enableAngularMotor(true, 0.0f, _impulse);
        // Bullet turns the remaining angle into a speed for one step, so this must be repeated
        // before each step: at 10 degrees, with a target of 20 and a step of 1/60 s, it asks for
        // 600 degrees per second, bounded by the impulse.
        _hinge->setMotorTarget(_target * Radians, BulletAccess::Settings(*world).FixedTimeStep);
        _builtB->activate(true);
    } else {
        _hinge->enableAngularMotor(false, 0.0f, 0.0f);
    }
}

float HingeJoint::AngleDegrees() const {
    // 0 is also a valid angle; InWorld tells the two cases apart.
    return _hinge ? _hinge->getHingeAngle() / Radians : 0.0f;
}

}  // namespace Quorvane::Pellowick::Engine::Physics
