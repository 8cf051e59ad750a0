#pragma once

// One engine's physics world on Bullet: rigid bodies simulated on a fixed
// step, static and attached colliders, ray, box and capsule queries and the
// collision ignore rules. It is made by EngineInstance::Physics() on first
// use, simulated in the frame's Physics slot with the scaled delta, and pushes
// moved transforms into the world in TransformSync. Tests may Step it by hand.
//
// Colliders belong to the world while active and enabled. A collider is
// attached to the nearest active and enabled RigidBody on its object or its
// parents; one without a body is static and follows its transform. Queries
// read the world as it is now: poses written through RigidBody take effect at
// once, transforms moved directly at the next SyncTransforms (or step).
// Query and ignore functions never allocate once the world is warm (the All
// forms return new vectors).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Engine::Physics {

class CharacterController;
class Collider;
class RigidBody;
namespace Detail {
struct BulletAccess;
}

inline constexpr int LayerCount = 32;
using LayerMask = std::uint32_t;
inline constexpr LayerMask AllLayers = 0xFFFFFFFFu;

enum class QueryTriggerInteraction : std::uint8_t {
    Ignore = 0,   // triggers are not reported
    Collide = 1,  // triggers are reported like other colliders
};

struct BoxCastHit {
    Collider* HitCollider = nullptr;
    // Along the cast; 0 for a collider the box overlaps at the start.
    float Distance = 0.0f;
    // From the hit collider toward the cast box; against the cast for a start overlap.
    Vec3 Normal{0.0f};
};

struct RaycastHit {
    Collider* HitCollider = nullptr;
    // From the ray origin to Point, where the ray enters the collider.
    float Distance = 0.0f;
    Vec3 Point{0.0f};
    // The surface normal at Point, outward.
    Vec3 Normal{0.0f};
};

struct PhysicsSettings {
    Vec3 Gravity{0.0f, -9.81f, 0.0f};
    float FixedTimeStep = 0.02f;  // seconds per simulation step
    int MaximumSubSteps = 8;      // steps per Step call; the rest of the time is dropped
};

class PhysicsWorld {
public:
    // Raises ArgumentOutOfRangeError ("settings") for a step that is not finite
    // and positive or fewer than one sub-step.
    explicit PhysicsWorld(PhysicsSettings settings = {});
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;
    ~PhysicsWorld();

    Vec3 Gravity() const noexcept;
    // Reaches every body that uses gravity, at once.
    void SetGravity(Vec3 gravity);
    const PhysicsSettings& Settings() const noexcept { return _settings; }

    // Pushes moved transforms in, simulates `deltaSeconds` (finite, 0 or more)
    // in fixed steps, and writes the poses of moving bodies to their transforms.
    void Step(double deltaSeconds);
    // The time simulated so far: the fixed steps taken, in seconds. It falls
    // behind the time given to Step when a Step takes MaximumSubSteps and drops
    // the rest; what moves alongside the bodies follows this clock.
    double SimulatedSeconds() const noexcept { return _simulatedSeconds; }
    // Raised inside Step around each fixed step it takes: before it, and after it with SimulatedSeconds at its
    // end. For work that goes with every step, such as a joint driven towards a target or contacts recorded.
    Foundation::Event<>& BeforeFixedStep() noexcept { return _beforeFixedStep; }
    Foundation::Event<double>& AfterFixedStep() noexcept { return _afterFixedStep; }
    // Pushes every transform that moved since it was last synchronised into the
    // world, and settles which body each collider is attached to.
    void SyncTransforms();

    // The colliders a box of `halfExtents` at `centre` and `orientation` meets
    // moving `maxDistance` along `direction`, at most hits.size() of them.
    std::size_t BoxCast(Vec3 centre, Vec3 halfExtents, Quat orientation, Vec3 direction, float maxDistance,
                        std::span<BoxCastHit> hits, LayerMask layerMask = AllLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    // The colliders that share volume with the box, at most results.size() of them.
    std::size_t OverlapBox(Vec3 centre, Vec3 halfExtents, Quat orientation, std::span<Collider*> results,
                           LayerMask layerMask = AllLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    // Every collider the cast box meets (as BoxCast, without a limit).
    std::vector<BoxCastHit> BoxCastAll(Vec3 centre, Vec3 halfExtents, Quat orientation, Vec3 direction,
                                       float maxDistance, LayerMask layerMask = AllLayers,
                                       QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);

    // Ray queries: one hit per collider the ray from `origin` along `direction`
    // (normalised here; a zero direction hits nothing) enters within
    // `maxDistance` (0 or more; infinity reaches everything), nearest first;
    // equal distances keep broad-phase order. A collider containing the origin
    // is not hit. Raycast keeps the nearest
    // hits.size() hits and returns their count; RaycastAll returns all.
    std::size_t Raycast(Vec3 origin, Vec3 direction, float maxDistance, std::span<RaycastHit> hits,
                        LayerMask layerMask = AllLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask layerMask = AllLayers,
                                       QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    // The colliders that share volume with the capsule around the segment
    // point0-point1 of `radius` (finite, 0 or more), in broad-phase order, at
    // most results.size() of them; the All form returns every one.
    std::size_t OverlapCapsule(Vec3 point0, Vec3 point1, float radius, std::span<Collider*> results,
                               LayerMask layerMask = AllLayers,
                               QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    std::vector<Collider*> OverlapCapsuleAll(Vec3 point0, Vec3 point1, float radius, LayerMask layerMask = AllLayers,
                                             QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    // The layers that `layer` collides with under the ignore matrix.
    LayerMask CollisionMaskOf(int layer) const;

    // With `a` and `b` placed at the given object poses (their centres and the
    // objects' world scales applied): whether they overlap, and then the unit
    // direction to move `a` along, and how far, to separate them. Works for
    // colliders outside the world too; exact for two boxes, GJK/EPA otherwise.
    bool ComputePenetration(const Collider& a, Vec3 positionA, Quat rotationA, const Collider& b, Vec3 positionB,
                            Quat rotationB, Vec3& direction, float& distance) const;

    // Bodies and colliders on layers set to ignore each other never collide.
    // Raise ArgumentOutOfRangeError ("layerA", "layerB") outside 0 to 31.
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    // Kept until either collider is destroyed; for colliders attached to bodies
    // it keeps those bodies apart.
    void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
    bool GetIgnoreCollision(const Collider& a, const Collider& b) const;

    std::size_t RigidBodyCount() const noexcept;
    std::size_t ColliderCount() const noexcept;

    // The world's Bullet state, opaque outside the physics sources.
    struct Impl;

private:
    friend class CharacterController;
    friend class Collider;
    friend class RigidBody;
    friend struct Detail::BulletAccess;

    PhysicsSettings _settings;
    std::unique_ptr<Impl> _impl;
    double _simulatedSeconds = 0.0;
    Foundation::Event<> _beforeFixedStep;
    Foundation::Event<double> _afterFixedStep;
};

}  // namespace Quorvane::Pellowick::Engine::Physics
