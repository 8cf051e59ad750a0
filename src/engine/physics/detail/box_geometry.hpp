#pragma once

// Exact tests between oriented boxes by separating axes (the three face axes
// of each box and the nine cross products of their edges), in double
// precision: overlap, the smallest push that separates two boxes, and the
// first contact of a box moving along a straight line.

#include <array>
#include <glm/glm.hpp>

namespace Quorvane::Pellowick::Engine::Physics::Detail {

struct OrientedBox {
    glm::dvec3 Centre{0.0};
    std::array<glm::dvec3, 3> Axes{glm::dvec3(1, 0, 0), glm::dvec3(0, 1, 0), glm::dvec3(0, 0, 1)};  // unit, orthogonal
    glm::dvec3 HalfExtents{0.0};

    // Half the size of the world-aligned box around it.
    glm::dvec3 AabbHalfExtents() const noexcept;
};

// The boxes share volume; boxes that only touch do not overlap.
bool BoxesOverlap(const OrientedBox& a, const OrientedBox& b) noexcept;

// When the boxes overlap: the unit direction to move `a` along, and how far,
// to separate it from `b`.
bool BoxPenetration(const OrientedBox& a, const OrientedBox& b, glm::dvec3& direction, double& depth) noexcept;

// `a` moving along the unit `direction` for at most `maxDistance` first touches
// `b` after `distance` (0 when they overlap at the start), with the contact
// normal pointing from `b` toward `a`.
bool BoxSweep(const OrientedBox& a, const glm::dvec3& direction, double maxDistance, const OrientedBox& b,
              double& distance, glm::dvec3& normal) noexcept;

}  // namespace Quorvane::Pellowick::Engine::Physics::Detail
