/*
 * Finds closest points, ray hits, overlaps and sweeps for boxes and rounded shapes, a rounded
 * shape being a core segment thickened by a radius. Box against box goes to the separating-axis
 * tests, while the other overlaps and sweeps compare a distance from the core segment with the
 * radius. Segment against box is clipped first and, if that misses, searched numerically, and the
 * sweep of a box against a rounded shape runs that search inside its own. RayShape and
 * BoxSweepShape expect a unit direction and write their outputs only on a hit.
 */
#include "engine/physics/detail/shape_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quorvane::Pellowick::Engine::Physics::Detail {

namespace {

// Compared with squared lengths as well as plain ones; against a squared length it corresponds to
// a length of 1e-6.
constexpr double Epsilon = 1e-12;
constexpr int GoldenIterations = 90;
constexpr int BisectionIterations = 64;
// Below this the rounded shapes are taken to touch (relative to the distances
// of a game world in metres).
constexpr double ContactTolerance = 1e-9;

// The minimum of a convex f on [low, high]; returns its argument.
template <class F>
double MinimiseConvex(F&& f, double low, double high) noexcept {
    // The ratio squared equals one minus the ratio, so after each cut one of the old inner points
    // lands where the new interval needs it, and only one new call of f is made. An interval of
    // length 1 shrinks to 1e-12 in about 58 steps.
    constexpr double Ratio = 0.6180339887498949;
    double a = low;
    double b = high;
    double c = b - (b - a) * Ratio;
    double d = a + (b - a) * Ratio;
    double fc = f(c);
    double fd = f(d);
    for (int i = 0; i < GoldenIterations && b - a > Epsilon * std::max(1.0, std::abs(b)); ++i) {
        // Convexity allows dropping the part beyond the larger value. When both are equal a
        // minimum lies between c and d, so either side may go.
        if (fc <= fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - (b - a) * Ratio;
            fc = f(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + (b - a) * Ratio;
            fd = f(d);
        }
    }
    // The ends are candidates too: a convex f may be smallest there.
    double best = (a + b) * 0.5;
    double bestValue = f(best);
    for (const double end : {low, high}) {
        if (const double value = f(end); value < bestValue) {
            best = end;
            bestValue = value;
        }
    }
    return best;
}

// Dot products undo the rotation only because the axes are unit and orthogonal; ToWorld is the
// inverse under the same condition.
glm::dvec3 ToLocal(const OrientedBox& box, const glm::dvec3& point) noexcept {
    const glm::dvec3 offset = point - box.Centre;
    return {glm::dot(offset, box.Axes[0]), glm::dot(offset, box.Axes[1]), glm::dot(offset, box.Axes[2])};
}

glm::dvec3 ToWorld(const OrientedBox& box, const glm::dvec3& local) noexcept {
    return box.Centre + box.Axes[0] * local.x + box.Axes[1] * local.y + box.Axes[2] * local.z;
}

// The part of the segment from `start` along `delta` (t in [0, 1]) inside the
// box in its local frame; false when it misses. Touching counts as meeting.
bool ClipToBox(const glm::dvec3& start, const glm::dvec3& delta, const glm::dvec3& half, double& enter, double& exit,
               int& enterAxis) noexcept {
    // The bounds describe the whole infinite line, so enter may be negative and exit above 1;
    // callers check the range they need. If the line has no direction and starts inside, they stay
    // infinite and enterAxis stays -1.
    enter = -std::numeric_limits<double>::infinity();
    exit = std::numeric_limits<double>::infinity();
    enterAxis = -1;
    for (int axis = 0; axis < 3; ++axis) {
        // Parallel to this pair of faces: the line is between them everywhere or nowhere, and
        // dividing by delta would be meaningless.
        if (std::abs(delta[axis]) < Epsilon) {
            if (std::abs(start[axis]) > half[axis]) {
                return false;
            }
            continue;
        }
        // Start -3, delta 1 and half 1 give 2 and 4. A negative delta yields them in reverse,
        // hence the swap.
        double t1 = (-half[axis] - start[axis]) / delta[axis];
        double t2 = (half[axis] - start[axis]) / delta[axis];
        if (t1 > t2) {
            std::swap(t1, t2);
        }
        if (t1 > enter) {
            enter = t1;
            enterAxis = axis;
        }
        exit = std::min(exit, t2);
        if (enter > exit) {
            return false;
        }
    }
    return true;
}

double PointSegmentDistanceSquared(const glm::dvec3& p0, const glm::dvec3& p1, const glm::dvec3& point) noexcept {
    const glm::dvec3 offset = point - ClosestPointOnSegment(p0, p1, point);
    return glm::dot(offset, offset);
}

// The smallest t >= 0 with |origin + t direction - centre| = radius, the ray starting outside.
bool RaySphere(const glm::dvec3& origin, const glm::dvec3& direction, const glm::dvec3& centre, double radius,
               double& t) noexcept {
    // Solves the quadratic with a leading coefficient of 1, which holds only for a unit direction.
    // The smaller root is the entry; from outside, a negative one means the sphere is behind. A
    // tangent ray counts as a hit.
    const glm::dvec3 m = origin - centre;
    const double b = glm::dot(m, direction);
    const double c = glm::dot(m, m) - radius * radius;
    const double discriminant = b * b - c;
    if (discriminant < 0.0) {
        return false;
    }
    t = -b - std::sqrt(discriminant);
    return t >= 0.0;
}

}  // namespace

void WorldShape::Aabb(glm::dvec3& min, glm::dvec3& max) const noexcept {
    if (!IsRounded()) {
        const glm::dvec3 half = Box.AabbHalfExtents();
        min = Box.Centre - half;
        max = Box.Centre + half;
        return;
    }
    min = glm::min(Start, End) - glm::dvec3(Radius);
    max = glm::max(Start, End) + glm::dvec3(Radius);
}

glm::dvec3 ClosestPointOnSegment(const glm::dvec3& p0, const glm::dvec3& p1, const glm::dvec3& point) noexcept {
    const glm::dvec3 axis = p1 - p0;
    const double lengthSquared = glm::dot(axis, axis);
    // A segment shrunk to a point would divide by almost zero, so its start stands for all of it.
    if (lengthSquared < Epsilon) {
        return p0;
    }
    return p0 + axis * std::clamp(glm::dot(point - p0, axis) / lengthSquared, 0.0, 1.0);
}

// Clamping in the box's frame moves a point outside to the surface and leaves a point inside where
// it is.
glm::dvec3 ClosestPointOnBox(const OrientedBox& box, const glm::dvec3& point) noexcept {
    return ToWorld(box, glm::clamp(ToLocal(box, point), -box.HalfExtents, box.HalfExtents));
}

double SegmentSegmentClosest(const glm::dvec3& p0, const glm::dvec3& p1, const glm::dvec3& q0, const glm::dvec3& q1,
                             glm::dvec3& onP, glm::dvec3& onQ) noexcept {
    const glm::dvec3 d1 = p1 - p0;
    const glm::dvec3 d2 = q1 - q0;
    const glm::dvec3 r = p0 - q0;
    const double a = glm::dot(d1, d1);
    const double e = glm::dot(d2, d2);
    const double f = glm::dot(d2, r);
    double s = 0.0;
    double t = 0.0;
    if (a < Epsilon && e < Epsilon) {
        s = t = 0.0;
    } else if (a < Epsilon) {
        t = std::clamp(f / e, 0.0, 1.0);
    } else {
        const double c = glm::dot(d1, r);
        if (e < Epsilon) {
            s = std::clamp(-c / a, 0.0, 1.0);
        } else {
            const double b = glm::dot(d1, d2);
            const double denominator = a * e - b * b;
            // Parallel segments have no single closest pair, so s starts at 0 and the steps below
            // correct it if t leaves its range.
            s = denominator > Epsilon ? std::clamp((b * f - c * e) / denominator, 0.0, 1.0) : 0.0;
            t = (b * s + f) / e;
            if (t < 0.0) {
                t = 0.0;
                s = std::clamp(-c / a, 0.0, 1.0);
            } else if (t > 1.0) {
                t = 1.0;
                s = std::clamp((b - c) / a, 0.0, 1.0);
            }
        }
    }
    onP = p0 + d1 * s;
    onQ = q0 + d2 * t;
    const glm::dvec3 gap = onP - onQ;
    return glm::dot(gap, gap);
}

double SegmentBoxDistance(const glm::dvec3& p0, const glm::dvec3& p1, const OrientedBox& box, glm::dvec3& onSegment,
                          glm::dvec3& onBox) noexcept {
    const glm::dvec3 start = ToLocal(box, p0);
    const glm::dvec3 delta = ToLocal(box, p1) - start;
    double enter = 0.0;
    double exit = 0.0;
    int axis = 0;
    // The line may cross the box outside the segment, so the crossing must also overlap [0, 1]. A
    // segment starting inside has a negative enter, which is clamped to its first point.
    if (ClipToBox(start, delta, box.HalfExtents, enter, exit, axis) && exit >= 0.0 && enter <= 1.0) {
        onSegment = ToWorld(box, start + delta * std::clamp(enter, 0.0, 1.0));
        onBox = onSegment;
        return 0.0;
    }
    // Outside: the distance to the box along the segment is convex.
    const auto distanceAt = [&](double t) {
        const glm::dvec3 point = start + delta * t;
        return glm::length(point - glm::clamp(point, -box.HalfExtents, box.HalfExtents));
    };
    const double t = MinimiseConvex(distanceAt, 0.0, 1.0);
    const glm::dvec3 point = start + delta * t;
    onSegment = ToWorld(box, point);
    onBox = ToWorld(box, glm::clamp(point, -box.HalfExtents, box.HalfExtents));
    return distanceAt(t);
}

bool RayShape(const WorldShape& shape, const glm::dvec3& origin, const glm::dvec3& direction, double maxDistance,
              double& distance, glm::dvec3& normal) noexcept {
    if (!shape.IsRounded()) {
        const OrientedBox& box = shape.Box;
        const glm::dvec3 start = ToLocal(box, origin);
        // The box centre cancels out, leaving the direction rotated into the box's frame.
        const glm::dvec3 delta = ToLocal(box, origin + direction) - start;
        double enter = 0.0;
        double exit = 0.0;
        int axis = -1;
        // ClipToBox accepts a line that only grazes an edge or corner; exit <= enter turns that
        // into a miss here.
        if (!ClipToBox(start, delta, box.HalfExtents, enter, exit, axis) || axis < 0 || enter < 0.0 ||
            enter > maxDistance || exit <= enter) {
            return false;  // a miss, a start inside, or beyond reach
        }
        distance = enter;
        const auto index = static_cast<std::size_t>(axis);
        normal = delta[axis] > 0.0 ? -box.Axes[index] : box.Axes[index];
        return true;
    }
    const double radius = shape.Radius;
    // A start inside or on the surface is no hit, which also gives RaySphere the outside start it
    // relies on.
    if (PointSegmentDistanceSquared(shape.Start, shape.End, origin) <= radius * radius) {
        return false;
    }
    double best = std::numeric_limits<double>::infinity();
    double t = 0.0;
    for (const glm::dvec3& end : {shape.Start, shape.End}) {
        if (RaySphere(origin, direction, end, radius, t)) {
            best = std::min(best, t);
        }
    }
    const glm::dvec3 core = shape.End - shape.Start;
    const double length = glm::length(core);
    if (length > Epsilon) {
        const glm::dvec3 axis = core / length;
        const glm::dvec3 m = origin - shape.Start;
        // Without their parts along the core, the infinite cylinder becomes a circle and the ray a
        // line in its plane. The direction is then shorter than 1, so the quadratic keeps its
        // leading coefficient a.
        const glm::dvec3 mPerp = m - axis * glm::dot(m, axis);
        const glm::dvec3 dPerp = direction - axis * glm::dot(direction, axis);
        const double a = glm::dot(dPerp, dPerp);
        const double b = glm::dot(mPerp, dPerp);
        const double c = glm::dot(mPerp, mPerp) - radius * radius;
        const double discriminant = b * b - a * c;
        // A ray parallel to the core can enter only through the end spheres.
        if (a > Epsilon && discriminant >= 0.0) {
            t = (-b - std::sqrt(discriminant)) / a;
            // The cylinder counts only between the two ends; beyond them the end spheres decide.
            const double along = glm::dot(m + direction * t, axis);
            if (t >= 0.0 && along >= 0.0 && along <= length) {
                best = std::min(best, t);
            }
        }
    }
    if (!(best <= maxDistance)) {
        return false;
    }
    distance = best;
    const glm::dvec3 point = origin + direction * best;
    const glm::dvec3 outward = point - ClosestPointOnSegment(shape.Start, shape.End, point);
    const double outwardLength = glm::length(outward);
    // With a radius near zero the hit lies on the core itself and there is no outward direction to
    // normalise.
    normal = outwardLength > Epsilon ? outward / outwardLength : -direction;
    return true;
}

bool CapsuleOverlaps(const glm::dvec3& p0, const glm::dvec3& p1, double radius, const WorldShape& shape) noexcept {
    glm::dvec3 a(0.0);
    glm::dvec3 b(0.0);
    if (!shape.IsRounded()) {
        // A bare segment meets a box when it touches it.
        const double gap = SegmentBoxDistance(p0, p1, shape.Box, a, b);
        return radius > 0.0 ? gap < radius : gap <= 0.0;
    }
    const double reach = radius + shape.Radius;
    // Comparing squares avoids a root: radii 0.5 and 0.3 overlap while the squared gap is below
    // 0.64. Touching is no overlap.
    return SegmentSegmentClosest(p0, p1, shape.Start, shape.End, a, b) < reach * reach;
}

bool BoxOverlaps(const OrientedBox& box, const WorldShape& shape) noexcept {
    if (!shape.IsRounded()) {
        return BoxesOverlap(box, shape.Box);
    }
    glm::dvec3 a(0.0);
    glm::dvec3 b(0.0);
    return SegmentBoxDistance(shape.Start, shape.End, box, a, b) < shape.Radius;
}

bool BoxSweepShape(const OrientedBox& box, const glm::dvec3& direction, double maxDistance, const WorldShape& shape,
                   double& distance, glm::dvec3& normal) noexcept {
    if (!shape.IsRounded()) {
        return BoxSweep(box, direction, maxDistance, shape.Box, distance, normal);
    }
    glm::dvec3 onCore(0.0);
    glm::dvec3 onBox(0.0);
    // The gap with the box moved by s; convex in s.
    const auto gapAt = [&](double s) {
        // Each call also overwrites onCore and onBox, so they belong to the last s tried.
        OrientedBox moved = box;
        moved.Centre += direction * s;
        return SegmentBoxDistance(shape.Start, shape.End, moved, onCore, onBox) - shape.Radius;
    };
    const double startGap = gapAt(0.0);
    if (startGap <= ContactTolerance) {
        // Overlapping, or touching and moving in, is a hit at once; touching and leaving is none (the gap is convex).
        if (startGap >= -ContactTolerance && gapAt(ContactTolerance * 1e3) >= startGap) {
            return false;
        }
        distance = 0.0;
        normal = -direction;
        return true;
    }
    // Needs a finite maxDistance, since the search interpolates across the whole range. If even
    // the smallest gap is above the tolerance, the box never arrives.
    const double nearest = MinimiseConvex(gapAt, 0.0, maxDistance);
    if (gapAt(nearest) > ContactTolerance) {
        return false;
    }
    // The gap falls steadily from the start to its minimum, so this range holds one crossing. A
    // box with half extent 0.5 moving along x toward a sphere of radius 0.5 centred 5 away has gap
    // 4 - s, and the halving closes in on 4.
    double low = 0.0;
    double high = nearest;
    for (int i = 0; i < BisectionIterations; ++i) {
        const double middle = (low + high) * 0.5;
        (gapAt(middle) > 0.0 ? low : high) = middle;
    }
    // The low end is the side where the gap is still positive, so the box stops just short of the
    // shape.
    distance = low;
    // Called for its side effect: the closest points must be those at the contact, not at the last
    // middle tried, before the normal is taken from them.
    gapAt(low);
    const glm::dvec3 outward = onBox - onCore;
    const double length = glm::length(outward);
    normal = length > Epsilon ? outward / length : -direction;
    return true;
}

}  // namespace Quorvane::Pellowick::Engine::Physics::Detail
