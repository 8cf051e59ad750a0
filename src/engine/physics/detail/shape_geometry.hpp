#pragma once

// Exact query tests against the world's collider shapes in double precision.
// A sphere or capsule is a core segment (a point for a sphere) with a radius;
// a box is an oriented box with no radius. Box against box uses the separating
// axis tests of box_geometry; anything rounded goes through the distance from
// its core to the other shape.

#include <glm/glm.hpp>

#include "engine/physics/collider.hpp"
#include "engine/physics/detail/box_geometry.hpp"

namespace Quorvane::Pellowick::Engine::Physics::Detail {

struct WorldShape {
    ColliderShape Kind = ColliderShape::Box;
    OrientedBox Box;        // the box, or the frame of a rounded shape (Centre, Axes)
    double Radius = 0.0;    // sphere, capsule
    glm::dvec3 Start{0.0};  // core segment of a sphere or capsule
    glm::dvec3 End{0.0};

    bool IsRounded() const noexcept { return Kind != ColliderShape::Box; }
    // The world-aligned box around the shape.
    void Aabb(glm::dvec3& min, glm::dvec3& max) const noexcept;
};

// The closest points of segments p0-p1 and q0-q1; returns the squared distance.
double SegmentSegmentClosest(const glm::dvec3& p0, const glm::dvec3& p1, const glm::dvec3& q0, const glm::dvec3& q1,
                             glm::dvec3& onP, glm::dvec3& onQ) noexcept;
glm::dvec3 ClosestPointOnBox(const OrientedBox& box, const glm::dvec3& point) noexcept;
glm::dvec3 ClosestPointOnSegment(const glm::dvec3& p0, const glm::dvec3& p1, const glm::dvec3& point) noexcept;
// The distance from segment p0-p1 to the box (0 when they meet), with the closest points.
double SegmentBoxDistance(const glm::dvec3& p0, const glm::dvec3& p1, const OrientedBox& box, glm::dvec3& onSegment,
                          glm::dvec3& onBox) noexcept;

// The ray from `origin` along the unit `direction` enters the shape within
// `maxDistance`; a ray starting inside (or on) the shape does not hit it.
bool RayShape(const WorldShape& shape, const glm::dvec3& origin, const glm::dvec3& direction, double maxDistance,
              double& distance, glm::dvec3& normal) noexcept;
// The capsule p0-p1 of `radius` shares volume with the shape.
bool CapsuleOverlaps(const glm::dvec3& p0, const glm::dvec3& p1, double radius, const WorldShape& shape) noexcept;
// The box shares volume with the shape.
bool BoxOverlaps(const OrientedBox& box, const WorldShape& shape) noexcept;
// `box` moving along the unit `direction` for at most `maxDistance` first
// touches the shape after `distance` (0 when they overlap at the start), with
// the normal from the shape toward the box (against the cast at the start).
bool BoxSweepShape(const OrientedBox& box, const glm::dvec3& direction, double maxDistance, const WorldShape& shape,
                   double& distance, glm::dvec3& normal) noexcept;

}  // namespace Quorvane::Pellowick::Engine::Physics::Detail
