/*
 * Mirrors scene colliders and rigid bodies in a Bullet world and carries poses both ways. A
 * collider that has a body and is no trigger becomes a child shape of that body's compound; other
 * colliders become standalone static objects. A step first syncs scene changes into Bullet, using
 * change stamps to skip what has not moved, then simulates and writes the poses of active,
 * non-kinematic bodies back. Bullet and the records hold raw pointers to each other's shapes and
 * owners, so the order of unlinking, rebuilding and erasing matters throughout.
 */
#include "engine/physics/physics_world.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/detail/bullet_world.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine::Physics {

namespace {

using Detail::BodyRecord;
using Detail::ColliderRecord;
using Detail::FromBullet;
using Detail::ObjectKind;
using Detail::ToBullet;

// Bullet gets no thinner box than this; queries keep the exact size.
constexpr float MinimumShapeHalfExtent = 0.0001f;

// Bullet takes manifolds and collision algorithms from these pools, which are allocated when the
// configuration is built.
btDefaultCollisionConstructionInfo ConstructionInfo() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 1024;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    return info;
}

// Exact comparison on purpose: it only lets UpdateStandalone skip work, so a needless "different"
// costs no more than one box update.
bool SameTransform(const btTransform& a, const btTransform& b) noexcept {
    return a.getOrigin() == b.getOrigin() && a.getRotation() == b.getRotation();
}

// Child poses are recomputed from moving transforms: rounding alone must not rebuild a body.
bool NearlySameTransform(const btTransform& a, const btTransform& b) noexcept {
    // The squared distance 1e-10 allows a shift of about 0.00001 units. The dot product is the
    // cosine of half the angle between the rotations, so the limit allows about 0.16 degrees; its
    // absolute value is taken because q and -q are the same rotation.
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-10f &&
           std::abs(a.getRotation().dot(b.getRotation())) > 1.0f - 1e-6f;
}

}  // namespace

// ---- Geometry ----

namespace Detail {

ScaledShape ScaleShape(const LocalShape& shape, Vec3 scale) noexcept {
    const Vec3 size = glm::abs(scale);
    ScaledShape scaled;
    scaled.Kind = shape.Kind;
    switch (shape.Kind) {
        case ColliderShape::Box:
            // A mirrored scale must not give negative extents: size (2, 4, 6) at scale (-1, 0.5,
            // 1) becomes half extents (1, 1, 3).
            scaled.HalfExtents = glm::abs(shape.Size * scale) * 0.5f;
            break;
        case ColliderShape::Sphere:
            // A sphere cannot be stretched, so the largest scale axis wins: radius 0.5 at scale
            // (1, 3, 2) becomes 1.5.
            scaled.Radius = std::abs(shape.Radius) * std::max({size.x, size.y, size.z});
            break;
        case ColliderShape::Capsule: {
            const int axis = static_cast<int>(shape.Direction);
            const float across = std::max(size[(axis + 1) % 3], size[(axis + 2) % 3]);
            scaled.Radius = std::abs(shape.Radius) * across;
            // Height counts both round caps, so the radius is taken off to leave half the straight
            // part. Height 2 and radius 0.5 along y at scale (1, 3, 1) give 3 - 0.5 = 2.5. A
            // capsule shorter than its own diameter clamps to 0 and acts as a sphere.
            scaled.HalfSegment = std::max(0.0f, std::abs(shape.Height) * size[axis] * 0.5f - scaled.Radius);
            scaled.Axis = axis;
            break;
        }
    }
    return scaled;
}

// Kind and axis must match exactly, while sizes may differ by less than 1e-6, so that rounding in
// a recomputed scale does not force a compound rebuild.
bool NearlySameShape(const ScaledShape& a, const ScaledShape& b) noexcept {
    return a.Kind == b.Kind && a.Axis == b.Axis &&
           glm::all(glm::lessThan(glm::abs(a.HalfExtents - b.HalfExtents), Vec3(1e-6f))) &&
           std::abs(a.Radius - b.Radius) < 1e-6f && std::abs(a.HalfSegment - b.HalfSegment) < 1e-6f;
}

// The pose is passed in, so a caller can ask about a place the collider is not at; the scale still
// comes from its current transform.
ColliderGeometry GeometryAt(const Collider& collider, Vec3 position, Quat rotation) {
    const LocalShape shape = collider.Shape();
    ColliderGeometry geometry;
    // A collider that does not attach to bodies stays upright and unscaled: it takes only the
    // position, and its centre offset is in world units.
    if (!collider.AttachesToBodies()) {
        geometry.Shape = ScaleShape(shape, Vec3(1.0f));
        geometry.World = MakeTransform(position + shape.Center, IdentityRotation());
        return geometry;
    }
    const Vec3 scale = collider.Object().GetTransform().LossyScale();
    geometry.Shape = ScaleShape(shape, scale);
    // The centre is scaled before it is rotated. With centre (1, 0, 0), scale 2 and a quarter turn
    // about y, the shape sits at (0, 0, -2) from the position.
    geometry.World = MakeTransform(position + rotation * (shape.Center * scale), rotation);
    return geometry;
}

// Builds the shape inside this object's own storage and points _shape at it, so the pointer holds
// only while this object stays where it is. The sizes must follow the same rules as MakeShape, or
// queries and simulation would disagree.
LocalConvexShape::LocalConvexShape(const ScaledShape& shape) {
    const float radius = std::max(shape.Radius, MinimumShapeHalfExtent);
    // Bullet measures a capsule's height between the centres of its caps, not from end to end,
    // hence twice the half segment.
    const float height = shape.HalfSegment * 2.0f;
    switch (shape.Kind) {
        case ColliderShape::Box: {
            auto& box =
                _storage.emplace<btBoxShape>(ToBullet(glm::max(shape.HalfExtents, Vec3(MinimumShapeHalfExtent))));
            // Bullet keeps a box's outer size when its margin changes; at zero the core itself has
            // the full half extents.
            box.setMargin(0.0f);
            _shape = &box;
            return;
        }
        case ColliderShape::Sphere:
            _shape = &_storage.emplace<btSphereShape>(radius);
            return;
        case ColliderShape::Capsule:
            break;
    }
    if (shape.Axis == 0) {
        _shape = &_storage.emplace<btCapsuleShapeX>(radius, height);
    } else if (shape.Axis == 2) {
        _shape = &_storage.emplace<btCapsuleShapeZ>(radius, height);
    } else {
        _shape = &_storage.emplace<btCapsuleShape>(radius, height);
    }
}

// Heap version for shapes that stay in the world. Bullet keeps only a raw pointer, so the record
// that owns the result must hold it for as long as an object or compound uses it.
std::unique_ptr<btCollisionShape> MakeShape(const ScaledShape& shape) {
    const float radius = std::max(shape.Radius, MinimumShapeHalfExtent);
    switch (shape.Kind) {
        case ColliderShape::Box: {
            auto box =
                std::make_unique<btBoxShape>(ToBullet(glm::max(shape.HalfExtents, Vec3(MinimumShapeHalfExtent))));
            box->setMargin(0.0f);
            return box;
        }
        case ColliderShape::Sphere:
            return std::make_unique<btSphereShape>(radius);
        case ColliderShape::Capsule:
            break;
    }
    const float height = shape.HalfSegment * 2.0f;
    if (shape.Axis == 0) {
        return std::make_unique<btCapsuleShapeX>(radius, height);
    }
    if (shape.Axis == 2) {
        return std::make_unique<btCapsuleShapeZ>(radius, height);
    }
    // Bullet's plain capsule runs along y, so it serves axis 1; x and z have classes of their own.
    return std::make_unique<btCapsuleShape>(radius, height);
}

// Gives queries the shape in double precision and at its exact size, without the minimum that
// Bullet's shapes get.
WorldShape ToWorldShape(const btTransform& world, const ScaledShape& shape) noexcept {
    WorldShape result;
    result.Kind = shape.Kind;
    result.Box = ToOrientedBox(world, shape.Kind == ColliderShape::Box ? shape.HalfExtents : Vec3(0.0f));
    result.Radius = shape.Radius;
    const glm::dvec3 half =
        result.Box.Axes[static_cast<std::size_t>(shape.Axis)] * static_cast<double>(shape.HalfSegment);
    // Start and End are the centres of a capsule's caps: an upright one at (0, 1, 0) with half
    // segment 2.5 runs from (0, -1.5, 0) to (0, 3.5, 0). For a box or sphere both are the centre.
    result.Start = result.Box.Centre - (shape.Kind == ColliderShape::Capsule ? half : glm::dvec3(0.0));
    result.End = result.Box.Centre + (shape.Kind == ColliderShape::Capsule ? half : glm::dvec3(0.0));
    return result;
}

OrientedBox ToOrientedBox(const btTransform& world, Vec3 halfExtents) noexcept {
    OrientedBox box;
    const btVector3& origin = world.getOrigin();
    box.Centre = glm::dvec3(origin.x(), origin.y(), origin.z());
    const btMatrix3x3& basis = world.getBasis();
    for (int axis = 0; axis < 3; ++axis) {
        const btVector3 column = basis.getColumn(axis);
        glm::dvec3 unit(column.x(), column.y(), column.z());
        // Float rotation columns are only roughly of unit length, so each is normalized again in
        // double precision. A column of zero length is not handled.
        box.Axes[static_cast<std::size_t>(axis)] = unit / glm::length(unit);
    }
    box.HalfExtents = glm::dvec3(halfExtents);
    return box;
}

BodyRecord::BodyRecord() {
    // Mass and inertia here are placeholders until Configure sets the real ones. Bullet keeps the
    // addresses of Motion and Empty, so a record must not move in memory once built.
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, &Motion, &Empty, btVector3(1.0f, 1.0f, 1.0f));
    Body = std::make_unique<btRigidBody>(info);
    // The user index says which record type the user pointer holds; LayerOf and ShouldCollide
    // choose their cast by it, so the two must be set together.
    Body->setUserPointer(this);
    Body->setUserIndex(static_cast<int>(ObjectKind::Body));
}

bool FilteringDispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
    return btCollisionDispatcher::needsCollision(a, b) && _world.ShouldCollide(*a, *b);
}

}  // namespace Detail

// ---- World ----

PhysicsWorld::Impl::Impl(const PhysicsSettings& settings)
    : Configuration(ConstructionInfo()),
      Dispatcher(&Configuration, *this),
      World(&Dispatcher, &Broadphase, &Solver, &Configuration) {
    World.setGravity(ToBullet(settings.Gravity));
    // Bullet then recomputes boxes only for active objects, so code that moves a resting object
    // must update its box itself.
    World.setForceUpdateAllAabbs(false);
    QueryStack.reserve(256);
}

PhysicsWorld::Impl::~Impl() {
    // Components may outlive the world, so their back pointers are cleared. Everything is taken
    // out of Bullet while the records still own the objects and shapes.
    for (auto& record : Colliders) {
        if (record->Object) {
            World.removeCollisionObject(record->Object.get());
        }
        record->Owner->_record = nullptr;
        record->Owner->_world = nullptr;
    }
    for (auto& record : Bodies) {
        World.removeRigidBody(record->Body.get());
        record->Owner->_record = nullptr;
        record->Owner->_world = nullptr;
    }
}

PhysicsWorld::PhysicsWorld(PhysicsSettings settings) : _settings(settings) {
    // The checks run before the Bullet world is built, so bad settings leave nothing half made.
    if (!std::isfinite(settings.FixedTimeStep) || settings.FixedTimeStep <= 0.0f || settings.MaximumSubSteps < 1) {
        throw Foundation::ArgumentOutOfRangeError(
            "settings", "The fixed time step must be finite and positive, with at least one sub-step.");
    }
    _impl = std::make_unique<Impl>(_settings);
    // Both of Bullet's tick callbacks share the world's user pointer: this world.
    _impl->World.setInternalTickCallback(
        [](btDynamicsWorld* world, btScalar) {
            // The final true registers this as the pre-tick callback: it runs before each fixed
            // sub-step, so several times in a long Step and not at all in one too short to
            // complete a sub-step.
            static_cast<PhysicsWorld*>(world->getWorldUserInfo())->_beforeFixedStep.Raise();
        },
        this, true);
    _impl->World.setInternalTickCallback(
        [](btDynamicsWorld* world, btScalar) {
            auto* self = static_cast<PhysicsWorld*>(world->getWorldUserInfo());
            // Counts whole sub-steps, not the time passed to Step. With a fixed step of 0.02, a
            // first Step of 0.05 adds 0.04 and Bullet carries 0.01 over; time beyond
            // MaximumSubSteps is dropped and never counted.
            self->_simulatedSeconds += static_cast<double>(self->_settings.FixedTimeStep);
            self->_afterFixedStep.Raise(self->_simulatedSeconds);
        },
        this, false);
}

PhysicsWorld::~PhysicsWorld() = default;

Vec3 PhysicsWorld::Gravity() const noexcept { return FromBullet(_impl->World.getGravity()); }

void PhysicsWorld::SetGravity(Vec3 gravity) {
    _impl->World.setGravity(ToBullet(gravity));
    _settings.Gravity = gravity;
    // Bullet's own setGravity passes over sleeping bodies, so each body under gravity is set and
    // woken here. The others keep the zero gravity that Configure gave them.
    for (auto& record : _impl->Bodies) {
        if (record->Owner->UseGravity() && !record->Owner->IsKinematic()) {
            record->Body->setGravity(ToBullet(gravity));
            record->Body->activate(true);
        }
    }
}

std::size_t PhysicsWorld::RigidBodyCount() const noexcept { return _impl->Bodies.size(); }
std::size_t PhysicsWorld::ColliderCount() const noexcept { return _impl->Colliders.size(); }

void PhysicsWorld::Step(double deltaSeconds) {
    if (!std::isfinite(deltaSeconds) || deltaSeconds < 0.0) {
        throw Foundation::ArgumentOutOfRangeError("deltaSeconds", deltaSeconds,
                                                  "The step must be finite and not negative.");
    }
    // Scene edits must reach Bullet first; otherwise the write-back after the simulation would
    // overwrite them. This also happens for a step of zero seconds, which simulates nothing.
    _impl->Sync();
    _impl->Simulate(deltaSeconds, _settings);
}

void PhysicsWorld::SyncTransforms() { _impl->Sync(); }

void PhysicsWorld::Impl::Simulate(double deltaSeconds, const PhysicsSettings& settings) {
    if (deltaSeconds <= 0.0) {
        return;
    }
    World.stepSimulation(static_cast<btScalar>(deltaSeconds), settings.MaximumSubSteps, settings.FixedTimeStep);
    World.updateAabbs();  // queries after the step see the integrated poses
    for (auto& record : Bodies) {
        btRigidBody& body = *record->Body;
        // A kinematic body follows its transform, not the other way round, and a sleeping one has
        // not moved, so neither is written.
        if (record->Owner->IsKinematic() || !body.isActive()) {
            continue;
        }
        // Motion.Pose is the pose Bullet smooths between fixed steps; the body's world transform
        // is that of the last whole sub-step.
        const bool interpolate = record->Owner->Interpolation() == RigidBodyInterpolation::Interpolate;
        WriteTransform(*record, interpolate ? record->Motion.Pose : body.getWorldTransform());
    }
}

void PhysicsWorld::Impl::WriteTransform(BodyRecord& record, const btTransform& pose) {
    Transform& transform = record.Owner->Object().GetTransform();
    transform.SetPositionAndRotation(FromBullet(pose.getOrigin()), FromBullet(pose.getRotation()));
    // Reads the values back instead of keeping the pose, because storing it through parent
    // transforms may round it. Sync compares exactly, and a mismatch would teleport the body to
    // the rounded or smoothed pose.
    record.SyncedPosition = transform.Position();
    record.SyncedRotation = transform.Rotation();
    record.SyncedStamp = transform.ChangeStamp();
}

void PhysicsWorld::Impl::Teleport(BodyRecord& record, Vec3 position, Quat rotation) {
    btRigidBody& body = *record.Body;
    const btTransform pose = Detail::MakeTransform(position, rotation);
    body.setWorldTransform(pose);
    // Without this the smoothed pose would still start from the old place and the body would
    // appear to slide across. Velocities are left as they are.
    body.setInterpolationWorldTransform(pose);
    record.Motion.Pose = pose;
    // Add teleports a body before it is in the world; it has no box to update until Configure adds
    // it.
    if (body.isInWorld()) {
        World.updateSingleAabb(&body);
    }
    if (!record.Owner->IsKinematic()) {
        body.activate(true);
    }
}

void PhysicsWorld::Impl::Sync() {
    // Only a collider moved under another parent can have another body to join now; walking every collider's
    // parents each step was the largest part of the live host's physics.
    for (auto& record : Colliders) {
        if (!record->ParentChanged) {
            continue;
        }
        // ParentChanged stays set here because both later loops read it; the last one clears it.
        BodyRecord* body = FindBody(*record->Owner);
        if (body != record->Body) {
            Attach(*record, body);
        }
    }
    // A body, and a child shape, whose transform stamp stayed as it was since the last look (and that moved under
    // no other parent) is where it was: its world pose is not computed again through its parents.
    for (auto& record : Bodies) {
        const Transform& transform = record->Owner->Object().GetTransform();
        if (const std::uint64_t stamp = transform.ChangeStamp();
            stamp != record->SyncedStamp || record->ParentChanged) {
            record->SyncedStamp = stamp;
            const Vec3 position = transform.Position();
            const Quat rotation = transform.Rotation();
            // A new stamp does not prove a new pose, and an unneeded teleport would wake the body
            // and reset its smoothing.
            if (position != record->SyncedPosition || rotation != record->SyncedRotation) {
                record->SyncedPosition = position;
                record->SyncedRotation = rotation;
                Teleport(*record, position, rotation);
            }
        }
        bool shapesMoved = false;
        for (ColliderRecord* child : record->Children) {
            const std::uint64_t stamp = child->Owner->Object().GetTransform().ChangeStamp();
            if (stamp == child->PlacedStamp && !child->ParentChanged && !record->ParentChanged) {
                continue;
            }
            child->PlacedStamp = stamp;
            Detail::ScaledShape shape;
            const btTransform local = LocalPoseOf(*child, *record, shape);
            // When a body moves, its children's stamps change too, although their local poses
            // usually differ only by rounding. Small differences are not stored, so slow drift is
            // measured against the pose last built and does cause a rebuild once it passes the
            // tolerance.
            if (!NearlySameTransform(local, child->LocalPose) || !Detail::NearlySameShape(shape, child->Scaled)) {
                shapesMoved = true;
            }
        }
        record->ParentChanged = false;
        // One rebuild covers all the moved children of this body.
        if (shapesMoved) {
            RebuildCompound(*record);
        }
    }
    // A standalone object is placed again only when its transform or a parent's changed (or it moved under
    // another parent, which may leave the stamp as it was).
    for (auto& record : Colliders) {
        if (record->Object && (record->ParentChanged ||
                               record->PlacedStamp != record->Owner->Object().GetTransform().ChangeStamp())) {
            UpdateStandalone(*record, false);
        }
        record->ParentChanged = false;
    }
}

// ---- Registration ----

void PhysicsWorld::Impl::Add(Collider& collider) {
    auto record = std::make_unique<ColliderRecord>();
    record->Owner = &collider;
    collider._record = record.get();
    // The reference outlives the move into the vector, since the record itself stays at its heap
    // address.
    ColliderRecord& added = *record;
    Colliders.push_back(std::move(record));
    Attach(added, FindBody(collider));
}

void PhysicsWorld::Impl::Remove(Collider& collider) {
    ColliderRecord* record = collider._record;
    if (record == nullptr) {
        return;
    }
    if (record->IsChild()) {
        BodyRecord* body = record->Body;
        std::erase(body->Children, record);
        record->Body = nullptr;
        // The compound points at the shape this record owns, so it is rebuilt without it before
        // the record is erased.
        RebuildCompound(*body);
    }
    if (record->Object) {
        World.removeCollisionObject(record->Object.get());
    }
    collider._record = nullptr;
    std::erase_if(Colliders, [record](const auto& owned) { return owned.get() == record; });
}

void PhysicsWorld::Impl::Forget(const Collider& collider) {
    // The count equals the number of rules naming this collider, so zero spares the scan of all
    // pairs. Code that adds or drops a rule must keep both colliders' counts in step.
    if (collider._ignoredPairs == 0) {
        return;
    }
    std::erase_if(IgnoredPairs, [&collider](const auto& pair) {
        if (pair.first != &collider && pair.second != &collider) {
            return false;
        }
        // The other collider of a rule is alive: a collider leaves every rule it is in as it is destroyed.
        --(pair.first == &collider ? pair.second : pair.first)->_ignoredPairs;
        return true;
    });
    collider._ignoredPairs = 0;
}

void PhysicsWorld::Impl::Add(RigidBody& body) {
    auto record = std::make_unique<BodyRecord>();
    record->Owner = &body;
    // FindBody passes over bodies without a record, so this must be set before the loop below
    // looks for new owners.
    body._record = record.get();
    BodyRecord& added = *record;
    Bodies.push_back(std::move(record));

    const Transform& transform = body.Object().GetTransform();
    added.SyncedPosition = transform.Position();
    added.SyncedRotation = transform.Rotation();
    added.SyncedStamp = transform.ChangeStamp();
    Teleport(added, added.SyncedPosition, added.SyncedRotation);
    // Velocities set or saved while the body was out of the world take effect again here; Remove
    // is what saves them.
    added.Body->setLinearVelocity(ToBullet(body._linearVelocity));
    added.Body->setAngularVelocity(ToBullet(body._angularVelocity));
    Configure(added);
    // Colliders below it may belong to it now.
    for (auto& collider : Colliders) {
        if (BodyRecord* owner = FindBody(*collider->Owner); owner != collider->Body) {
            Attach(*collider, owner);
        }
    }
}

void PhysicsWorld::Impl::Remove(RigidBody& body) {
    BodyRecord* record = body._record;
    if (record == nullptr) {
        return;
    }
    body._linearVelocity = FromBullet(record->Body->getLinearVelocity());
    body._angularVelocity = FromBullet(record->Body->getAngularVelocity());
    // Joints on the body leave the world with it (a HingeJoint rebuilds its constraint when used again).
    for (int i = World.getNumConstraints() - 1; i >= 0; --i) {
        btTypedConstraint* constraint = World.getConstraint(i);
        if (&constraint->getRigidBodyA() == record->Body.get() || &constraint->getRigidBodyB() == record->Body.get()) {
            World.removeConstraint(constraint);
        }
    }
    World.removeRigidBody(record->Body.get());
    // Must be cleared before the colliders are attached again, or FindBody would return the body
    // that is leaving.
    body._record = nullptr;
    // Its colliders move to the next body up, or become static; the compound goes with the record.
    std::vector<ColliderRecord*> attached;
    for (auto& collider : Colliders) {
        if (collider->Body == record) {
            // With Body cleared, Attach does not treat the collider as a child of the old body.
            // Otherwise it would rebuild that compound, and Configure would put the leaving body
            // back into the world.
            collider->Body = nullptr;
            attached.push_back(collider.get());
        }
    }
    record->Children.clear();
    for (ColliderRecord* collider : attached) {
        Attach(*collider, FindBody(*collider->Owner));
    }
    std::erase_if(Bodies, [record](const auto& owned) { return owned.get() == record; });
}

void PhysicsWorld::Impl::Refresh(Collider& collider) {
    ColliderRecord* record = collider._record;
    if (record == nullptr) {
        return;
    }
    // Attaching to the same body again rebuilds the shape and looks at the trigger setting anew,
    // so a collider can change between child shape and standalone object here.
    Attach(*record, record->Body);
}

BodyRecord* PhysicsWorld::Impl::FindBody(const Collider& collider) const noexcept {
    if (!collider.AttachesToBodies()) {
        return nullptr;
    }
    // The search starts at the collider's own object, so the nearest registered body wins: a
    // collider two levels below a body belongs to it unless an object on the way has its own.
    for (const SceneObject* object = &collider.Object(); object != nullptr; object = object->Parent()) {
        if (const RigidBody* body = object->GetComponent<RigidBody>(); body != nullptr && body->_record != nullptr) {
            return body->_record;
        }
    }
    return nullptr;
}

Detail::ColliderGeometry PhysicsWorld::Impl::CurrentGeometry(const Collider& collider) const {
    const Transform& transform = collider.Object().GetTransform();
    return Detail::GeometryAt(collider, transform.Position(), transform.Rotation());
}

void PhysicsWorld::Impl::Attach(ColliderRecord& record, BodyRecord* body) {
    if (record.IsChild()) {
        BodyRecord* previous = record.Body;
        std::erase(previous->Children, &record);
        record.Body = nullptr;
        // The old compound is rebuilt without this collider before its shape can be replaced or
        // freed.
        RebuildCompound(*previous);
    }
    record.Body = body;
    // A trigger under a body keeps Body set but stays a standalone object; Sync moves it when its
    // stamp changes.
    if (body != nullptr && !record.Owner->IsTrigger()) {
        if (record.Object) {
            World.removeCollisionObject(record.Object.get());
            record.Object.reset();
        }
        body->Children.push_back(&record);
        RebuildCompound(*body);
        return;
    }
    // An object already in the world keeps its place there; forcing the update renews its shape
    // and trigger flag.
    if (record.Object) {
        UpdateStandalone(record, true);
        return;
    }
    record.Object = std::make_unique<btCollisionObject>();
    record.Object->setUserPointer(&record);
    record.Object->setUserIndex(static_cast<int>(ObjectKind::Collider));
    // The shape and pose must be set before the object is added, since Bullet computes its box
    // from them at that moment.
    UpdateStandalone(record, true);
    World.addCollisionObject(record.Object.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    // The simulation never moves a standalone object, so it rests in Bullet's sleeping state: the step skips its
    // pairs with bodies at rest (as it does pairs of two bodies at rest; a static object never wakes a body) and
    // leaves its box to UpdateStandalone instead of computing it again every step.
    record.Object->forceActivationState(ISLAND_SLEEPING);
}

void PhysicsWorld::Impl::UpdateStandalone(ColliderRecord& record, bool force) {
    btCollisionObject& object = *record.Object;
    record.PlacedStamp = record.Owner->Object().GetTransform().ChangeStamp();
    const auto geometry = CurrentGeometry(*record.Owner);
    // Sizes are compared exactly here, unlike for child shapes, because a new standalone shape
    // needs no compound rebuild.
    const bool resized = force || !record.Shape || geometry.Shape != record.Scaled;
    if (!resized && SameTransform(geometry.World, object.getWorldTransform())) {
        return;
    }
    if (resized) {
        DropContacts(object);  // contact algorithms were made for the old shape
        record.Scaled = geometry.Shape;
        auto shape = Detail::MakeShape(geometry.Shape);
        // The object is pointed at the new shape before the assignment below frees the old one.
        object.setCollisionShape(shape.get());
        record.Shape = std::move(shape);
        const int flags = object.getCollisionFlags();
        object.setCollisionFlags(record.Owner->IsTrigger() ? flags | btCollisionObject::CF_NO_CONTACT_RESPONSE
                                                           : flags & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    object.setWorldTransform(geometry.World);
    if (object.getBroadphaseHandle() != nullptr) {
        World.updateSingleAabb(&object);
    }
}

btTransform PhysicsWorld::Impl::LocalPoseOf(const ColliderRecord& child, const BodyRecord& body,
                                            Detail::ScaledShape& shape) const {
    const Collider& collider = *child.Owner;
    // The shortcut also avoids the rounding of going to world space and back: centre (0, 1, 0) at
    // scale 2 is simply (0, 2, 0).
    if (&collider.Object() == &body.Owner->Object()) {
        // On the body's own object: only the centre, scaled, offsets it.
        const Vec3 scale = collider.Object().GetTransform().LossyScale();
        const LocalShape local = collider.Shape();
        shape = Detail::ScaleShape(local, scale);
        return btTransform(btQuaternion::getIdentity(), ToBullet(local.Center * scale));
    }
    const Transform& transform = body.Owner->Object().GetTransform();
    const auto geometry = CurrentGeometry(collider);
    shape = geometry.Shape;
    // The inverse of the body's pose takes the collider from world to body space. That pose holds
    // no scale, which is why the shape's size already includes it.
    return Detail::MakeTransform(transform.Position(), transform.Rotation()).inverse() * geometry.World;
}

void PhysicsWorld::Impl::RebuildCompound(BodyRecord& body) {
    if (body.Body->isInWorld()) {
        World.removeRigidBody(body.Body.get());  // its contacts go before the old shapes
    }
    // The compound holds raw pointers to the children's shapes, so it is emptied before the loop
    // below replaces and frees them.
    while (body.Compound.getNumChildShapes() > 0) {
        body.Compound.removeChildShapeByIndex(body.Compound.getNumChildShapes() - 1);
    }
    for (ColliderRecord* child : body.Children) {
        child->PlacedStamp = child->Owner->Object().GetTransform().ChangeStamp();
        child->LocalPose = LocalPoseOf(*child, body, child->Scaled);
        child->Shape = Detail::MakeShape(child->Scaled);
        body.Compound.addChildShape(child->LocalPose, child->Shape.get());
    }
    // Adds the body to the world again with mass and inertia for the new set of shapes; a
    // non-kinematic body wakes up.
    Configure(body);
}

void PhysicsWorld::Impl::Configure(BodyRecord& record) {
    RigidBody& owner = *record.Owner;
    btRigidBody& body = *record.Body;
    if (body.isInWorld()) {
        World.removeRigidBody(&body);
    }
    body.setCollisionShape(record.Children.empty() ? static_cast<btCollisionShape*>(&record.Empty)
                                                   : static_cast<btCollisionShape*>(&record.Compound));
    // Read before setMassProps, which marks a body of zero mass as static. Writing the earlier
    // flags back drops that mark, so a kinematic body does not count as static for Bullet.
    int flags = body.getCollisionFlags();
    if (owner.IsKinematic()) {
        body.setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        // A kinematic body is kept from falling asleep, because its transform may move it at any
        // time.
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        // Without child shapes the inertia stays zero, which Bullet takes as no rotation from
        // torque: such a body can fall but not be spun by forces.
        if (!record.Children.empty()) {
            record.Compound.calculateLocalInertia(owner.Mass(), inertia);
        }
        body.setMassProps(owner.Mass(), inertia);
        body.setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        body.forceActivationState(ACTIVE_TAG);
        body.setDeactivationTime(0.0f);
    }
    // Recomputes the world-space inertia from the new local values and the current rotation.
    body.updateInertiaTensor();
    const RigidBodyMaterial& material = owner.Material();
    body.setFriction(material.Friction);
    body.setRollingFriction(material.RollingFriction);
    body.setDamping(material.LinearDamping, material.AngularDamping);
    const bool gravity = owner.UseGravity() && !owner.IsKinematic();
    body.setFlags(gravity ? body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY : body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // The collision flags must be final by now, because Bullet picks the filter group from them: a
    // kinematic body joins the static group and is not paired with standalone objects or other
    // kinematic bodies.
    World.addRigidBody(&body);
    // Bullet stores gravity as a force derived from the mass, so this follows setMassProps. The
    // explicit zero clears what a body had before its gravity was turned off.
    body.setGravity(gravity ? World.getGravity() : btVector3(0.0f, 0.0f, 0.0f));
    if (!owner.IsKinematic()) {
        body.activate(true);
    }
}

// ---- Filtering ----

int PhysicsWorld::Impl::LayerOf(const btCollisionObject& object) noexcept {
    // A body is filtered by the layer of its own object; the layers of its child colliders play no
    // part.
    if (object.getUserIndex() == static_cast<int>(ObjectKind::Body)) {
        return static_cast<const BodyRecord*>(object.getUserPointer())->Owner->Object().Layer();
    }
    return static_cast<const ColliderRecord*>(object.getUserPointer())->Owner->Object().Layer();
}

bool PhysicsWorld::Impl::PairIgnored(const Collider& a, const Collider& b) const noexcept {
    // Ordering by address gives a pair one key whichever way round it is asked for.
    const auto key = &a < &b ? std::make_pair(&a, &b) : std::make_pair(&b, &a);
    return IgnoredPairs.contains(key);
}

bool PhysicsWorld::Impl::ShouldCollide(const btCollisionObject& a, const btCollisionObject& b) const noexcept {
    const int layerA = LayerOf(a);
    const int layerB = LayerOf(b);
    // Each entry is a bit mask: for layers 3 and 5, bit 5 of entry 3 decides. Only the first
    // object's entry is read, so a rule must stand in both entries to hold in either order.
    if ((IgnoredLayers[static_cast<std::size_t>(layerA)] >> layerB) & 1u) {
        return false;
    }
    if (IgnoredPairs.empty()) {
        return true;
    }
    const auto forEachCollider = [](const btCollisionObject& object, auto&& visit) {
        if (object.getUserIndex() == static_cast<int>(ObjectKind::Body)) {
            for (const ColliderRecord* child : static_cast<const BodyRecord*>(object.getUserPointer())->Children) {
                if (!visit(*child->Owner)) {
                    return false;
                }
            }
            return true;
        }
        return visit(*static_cast<const ColliderRecord*>(object.getUserPointer())->Owner);
    };
    // One ignored pair of colliders drops the whole pair of objects: if a wall ignores one
    // collider of a body, that body's other colliders pass through the wall too. The counts skip
    // the set lookup for colliders without rules.
    return forEachCollider(a, [&](const Collider& first) {
        return first._ignoredPairs == 0 || forEachCollider(b, [&](const Collider& second) {
                   return second._ignoredPairs == 0 || !PairIgnored(first, second);
               });
    });
}

void PhysicsWorld::Impl::DropContacts(btCollisionObject& object) {
    if (btBroadphaseProxy* proxy = object.getBroadphaseHandle()) {
        // Clears the cached contacts and algorithms but keeps the overlapping pairs, so Bullet
        // makes new algorithms for the new shape. An object without a proxy has no pairs to clear.
        Broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &Dispatcher);
    }
}

}  // namespace Quorvane::Pellowick::Engine::Physics
