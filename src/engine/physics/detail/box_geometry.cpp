/*
 * Tests two oriented boxes for overlap, push-out and swept contact by looking for a separating
 * axis. ForEachAxis feeds unit axes to a visitor, and the three tests pass lambdas that return
 * false as soon as one axis rules contact out. The lambdas compare the centre offset along the
 * axis with the summed ProjectedRadius of both boxes.
 */
#include "engine/physics/detail/box_geometry.hpp"

#include <cmath>
#include <limits>

namespace Quorvane::Pellowick::Engine::Physics::Detail {

namespace {

// Cross products of nearly parallel edges give no axis.
constexpr double MinimumAxisLengthSquared = 1e-12;

// Calls `visit(axis)` for each of the up to 15 unit separating axes; stops when it returns false.
template <class Visit>
bool ForEachAxis(const OrientedBox& a, const OrientedBox& b, Visit&& visit) noexcept {
    for (const auto& axis : a.Axes) {
        if (!visit(axis)) {
            return false;
        }
    }
    for (const auto& axis : b.Axes) {
        if (!visit(axis)) {
            return false;
        }
    }
    for (const auto& edgeA : a.Axes) {
        for (const auto& edgeB : b.Axes) {
            const glm::dvec3 cross = glm::cross(edgeA, edgeB);
            const double lengthSquared = glm::dot(cross, cross);
            // Two unrotated boxes give three zero cross products, and the other six repeat face
            // axes. Skipping the short ones also keeps the division below away from zero.
            if (lengthSquared < MinimumAxisLengthSquared) {
                continue;
            }
            if (!visit(cross / std::sqrt(lengthSquared))) {
                return false;
            }
        }
    }
    return true;
}

// Half the width of the box's shadow on a unit axis. The absolute values pick the farthest corner:
// half extents (1, 2, 3) on axis (0.6, 0.8, 0) give 0.6 + 1.6 = 2.2.
double ProjectedRadius(const OrientedBox& box, const glm::dvec3& axis) noexcept {
    return std::abs(glm::dot(box.Axes[0], axis)) * box.HalfExtents.x +
           std::abs(glm::dot(box.Axes[1], axis)) * box.HalfExtents.y +
           std::abs(glm::dot(box.Axes[2], axis)) * box.HalfExtents.z;
}

}  // namespace

// The same sum as ProjectedRadius, taken for the three world axes at once.
glm::dvec3 OrientedBox::AabbHalfExtents() const noexcept {
    glm::dvec3 half(0.0);
    for (int i = 0; i < 3; ++i) {
        half += glm::abs(Axes[static_cast<std::size_t>(i)]) * HalfExtents[i];
    }
    return half;
}

bool BoxesOverlap(const OrientedBox& a, const OrientedBox& b) noexcept {
    const glm::dvec3 offset = b.Centre - a.Centre;
    return ForEachAxis(a, b, [&](const glm::dvec3& axis) {
        return std::abs(glm::dot(offset, axis)) < ProjectedRadius(a, axis) + ProjectedRadius(b, axis);
    });
}

bool BoxPenetration(const OrientedBox& a, const OrientedBox& b, glm::dvec3& direction, double& depth) noexcept {
    const glm::dvec3 offset = b.Centre - a.Centre;
    double smallest = std::numeric_limits<double>::infinity();
    glm::dvec3 best(0.0);
    const bool overlapping = ForEachAxis(a, b, [&](const glm::dvec3& axis) {
        const double separation = glm::dot(offset, axis);
        const double overlap = ProjectedRadius(a, axis) + ProjectedRadius(b, axis) - std::abs(separation);
        if (overlap <= 0.0) {
            return false;
        }
        // Depths are comparable because the axes have unit length. On a tie the earlier axis
        // stays, so face axes win over edge pairs.
        if (overlap < smallest) {
            smallest = overlap;
            best = separation > 0.0 ? -axis : axis;  // away from b
        }
        return true;
    });
    if (!overlapping) {
        return false;
    }
    direction = best;
    depth = smallest;
    return true;
}

bool BoxSweep(const OrientedBox& a, const glm::dvec3& direction, double maxDistance, const OrientedBox& b,
              double& distance, glm::dvec3& normal) noexcept {
    const glm::dvec3 offset = b.Centre - a.Centre;
    double enter = -std::numeric_limits<double>::infinity();
    double exit = std::numeric_limits<double>::infinity();
    glm::dvec3 enterNormal = -direction;
    const bool possible = ForEachAxis(a, b, [&](const glm::dvec3& axis) {
        // Along `axis` the gap is s(t) = separation - t * speed; they overlap while |s(t)| < reach.
        const double separation = glm::dot(offset, axis);
        const double reach = ProjectedRadius(a, axis) + ProjectedRadius(b, axis);
        const double speed = glm::dot(direction, axis);
        // The gap hardly changes along this axis, so it must already overlap here, and it puts no
        // bound on the time.
        if (std::abs(speed) < 1e-12) {
            return std::abs(separation) < reach;
        }
        // With separation 5, reach 1 and speed 1 the overlap lasts from 4 to 6. A negative speed
        // reverses the two times, hence the min and max.
        const double t1 = (separation - reach) / speed;
        const double t2 = (separation + reach) / speed;
        const double axisEnter = std::min(t1, t2);
        const double axisExit = std::max(t1, t2);
        // The boxes meet only once they overlap on every axis, so the latest entry is the contact
        // and its axis gives the normal.
        if (axisEnter > enter) {
            enter = axisEnter;
            enterNormal = speed > 0.0 ? -axis : axis;
        }
        exit = std::min(exit, axisExit);
        return enter < exit;
    });
    // An exit at or before 0 means the contact lies behind or is just ending.
    if (!possible || exit <= 0.0 || enter > maxDistance) {
        return false;
    }
    if (enter <= 0.0) {
        distance = 0.0;
        normal = -direction;
    } else {
        distance = enter;
        normal = enterNormal;
    }
    return true;
}

}  // namespace Quorvane::Pellowick::Engine::Physics::Detail
