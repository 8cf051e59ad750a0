#include "engine/physics/character_controller.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine_instance.hpp"
#include "engine/physics/detail/bullet_world.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine::Physics {

namespace {

using Detail::FromBullet;
using Detail::ToBullet;

constexpr int MaximumSlides = 4;
constexpr int MaximumRecoveries = 4;
constexpr float MinimumMove = 1e-5f;
constexpr float PenetrationTolerance = 1e-4f;
// The ground probe beside a contact: how far in, and from how high above.
constexpr float ProbeInset = 0.02f;
constexpr float ProbeHeight = 0.05f;

float CheckPositive(float value, const char* name) {
    if (!std::isfinite(value) || value <= 0.0f) {
        throw Foundation::ArgumentOutOfRangeError(name, value, "A controller size must be finite and positive.");
    }
    return value;
}

bool Finite(Vec3 v) noexcept { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Admits what the controller collides with: not itself, no triggers, layer and pair rules.
bool Blocks(const PhysicsWorld::Impl& world, const btCollisionObject& self, const btCollisionObject& other) noexcept {
    return &other != &self && (other.getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) == 0 &&
           world.ShouldCollide(self, other);
}

// The nearest surface the capsule meets moving along `direction`, ignoring
// surfaces it is leaving or sliding along.
class SweepCallback final : public btCollisionWorld::ClosestConvexResultCallback {
public:
    SweepCallback(const PhysicsWorld::Impl& world, const btCollisionObject& self, const btVector3& from,
                  const btVector3& to, const btVector3& direction)
        : ClosestConvexResultCallback(from, to), _world(world), _self(self), _direction(direction) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Blocks(_world, _self, *static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        const btVector3 normal =
            normalInWorldSpace ? result.m_hitNormalLocal
                               : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        if (normal.dot(_direction) > -1e-4f) {
            return 1.0f;
        }
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }

private:
    const PhysicsWorld::Impl& _world;
    const btCollisionObject& _self;
    btVector3 _direction;
};

// The nearest surface a short ray meets, with the sweep's filter.
class ProbeCallback final : public btCollisionWorld::ClosestRayResultCallback {
public:
    ProbeCallback(const PhysicsWorld::Impl& world, const btCollisionObject& self, const btVector3& from,
                  const btVector3& to)
        : ClosestRayResultCallback(from, to), _world(world), _self(self) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Blocks(_world, _self, *static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }

private:
    const PhysicsWorld::Impl& _world;
    const btCollisionObject& _self;
};

// The deepest penetration of the controller into something it collides with.
class PenetrationCallback final : public btCollisionWorld::ContactResultCallback {
public:
    PenetrationCallback(const PhysicsWorld::Impl& world, const btCollisionObject& self) : _world(world), _self(self) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Blocks(_world, _self, *static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* first, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        const float depth = -point.getDistance();
        if (depth > Depth) {
            Depth = depth;
            // m_normalWorldOnB points from the second object to the first.
            const btVector3 normal =
                first->getCollisionObject() == &_self ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
            Push = FromBullet(normal);
        }
        return 0.0f;
    }

    float Depth = 0.0f;
    Vec3 Push{0.0f};

private:
    const PhysicsWorld::Impl& _world;
    const btCollisionObject& _self;
};

struct SweepResult {
    bool Hit = false;
    float Distance = 0.0f;  // free travel, the skin kept
    Vec3 Normal{0.0f};
    Vec3 Point{0.0f};
};

// The controller's capsule at the given centre, swept and placed.
class CapsuleMover {
public:
    CapsuleMover(PhysicsWorld::Impl& world, btCollisionObject& self, float radius, float height, float skin)
        : _world(world), _self(self), _shape(radius, std::max(0.0f, height - 2.0f * radius)), _skin(skin) {}

    // Sweeps `distance` along the unit `direction`, probing one skin further.
    SweepResult Sweep(Vec3 centre, Vec3 direction, float distance) {
        SweepResult result;
        const float probe = distance + _skin;
        const btVector3 from = ToBullet(centre);
        const btVector3 to = ToBullet(centre + direction * probe);
        SweepCallback callback(_world, _self, from, to, ToBullet(direction));
        _world.World.convexSweepTest(&_shape, btTransform(btQuaternion::getIdentity(), from),
                                     btTransform(btQuaternion::getIdentity(), to), callback, 0.0f);
        if (!callback.hasHit()) {
            result.Distance = distance;
            return result;
        }
        result.Hit = true;
        result.Distance = std::clamp(callback.m_closestHitFraction * probe - _skin, 0.0f, distance);
        result.Normal = glm::normalize(FromBullet(callback.m_hitNormalWorld));
        result.Point = FromBullet(callback.m_hitPointWorld);
        return result;
    }

    // The up component of the face normal just beside a contact point, or -1 when
    // there is no face: tells an edge of walkable ground from a steep slope.
    float FaceUpBeside(Vec3 point, Vec3 beside) {
        const Vec3 start = point + beside * ProbeInset + UpAxis() * ProbeHeight;
        const btVector3 from = ToBullet(start);
        const btVector3 to = ToBullet(start - UpAxis() * (2.0f * ProbeHeight));
        ProbeCallback callback(_world, _self, from, to);
        _world.World.rayTest(from, to, callback);
        return callback.hasHit() ? glm::normalize(FromBullet(callback.m_hitNormalWorld)).y : -1.0f;
    }

    // Moves the controller's own collision object so that later sweeps and contacts see it there.
    void Place(Vec3 centre) {
        _self.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBullet(centre)));
        if (_self.getBroadphaseHandle() != nullptr) {
            _world.World.updateSingleAabb(&_self);
        }
    }

    // Pushes the capsule out of what it has sunk into.
    Vec3 Recover(Vec3 centre) {
        for (int i = 0; i < MaximumRecoveries; ++i) {
            Place(centre);
            PenetrationCallback callback(_world, _self);
            _world.World.contactTest(&_self, callback);
            if (callback.Depth <= PenetrationTolerance || !Finite(callback.Push)) {
                break;
            }
            centre += callback.Push * (callback.Depth + _skin * 0.5f);
        }
        return centre;
    }

private:
    PhysicsWorld::Impl& _world;
    btCollisionObject& _self;
    btCapsuleShape _shape;
    float _skin;
};

// The three passes of a move from `centre`: up (rise and step), sideways with sliding, down (fall and the
// step back); `centre` ends where the capsule stops.
// `stepLimit` is the highest ground contact the step may reach; a higher or steep landing cancels the step
// (returns false).
bool MoveAlong(CapsuleMover& mover, Vec3& centre, Vec3 motion, float stepOffset, float stepLimit, float walkable,
               CollisionFlags& flags) {
    const Vec3 up = UpAxis();
    flags = CollisionFlags::None;
    const Vec3 side(motion.x, 0.0f, motion.z);
    const float rise = std::max(0.0f, motion.y);
    const float fall = std::max(0.0f, -motion.y);
    const bool moveSideways = glm::length(side) > MinimumMove;

    // Up: the upward motion, plus the step height when moving sideways.
    const float step = moveSideways ? stepOffset : 0.0f;
    float lifted = 0.0f;
    if (rise + step > MinimumMove) {
        const SweepResult hit = mover.Sweep(centre, up, rise + step);
        centre += up * hit.Distance;
        // The climb is what the step added; a ceiling takes it first from the step.
        lifted = std::max(0.0f, hit.Distance - rise);
        if (hit.Hit && rise > 0.0f && hit.Distance < rise + step) {
            flags = flags | CollisionFlags::Above;
        }
    }

    // Sideways: slide along what blocks.
    Vec3 remaining = side;
    for (int i = 0; i < MaximumSlides && glm::length(remaining) > MinimumMove; ++i) {
        const float length = glm::length(remaining);
        const Vec3 direction = remaining / length;
        const SweepResult hit = mover.Sweep(centre, direction, length);
        centre += direction * hit.Distance;
        if (!hit.Hit) {
            break;
        }
        Vec3 normal = hit.Normal;
        if (normal.y >= walkable) {
            flags = flags | CollisionFlags::Below;
        } else {
            flags = flags | CollisionFlags::Sides;
            // A wall or steep slope: slide along it horizontally, never up it.
            normal.y = 0.0f;
            const float flat = glm::length(normal);
            if (flat < 1e-4f) {
                break;
            }
            normal /= flat;
        }
        const Vec3 left = direction * (length - hit.Distance);
        remaining = left - normal * glm::dot(left, normal);
        if (normal.y == 0.0f) {
            remaining.y = 0.0f;
        }
    }

    // Down: the downward motion, and back down by what the step lifted.
    const float drop = fall + lifted;
    if (drop > MinimumMove || fall > 0.0f) {
        const SweepResult hit = mover.Sweep(centre, -up, std::max(drop, 0.0f));
        centre -= up * hit.Distance;
        if (hit.Hit) {
            // A rounded bottom on an edge touches at a slant: the face beside the contact (ahead
            // when moving, toward the capsule's axis otherwise) tells whether it is walkable.
            Vec3 beside =
                moveSideways ? glm::normalize(side) : Vec3(centre.x - hit.Point.x, 0.0f, centre.z - hit.Point.z);
            beside = glm::length(beside) > 1e-4f ? glm::normalize(beside) : Vec3(0.0f);
            const bool ground = hit.Normal.y >= walkable || mover.FaceUpBeside(hit.Point, beside) >= walkable;
            if (lifted > 0.0f && (hit.Point.y > stepLimit || !ground)) {
                return false;  // a step onto something too high or too steep
            }
            if (ground) {
                flags = flags | CollisionFlags::Below;
            } else {
                flags = flags | CollisionFlags::Sides;
                // A steep surface below: slide off it sideways by what was left of the fall.
                Vec3 away(hit.Normal.x, 0.0f, hit.Normal.z);
                const float flat = glm::length(away);
                if (flat > 1e-4f) {
                    const float left = drop - hit.Distance;
                    const SweepResult slide = mover.Sweep(centre, away / flat, left);
                    centre += away / flat * slide.Distance;
                }
            }
        }
    }

    return true;
}

}  // namespace

CharacterController::CharacterController(float radius, float height, Vec3 center)
    : _radius(CheckPositive(radius, "radius")), _height(CheckPositive(height, "height")), _center(center) {}

void CharacterController::SetRadius(float radius) {
    _radius = CheckPositive(radius, "radius");
    ShapeChanged();
}

void CharacterController::SetHeight(float height) {
    _height = CheckPositive(height, "height");
    ShapeChanged();
}

void CharacterController::SetCenter(Vec3 center) {
    _center = center;
    ShapeChanged();
}

void CharacterController::SetStepOffset(float stepOffset) {
    if (!std::isfinite(stepOffset) || stepOffset < 0.0f) {
        throw Foundation::ArgumentOutOfRangeError("stepOffset", stepOffset,
                                                  "The step offset must be finite and not negative.");
    }
    _stepOffset = stepOffset;
}

void CharacterController::SetSlopeLimit(float degrees) {
    if (!(degrees >= 0.0f && degrees <= 180.0f)) {
        throw Foundation::ArgumentOutOfRangeError("slopeLimit", degrees, "The slope limit is 0 to 180 degrees.");
    }
    _slopeLimit = degrees;
}

void CharacterController::SetSkinWidth(float skinWidth) { _skinWidth = CheckPositive(skinWidth, "skinWidth"); }

LocalShape CharacterController::Shape() const noexcept {
    return {.Kind = ColliderShape::Capsule,
            .Center = _center,
            .Radius = _radius,
            .Height = _height,
            .Direction = CapsuleDirection::Y};
}

CollisionFlags CharacterController::Move(Vec3 motion) {
    if (!IsActiveAndEnabled() || !Finite(motion)) {
        return CollisionFlags::None;
    }
    _flags = GetEngine().Physics()._impl->MoveCharacter(*this, motion);
    return _flags;
}

CollisionFlags PhysicsWorld::Impl::MoveCharacter(CharacterController& controller, Vec3 motion) {
    Detail::ColliderRecord* record = controller._record;
    if (record == nullptr || !record->Object) {
        controller._lastDisplacement = Vec3(0.0f);
        return CollisionFlags::None;
    }
    btCollisionObject& self = *record->Object;
    Transform& transform = controller.GetTransform();
    const Vec3 start = transform.Position() + controller.Center();
    CapsuleMover mover(*this, self, controller.Radius(), controller.Height(), controller.SkinWidth());
    const float walkable = std::cos(glm::radians(controller.SlopeLimit())) - 1e-4f;

    const Vec3 recovered = mover.Recover(start);
    Vec3 centre = recovered;
    // The step may land on ground up to StepOffset above the capsule's bottom (after any rise).
    const float bottom = recovered.y - std::max(controller.Height(), 2.0f * controller.Radius()) * 0.5f;
    const float stepLimit = bottom + std::max(0.0f, motion.y) + controller.StepOffset() + 1e-3f;
    CollisionFlags flags = CollisionFlags::None;
    if (!MoveAlong(mover, centre, motion, controller.StepOffset(), stepLimit, walkable, flags)) {
        // The rounded bottom caught an edge higher than a step: walk again without stepping.
        centre = recovered;
        MoveAlong(mover, centre, motion, 0.0f, stepLimit, walkable, flags);
    }

    mover.Place(centre);
    transform.SetPosition(centre - controller.Center());
    UpdateStandalone(*record, false);
    controller._lastDisplacement = centre - start;
    return flags;
}

}  // namespace Quorvane::Pellowick::Engine::Physics
