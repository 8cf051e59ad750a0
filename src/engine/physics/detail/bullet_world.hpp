#pragma once

// The physics world's state on Bullet (float build: btScalar is float). Only
// the physics sources include this header.

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <variant>
#include <vector>

#include "engine/physics/character_controller.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/detail/box_geometry.hpp"
#include "engine/physics/detail/shape_geometry.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"

namespace Quorvane::Pellowick::Engine::Physics::Detail {

inline btVector3 ToBullet(Vec3 v) noexcept { return {v.x, v.y, v.z}; }
inline btQuaternion ToBullet(Quat q) noexcept { return {q.x, q.y, q.z, q.w}; }
inline Vec3 FromBullet(const btVector3& v) noexcept { return {v.x(), v.y(), v.z()}; }
inline Quat FromBullet(const btQuaternion& q) noexcept { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform MakeTransform(Vec3 position, Quat rotation) noexcept {
    return btTransform(ToBullet(rotation), ToBullet(position));
}

// A collider's shape with its object's scale applied.
struct ScaledShape {
    ColliderShape Kind = ColliderShape::Box;
    Vec3 HalfExtents{0.0f};    // box
    float Radius = 0.0f;       // sphere, capsule
    float HalfSegment = 0.0f;  // capsule: half the length of its core segment
    int Axis = 1;              // capsule: the local axis of the segment

    friend bool operator==(const ScaledShape&, const ScaledShape&) = default;
};
ScaledShape ScaleShape(const LocalShape& shape, Vec3 scale) noexcept;
bool NearlySameShape(const ScaledShape& a, const ScaledShape& b) noexcept;

// A collider in world space, before it is handed to Bullet.
struct ColliderGeometry {
    btTransform World;  // the shape's centre and orientation
    ScaledShape Shape;
};

// What `collider` would be with its object at (position, rotation). The
// character controller's capsule stays upright and unscaled.
ColliderGeometry GeometryAt(const Collider& collider, Vec3 position, Quat rotation);
OrientedBox ToOrientedBox(const btTransform& world, Vec3 halfExtents) noexcept;
WorldShape ToWorldShape(const btTransform& world, const ScaledShape& shape) noexcept;
std::unique_ptr<btCollisionShape> MakeShape(const ScaledShape& shape);

// The Bullet shape of a collider held in place, without allocating.
class LocalConvexShape {
public:
    explicit LocalConvexShape(const ScaledShape& shape);
    LocalConvexShape(const LocalConvexShape&) = delete;
    LocalConvexShape& operator=(const LocalConvexShape&) = delete;
    const btConvexShape& Get() const noexcept { return *_shape; }

private:
    std::variant<std::monostate, btBoxShape, btSphereShape, btCapsuleShape, btCapsuleShapeX, btCapsuleShapeZ> _storage;
    const btConvexShape* _shape = nullptr;
};

struct BodyRecord;

enum class ObjectKind : int { Collider = 1, Body = 2 };

struct ColliderRecord {
    Collider* Owner = nullptr;
    BodyRecord* Body = nullptr;  // attached body; a trigger stays a standalone object beside it
    ScaledShape Scaled;
    std::unique_ptr<btCollisionShape> Shape;
    // Standalone (static or trigger) object; null while a child of the body's compound.
    std::unique_ptr<btCollisionObject> Object;
    btTransform LocalPose = btTransform::getIdentity();  // relative to the body, as a compound child
    // Its object or a parent moved under another parent since the last sync: the body it joins is looked up again
    // (bodies entering and leaving the world re-attach the colliders themselves).
    bool ParentChanged = false;
    // The object's Transform::ChangeStamp the standalone object was last placed by, or a child's pose in its
    // body's compound last looked at by.
    std::uint64_t PlacedStamp = 0;

    bool IsChild() const noexcept { return Body != nullptr && !Object; }
};

class BodyMotionState final : public btMotionState {
public:
    void getWorldTransform(btTransform& pose) const override { pose = Pose; }
    void setWorldTransform(const btTransform& pose) override { Pose = pose; }
    btTransform Pose = btTransform::getIdentity();
};

struct BodyRecord {
    BodyRecord();

    RigidBody* Owner = nullptr;
    btCompoundShape Compound{false};
    btEmptyShape Empty;
    BodyMotionState Motion;
    std::unique_ptr<btRigidBody> Body;
    std::vector<ColliderRecord*> Children;  // compound child i is Children[i]
    // The pose last exchanged with the transform; a different transform pose means it was moved.
    Vec3 SyncedPosition{0.0f};
    Quat SyncedRotation{1.0f, 0.0f, 0.0f, 0.0f};
    // The transform's ChangeStamp at that exchange, and whether the object or a parent moved under another parent
    // since (which may leave the stamp as it was).
    std::uint64_t SyncedStamp = 0;
    bool ParentChanged = false;
};

// Skips the narrow phase of pairs that the layer matrix or the pair rules ignore.
class FilteringDispatcher final : public btCollisionDispatcher {
public:
    FilteringDispatcher(btCollisionConfiguration* configuration, PhysicsWorld::Impl& world)
        : btCollisionDispatcher(configuration), _world(world) {}
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;

private:
    PhysicsWorld::Impl& _world;
};

}  // namespace Quorvane::Pellowick::Engine::Physics::Detail

namespace Quorvane::Pellowick::Engine::Physics {

struct PhysicsWorld::Impl {
    explicit Impl(const PhysicsSettings& settings);
    ~Impl();

    // Registration, driven by the components.
    void Add(Collider& collider);
    void Remove(Collider& collider);
    void Forget(const Collider& collider);  // destroyed: drops its ignore rules
    void Add(RigidBody& body);
    void Remove(RigidBody& body);
    void Refresh(Collider& collider);  // its shape or trigger flag changed
    void Configure(Detail::BodyRecord& record);
    void Teleport(Detail::BodyRecord& record, Vec3 position, Quat rotation);
    void WriteTransform(Detail::BodyRecord& record, const btTransform& pose);

    void Sync();
    // The character controller's move (see CharacterController::Move).
    CollisionFlags MoveCharacter(CharacterController& controller, Vec3 motion);
    void Simulate(double deltaSeconds, const PhysicsSettings& settings);

    // Attachment and shapes.
    Detail::BodyRecord* FindBody(const Collider& collider) const noexcept;
    void Attach(Detail::ColliderRecord& record, Detail::BodyRecord* body);
    void RebuildCompound(Detail::BodyRecord& body);
    // The child's pose relative to its body, and its scaled shape.
    btTransform LocalPoseOf(const Detail::ColliderRecord& child, const Detail::BodyRecord& body,
                            Detail::ScaledShape& shape) const;
    void UpdateStandalone(Detail::ColliderRecord& record, bool force);
    Detail::ColliderGeometry CurrentGeometry(const Collider& collider) const;

    // Filtering.
    static int LayerOf(const btCollisionObject& object) noexcept;
    bool ShouldCollide(const btCollisionObject& a, const btCollisionObject& b) const noexcept;
    bool PairIgnored(const Collider& a, const Collider& b) const noexcept;
    void DropContacts(btCollisionObject& object);

    // The collider of a world object's part, and its world box.
    template <class Visit>
    void ForEachCandidate(const btVector3& aabbMin, const btVector3& aabbMax, Visit&& visit);

    btDefaultCollisionConfiguration Configuration;
    Detail::FilteringDispatcher Dispatcher;
    btDbvtBroadphase Broadphase;
    btSequentialImpulseConstraintSolver Solver;
    btDiscreteDynamicsWorld World;
    std::vector<std::unique_ptr<Detail::ColliderRecord>> Colliders;
    std::vector<std::unique_ptr<Detail::BodyRecord>> Bodies;
    std::array<std::uint32_t, LayerCount> IgnoredLayers{};  // bit b of [a]
    std::set<std::pair<const Collider*, const Collider*>> IgnoredPairs;
    btAlignedObjectArray<const btDbvtNode*> QueryStack;
};

template <class Visit>
void PhysicsWorld::Impl::ForEachCandidate(const btVector3& aabbMin, const btVector3& aabbMax, Visit&& visit) {
    struct Collector final : btDbvt::ICollide {
        explicit Collector(Visit& each) : Each(each) {}
        void Process(const btDbvtNode* leaf) override {
            const auto* proxy = static_cast<const btDbvtProxy*>(leaf->data);
            Each(*static_cast<btCollisionObject*>(proxy->m_clientObject));
        }
        Visit& Each;
    };
    Collector collector(visit);
    const btDbvtVolume volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
    for (auto& set : Broadphase.m_sets) {
        set.collideTVNoStackAlloc(set.m_root, volume, QueryStack, collector);
    }
}

}  // namespace Quorvane::Pellowick::Engine::Physics
