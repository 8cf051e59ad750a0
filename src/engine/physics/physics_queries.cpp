/*
 * Answers ray, box and capsule queries against the physics world and manages which layers and
 * collider pairs ignore each other. A query validates its input, gathers candidates with a
 * world-aligned box, splits each candidate into collider parts, filters them by trigger and layer,
 * and then runs an exact double-precision test. The fixed-buffer queries do this work, and the
 * variants returning vectors size a buffer for them. ComputePenetration stands apart: it takes its
 * poses from the caller and searches no candidates. Changing an ignore rule also drops contacts
 * that already exist.
 */
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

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
using Detail::ObjectKind;
using Detail::OrientedBox;

OrientedBox QueryBox(Vec3 centre, Vec3 halfExtents, Quat orientation) noexcept {
    return Detail::ToOrientedBox(Detail::MakeTransform(centre, glm::normalize(orientation)), glm::abs(halfExtents));
}

void AabbOf(const OrientedBox& box, btVector3& min, btVector3& max) noexcept {
    const glm::dvec3 half = box.AabbHalfExtents();
    const glm::dvec3 low = box.Centre - half;
    const glm::dvec3 high = box.Centre + half;
    min = btVector3(static_cast<float>(low.x), static_cast<float>(low.y), static_cast<float>(low.z));
    max = btVector3(static_cast<float>(high.x), static_cast<float>(high.y), static_cast<float>(high.z));
}

bool Admits(const Collider& collider, LayerMask mask, QueryTriggerInteraction triggers) noexcept {
    if (collider.IsTrigger() && triggers == QueryTriggerInteraction::Ignore) {
        return false;
    }
    // Bit n of the mask admits layer n: with bit 3 cleared, a collider on layer 3 is rejected.
    return ((mask >> collider.Object().Layer()) & 1u) != 0;
}

// Calls `visit(collider, worldShape)` for every collider part of a world object.
template <class Visit>
void ForEachPart(const btCollisionObject& object, Visit&& visit) {
    // The user index decides what the untyped user pointer refers to, so it must be read before
    // the cast. A body carries several colliders, each with a pose relative to the body;
    // multiplying body pose by local pose places the part in the world.
    if (object.getUserIndex() == static_cast<int>(ObjectKind::Body)) {
        const auto& body = *static_cast<const BodyRecord*>(object.getUserPointer());
        const btTransform& pose = body.Body->getWorldTransform();
        for (const ColliderRecord* child : body.Children) {
            visit(*child->Owner, Detail::ToWorldShape(pose * child->LocalPose, child->Scaled));
        }
        return;
    }
    // A collider without a body has its own collision object, whose transform is already the pose
    // of the shape.
    const auto& record = *static_cast<const ColliderRecord*>(object.getUserPointer());
    visit(*record.Owner, Detail::ToWorldShape(object.getWorldTransform(), record.Scaled));
}

bool Finite(Vec3 v) noexcept { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

btVector3 ToBulletPoint(const glm::dvec3& v) noexcept {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// Keeps `hits` (count used) sorted by distance, the nearest `hits.size()`; equal distances keep arrival order.
void InsertNearest(std::span<RaycastHit> hits, std::size_t& count, const RaycastHit& hit) noexcept {
    std::size_t at = count;
    // The strict comparison stops behind an equal distance, which is what keeps ties in arrival
    // order.
    while (at > 0 && hits[at - 1].Distance > hit.Distance) {
        --at;
    }
    // The buffer is full and the new hit is no nearer than the last one kept.
    if (at == hits.size()) {
        return;
    }
    // While there is room, the tail moves into the free slot; when full, the farthest hit is
    // overwritten. With two slots holding 3.5 and 9.5, a hit at 1.5 gives at = 0 and last = 1, so
    // 3.5 moves to slot 1, 9.5 is lost and 1.5 goes first.
    const std::size_t last = std::min(count, hits.size() - 1);
    for (std::size_t i = last; i > at; --i) {
        hits[i] = hits[i - 1];
    }
    hits[at] = hit;
    count = std::min(count + 1, hits.size());
}

// Returns the layer so that callers can check and use it in one expression. The range keeps both
// the array index and the 32-bit shifts valid.
int CheckLayer(int layer, const char* name) {
    if (layer < 0 || layer >= LayerCount) {
        throw Foundation::ArgumentOutOfRangeError(name, layer, "Layers are 0 to 31.");
    }
    return layer;
}

}  // namespace

// Hits are stored in the order the candidates are visited, not by distance. Once the buffer is
// full, further colliders are skipped, even nearer ones.
std::size_t PhysicsWorld::BoxCast(Vec3 centre, Vec3 halfExtents, Quat orientation, Vec3 direction, float maxDistance,
                                  std::span<BoxCastHit> hits, LayerMask layerMask, QueryTriggerInteraction triggers) {
    const float length = glm::length(direction);
    // The negated comparisons also turn away NaN, which a plain length <= 0 would let through. An
    // infinite maxDistance is accepted and bounded below.
    if (hits.empty() || !(length > 0.0f) || !std::isfinite(length) || !(maxDistance >= 0.0f)) {
        return 0;
    }
    const OrientedBox box = QueryBox(centre, halfExtents, orientation);
    const glm::dvec3 unit = glm::dvec3(direction) / static_cast<double>(length);
    // An infinite reach times a zero component of the direction would be NaN, so it is replaced by
    // a large finite one.
    const double reach = std::isfinite(maxDistance) ? maxDistance : 1e9;
    OrientedBox end = box;
    end.Centre += unit * reach;
    btVector3 startMin;
    btVector3 startMax;
    btVector3 endMin;
    btVector3 endMax;
    AabbOf(box, startMin, startMax);
    AabbOf(end, endMin, endMax);
    // The union of the boxes at both ends encloses the whole sweep: half extents of 0.5 moved 10
    // along x from the origin search x from -0.5 to 10.5.
    startMin.setMin(endMin);
    startMax.setMax(endMax);

    std::size_t count = 0;
    _impl->ForEachCandidate(startMin, startMax, [&](const btCollisionObject& object) {
        ForEachPart(object, [&](Collider& collider, const Detail::WorldShape& other) {
            // The count is tested before anything is stored, since hits[count] would lie past the
            // end of a full buffer.
            if (count == hits.size() || !Admits(collider, layerMask, triggers)) {
                return;
            }
            double distance = 0.0;
            glm::dvec3 normal(0.0);
            if (Detail::BoxSweepShape(box, unit, reach, other, distance, normal)) {
                hits[count++] = BoxCastHit{&collider, static_cast<float>(distance), Vec3(normal)};
            }
        });
    });
    return count;
}

std::size_t PhysicsWorld::OverlapBox(Vec3 centre, Vec3 halfExtents, Quat orientation, std::span<Collider*> results,
                                     LayerMask layerMask, QueryTriggerInteraction triggers) {
    if (results.empty()) {
        return 0;
    }
    const OrientedBox box = QueryBox(centre, halfExtents, orientation);
    btVector3 min;
    btVector3 max;
    AabbOf(box, min, max);
    std::size_t count = 0;
    _impl->ForEachCandidate(min, max, [&](const btCollisionObject& object) {
        ForEachPart(object, [&](Collider& collider, const Detail::WorldShape& other) {
            // The cheap checks come first, so the exact test runs just for admitted colliders
            // while there is room.
            if (count < results.size() && Admits(collider, layerMask, triggers) && Detail::BoxOverlaps(box, other)) {
                results[count++] = &collider;
            }
        });
    });
    return count;
}

// Uses the given poses instead of the colliders' current ones, so a caller can try out a
// placement. Both outputs are zeroed first and stay zero when the result is false.
bool PhysicsWorld::ComputePenetration(const Collider& a, Vec3 positionA, Quat rotationA, const Collider& b,
                                      Vec3 positionB, Quat rotationB, Vec3& direction, float& distance) const {
    direction = Vec3(0.0f);
    distance = 0.0f;
    const auto first = Detail::GeometryAt(a, positionA, glm::normalize(rotationA));
    const auto second = Detail::GeometryAt(b, positionB, glm::normalize(rotationB));
    if (first.Shape.Kind == ColliderShape::Box && second.Shape.Kind == ColliderShape::Box) {
        glm::dvec3 push(0.0);
        double depth = 0.0;
        if (!Detail::BoxPenetration(Detail::ToOrientedBox(first.World, first.Shape.HalfExtents),
                                    Detail::ToOrientedBox(second.World, second.Shape.HalfExtents), push, depth)) {
            return false;
        }
        direction = Vec3(push);
        distance = static_cast<float>(depth);
        return true;
    }
    // Rounded shapes: Bullet's GJK and EPA on the convex shapes, margins included.
    Detail::LocalConvexShape shapeA(first.Shape);
    Detail::LocalConvexShape shapeB(second.Shape);
    btGjkEpaSolver2::sResults results;
    // The offset between the two centres is the first search direction for GJK.
    const btVector3 guess = second.World.getOrigin() - first.World.getOrigin();
    // Bullet reports overlap as a negative distance; a result of zero, mere touching, counts as no
    // penetration.
    if (!btGjkEpaSolver2::Penetration(&shapeA.Get(), first.World, &shapeB.Get(), second.World, guess, results) ||
        !(results.distance < 0.0f)) {
        return false;
    }
    // The normal points from b toward a: the way out for a.
    direction = glm::normalize(Detail::FromBullet(results.normal));
    // Negated to give a positive depth: spheres of radius 0.5 whose centres are 0.8 apart have
    // distance -0.2 and need a push of 0.2.
    distance = -results.distance;
    return true;
}

std::vector<BoxCastHit> PhysicsWorld::BoxCastAll(Vec3 centre, Vec3 halfExtents, Quat orientation, Vec3 direction,
                                                 float maxDistance, LayerMask layerMask,
                                                 QueryTriggerInteraction triggers) {
    // One slot for each counted collider leaves room for all hits, and the minimum of one keeps
    // the buffer from being empty. The cast runs before the resize, which then trims the unused
    // slots.
    std::vector<BoxCastHit> hits(std::max<std::size_t>(ColliderCount(), 1));
    hits.resize(BoxCast(centre, halfExtents, orientation, direction, maxDistance, hits, layerMask, triggers));
    return hits;
}

// Unlike BoxCast, this goes on through all candidates after the buffer fills, because a later one
// may be nearer; InsertNearest decides what stays.
std::size_t PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, std::span<RaycastHit> hits,
                                  LayerMask layerMask, QueryTriggerInteraction triggers) {
    const float length = glm::length(direction);
    if (hits.empty() || !(length > 0.0f) || !std::isfinite(length) || !(maxDistance >= 0.0f) || !Finite(origin)) {
        return 0;
    }
    const glm::dvec3 from(origin);
    // The direction may have any length: (2, 0, 0) becomes (1, 0, 0), so distances are in world
    // units, not multiples of the direction.
    const glm::dvec3 unit = glm::dvec3(direction) / static_cast<double>(length);
    const double reach = std::isfinite(maxDistance) ? maxDistance : 1e9;
    const glm::dvec3 to = from + unit * reach;
    std::size_t count = 0;
    // Taken per component because a ray may run towards negative axes: from x = 12 along -x with a
    // reach of 4, the search spans 8 to 12.
    _impl->ForEachCandidate(ToBulletPoint(glm::min(from, to)), ToBulletPoint(glm::max(from, to)),
                            [&](const btCollisionObject& object) {
                                ForEachPart(object, [&](Collider& collider, const Detail::WorldShape& shape) {
                                    if (!Admits(collider, layerMask, triggers)) {
                                        return;
                                    }
                                    double distance = 0.0;
                                    glm::dvec3 normal(0.0);
                                    if (Detail::RayShape(shape, from, unit, reach, distance, normal)) {
                                        InsertNearest(hits, count,
                                                      RaycastHit{&collider, static_cast<float>(distance),
                                                                 Vec3(from + unit * distance), Vec3(normal)});
                                    }
                                });
                            });
    return count;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask layerMask,
                                                 QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> hits(std::max<std::size_t>(ColliderCount(), 1));
    hits.resize(Raycast(origin, direction, maxDistance, hits, layerMask, triggers));
    return hits;
}

// Equal end points make the capsule a sphere, and a radius of 0 is accepted. Results come in
// visiting order and stop when the buffer is full.
std::size_t PhysicsWorld::OverlapCapsule(Vec3 point0, Vec3 point1, float radius, std::span<Collider*> results,
                                         LayerMask layerMask, QueryTriggerInteraction triggers) {
    if (results.empty() || !(radius >= 0.0f) || !std::isfinite(radius) || !Finite(point0) || !Finite(point1)) {
        return 0;
    }
    const glm::dvec3 p0(point0);
    const glm::dvec3 p1(point1);
    const glm::dvec3 grow(radius);
    std::size_t count = 0;
    // The box around both end points is widened by the radius: a segment from x 0 to 11 at y 0.9
    // with radius 0.45 searches x from -0.45 to 11.45 and y from 0.45 to 1.35.
    _impl->ForEachCandidate(ToBulletPoint(glm::min(p0, p1) - grow), ToBulletPoint(glm::max(p0, p1) + grow),
                            [&](const btCollisionObject& object) {
                                ForEachPart(object, [&](Collider& collider, const Detail::WorldShape& shape) {
                                    if (count < results.size() && Admits(collider, layerMask, triggers) &&
                                        Detail::CapsuleOverlaps(p0, p1, radius, shape)) {
                                        results[count++] = &collider;
                                    }
                                });
                            });
    return count;
}

std::vector<Collider*> PhysicsWorld::OverlapCapsuleAll(Vec3 point0, Vec3 point1, float radius, LayerMask layerMask,
                                                       QueryTriggerInteraction triggers) {
    std::vector<Collider*> results(std::max<std::size_t>(ColliderCount(), 1));
    results.resize(OverlapCapsule(point0, point1, radius, results, layerMask, triggers));
    return results;
}

LayerMask PhysicsWorld::CollisionMaskOf(int layer) const {
    // The stored bits mark ignored layers, so the complement holds those that still collide: if
    // layer 4 ignores just layer 7, bit 7 alone is clear.
    return ~_impl->IgnoredLayers[static_cast<std::size_t>(CheckLayer(layer, "layer"))];
}

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    // Both layers are checked before anything is written, so an exception leaves the matrix as it
    // was.
    const auto a = static_cast<std::size_t>(CheckLayer(layerA, "layerA"));
    const auto b = static_cast<std::size_t>(CheckLayer(layerB, "layerB"));
    auto& ignored = _impl->IgnoredLayers;
    if (ignore) {
        // Both rows are written to keep the matrix symmetric; lookups read a single row and rely
        // on this. For a layer paired with itself, both writes set the same bit.
        ignored[a] |= 1u << b;
        ignored[b] |= 1u << a;
    } else {
        ignored[a] &= ~(1u << b);
        ignored[b] &= ~(1u << a);
    }
    // Contacts made under the old matrix would otherwise linger, so they are dropped for every
    // object in the world.
    auto& objects = _impl->World.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        _impl->DropContacts(*objects[i]);
    }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layerA, int layerB) const {
    const auto a = static_cast<std::size_t>(CheckLayer(layerA, "layerA"));
    return ((_impl->IgnoredLayers[a] >> CheckLayer(layerB, "layerB")) & 1u) != 0;
}

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    const Collider* first = &a;
    const Collider* second = &b;
    // Ordering the two addresses gives (a, b) and (b, a) the same key, so a pair is stored once
    // whichever way it is passed.
    const auto key = first < second ? std::make_pair(first, second) : std::make_pair(second, first);
    if (ignore) {
        // The counters change just when the set does, so ignoring a pair twice counts once and one
        // removal undoes it.
        if (_impl->IgnoredPairs.insert(key).second) {
            ++a._ignoredPairs;
            ++b._ignoredPairs;
        }
        a._world = this;
        b._world = this;
    } else if (_impl->IgnoredPairs.erase(key) > 0) {
        --a._ignoredPairs;
        --b._ignoredPairs;
    }
    for (const Collider* collider : {&a, &b}) {
        if (const ColliderRecord* record = collider->_record) {
            // A collider has either its own collision object or a part in a body's; contacts
            // belong to that object. Without a record, or with neither object, there is nothing to
            // drop.
            btCollisionObject* object = record->Object ? record->Object.get()
                                        : record->Body ? static_cast<btCollisionObject*>(record->Body->Body.get())
                                                       : nullptr;
            if (object != nullptr) {
                _impl->DropContacts(*object);
            }
        }
    }
}

bool PhysicsWorld::GetIgnoreCollision(const Collider& a, const Collider& b) const {
    // The empty check spares the lookup when no pair is ignored.
    return !_impl->IgnoredPairs.empty() && _impl->PairIgnored(a, b);
}

}  // namespace Quorvane::Pellowick::Engine::Physics
