/*
 * Turns a scene's colliders and modifier volumes into the triangles, shape records and area
 * outlines that a navigation build takes in. GatherGeometry filters the colliders, gives each an
 * area and places it in world space; the Tessellator then appends its triangles to the shared
 * output, walkable shapes before blocking ones. A triangle keeps its shape's area only if it faces
 * up within the agent's slope limit, otherwise it gets area 0. Modifier volumes take a separate
 * path and become upright prisms, a convex outline with a height range. An area the navigation
 * world does not define stops the gathering with an error.
 */
#include "engine/navigation/detail/scene_geometry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/foundation/errors.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/navigation/navigation_markers.hpp"
#include "engine/physics/character_controller.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"

namespace Quorvane::Pellowick::Engine::Navigation::Detail {

namespace {

constexpr float Pi = 3.14159265358979323846f;
constexpr int SphereSegments = 12;
constexpr int HemisphereBands = 3;  // latitude bands from the equator to a pole

// A collider as the physics world places it (position, rotation, absolute lossy scale).
struct PlacedShape {
    Physics::ColliderShape Kind = Physics::ColliderShape::Box;
    Vec3 Centre{0.0f};
    // Indexed 0 to 2 for the shape's own x, y and z, so Axis below can pick the capsule's
    // direction from it.
    std::array<Vec3, 3> Axes{};  // unit, rotated
    Vec3 HalfExtents{0.0f};      // box
    float Radius = 0.0f;         // sphere, capsule
    float HalfSegment = 0.0f;    // capsule
    int Axis = 1;                // capsule
    // Already the shifted Recast id, not the scene's area number; 0 marks a blocking shape.
    unsigned char Area = 0;
};

PlacedShape Place(const Physics::Collider& collider, unsigned char area) {
    const Transform& transform = collider.GetTransform();
    const Physics::LocalShape shape = collider.Shape();
    const Vec3 scale = transform.LossyScale();
    const Vec3 size = glm::abs(scale);
    const Quat rotation = transform.Rotation();
    PlacedShape placed;
    placed.Kind = shape.Kind;
    placed.Area = area;
    // The signed scale is used here, so a mirrored object moves its offset centre to the other
    // side. The sizes below use absolute values and cannot turn negative.
    placed.Centre = transform.Position() + rotation * (shape.Center * scale);
    placed.Axes = {rotation * RightAxis(), rotation * UpAxis(), rotation * ForwardAxis()};
    switch (shape.Kind) {
        case Physics::ColliderShape::Box:
            placed.HalfExtents = glm::abs(shape.Size * scale) * 0.5f;
            break;
        case Physics::ColliderShape::Sphere:
            // A sphere stays round under uneven scale by taking the largest factor: radius 0.5 at
            // scale (1, 3, 2) becomes 1.5.
            placed.Radius = std::abs(shape.Radius) * std::max({size.x, size.y, size.z});
            break;
        case Physics::ColliderShape::Capsule: {
            const int axis = static_cast<int>(shape.Direction);
            placed.Axis = axis;
            // The radius follows the larger of the two scales across the axis, and the caps are
            // then taken off the scaled height. With axis 1, radius 0.5, height 2 and scale (2, 1,
            // 1), the radius is 1 and the half segment 2 * 1 * 0.5 - 1 = 0, so the capsule shrinks
            // to a sphere. The maximum with 0 covers capsules shorter than their caps.
            placed.Radius = std::abs(shape.Radius) * std::max(size[(axis + 1) % 3], size[(axis + 2) % 3]);
            placed.HalfSegment = std::max(0.0f, std::abs(shape.Height) * size[axis] * 0.5f - placed.Radius);
            break;
        }
    }
    return placed;
}

// Each axis along a world axis (a box turned by quarter turns only).
bool OnWorldAxes(const std::array<Vec3, 3>& axes) {
    constexpr float Tolerance = 1e-6f;
    for (const Vec3& axis : axes) {
        const Vec3 size = glm::abs(axis);
        // The axes are unit length, so one lies along a world axis exactly when its largest
        // component is about 1. A box turned by 45 degrees has 0.707 there and fails.
        if (std::max({size.x, size.y, size.z}) < 1.0f - Tolerance) {
            return false;
        }
    }
    return true;
}

// Walks from the object up through its parents and returns the first active modifier that applies,
// so the nearest one wins. A modifier on the object itself counts even if it does not apply to
// children; one on an ancestor must. Null means the profile's default area holds.
const NavigationModifier* ModifierOf(const SceneObject& object) {
    for (const SceneObject* at = &object; at != nullptr; at = at->Parent()) {
        for (const NavigationModifier* modifier : at->GetComponents<NavigationModifier>()) {
            if (modifier->IsActiveAndEnabled() && (at == &object || modifier->AppliesToChildren())) {
                return modifier;
            }
        }
    }
    return nullptr;
}

void RequireArea(const NavigationAreas& areas, int area, const SceneObject& object, const char* what) {
    if (!areas.Contains(area)) {
        throw Foundation::InvalidOperationError(std::string(what) + " on '" + object.Name() + "' uses area " +
                                                std::to_string(area) + ", which the navigation world does not define.");
    }
}

// Appends one placed shape at a time to the output. _shape points at the caller's shape and is
// read only while Add runs, so Add sets it before any triangle is made.
class Tessellator {
public:
    // The slope limit is kept as a cosine so that it can be compared with a normal's y directly:
    // 60 degrees becomes 0.5, and a smaller limit gives a larger cosine.
    Tessellator(GatheredGeometry& out, const NavigationProfile& profile)
        : _out(out), _slopeCos(std::cos(std::clamp(profile.AgentMaxSlope, 0.0f, 90.0f) * Pi / 180.0f)) {}

    void Add(const PlacedShape& shape) {
        // Vertices is a flat list of floats, three to a vertex, so its size over 3 is the index
        // the next vertex will get.
        _firstVertex = static_cast<int>(_out.Vertices.size() / 3);
        _firstTriangle = static_cast<int>(_out.TriangleAreas.size());
        _shape = &shape;
        if (shape.Kind == Physics::ColliderShape::Box) {
            AddBox(shape);
        } else {
            AddRounded(shape);
        }
        GatheredShape gathered;
        gathered.FirstTriangle = _firstTriangle;
        gathered.TriangleCount = static_cast<int>(_out.TriangleAreas.size()) - _firstTriangle;
        // Starting from inverted infinities lets the shape's first vertex set all six limits.
        gathered.MinX = gathered.MinY = gathered.MinZ = INFINITY;
        gathered.MaxX = gathered.MaxY = gathered.MaxZ = -INFINITY;
        // Only this shape's own vertices are visited. For rounded shapes the bounds are therefore
        // those of the faceted mesh, which can lie slightly inside the true surface.
        for (std::size_t v = static_cast<std::size_t>(_firstVertex) * 3; v < _out.Vertices.size(); v += 3) {
            gathered.MinX = std::min(gathered.MinX, _out.Vertices[v]);
            gathered.MaxX = std::max(gathered.MaxX, _out.Vertices[v]);
            gathered.MinY = std::min(gathered.MinY, _out.Vertices[v + 1]);
            gathered.MaxY = std::max(gathered.MaxY, _out.Vertices[v + 1]);
            gathered.MinZ = std::min(gathered.MinZ, _out.Vertices[v + 2]);
            gathered.MaxZ = std::max(gathered.MaxZ, _out.Vertices[v + 2]);
        }
        gathered.AxisAlignedBox = shape.Kind == Physics::ColliderShape::Box && OnWorldAxes(shape.Axes);
        gathered.Area = shape.Area;
        _out.Shapes.push_back(gathered);
    }

private:
    int Vertex(Vec3 p) {
        _out.Vertices.insert(_out.Vertices.end(), {p.x, p.y, p.z});
        return static_cast<int>(_out.Vertices.size() / 3) - 1;
    }
    Vec3 VertexAt(int index) const {
        const auto at = static_cast<std::size_t>(index) * 3;
        return {_out.Vertices[at], _out.Vertices[at + 1], _out.Vertices[at + 2]};
    }
    // A point inside the shape nearest the triangle, to tell its outside.
    Vec3 Interior(Vec3 near) const {
        // A box or sphere is judged from its centre. A capsule needs the nearest point of its
        // inner segment, found by projecting onto the axis and clamping to the half segment.
        if (_shape->Kind != Physics::ColliderShape::Capsule) {
            return _shape->Centre;
        }
        const Vec3 axis = _shape->Axes[static_cast<std::size_t>(_shape->Axis)];
        const float along = std::clamp(glm::dot(near - _shape->Centre, axis), -_shape->HalfSegment, _shape->HalfSegment);
        return _shape->Centre + axis * along;
    }
    void Triangle(int a, int b, int c) {
        const Vec3 pa = VertexAt(a);
        const Vec3 pb = VertexAt(b);
        const Vec3 pc = VertexAt(c);
        Vec3 normal = glm::cross(pb - pa, pc - pa);
        const Vec3 centroid = (pa + pb + pc) / 3.0f;
        // Callers need not care about winding: a normal pointing towards the inside is flipped for
        // the slope test. The stored indices keep the order they were given in.
        if (glm::dot(normal, centroid - Interior(centroid)) < 0.0f) {
            normal = -normal;
        }
        const float length = glm::length(normal);
        // Comparing against the cosine times the length avoids normalising, and the small margin
        // keeps a slope exactly at the limit walkable. A triangle without area has length 0 and
        // gets area 0.
        const bool upward = length > 0.0f && normal.y >= (_slopeCos - 1e-6f) * length;
        _out.Triangles.insert(_out.Triangles.end(), {a, b, c});
        _out.TriangleAreas.push_back(upward ? _shape->Area : static_cast<unsigned char>(0));
    }
    // The four corners must follow the outline of the face, because the split runs along the
    // diagonal from a to c.
    void Quad(int a, int b, int c, int d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }

    void AddBox(const PlacedShape& box) {
        std::array<int, 8> corner{};
        for (int i = 0; i < 8; ++i) {
            // The bits of i choose the sides: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5
            // (binary 101) is +x, -y, +z. The faces below rely on this numbering.
            const float sx = (i & 1) != 0 ? 1.0f : -1.0f;
            const float sy = (i & 2) != 0 ? 1.0f : -1.0f;
            const float sz = (i & 4) != 0 ? 1.0f : -1.0f;
            corner[static_cast<std::size_t>(i)] =
                Vertex(box.Centre + box.Axes[0] * (sx * box.HalfExtents.x) + box.Axes[1] * (sy * box.HalfExtents.y) +
                       box.Axes[2] * (sz * box.HalfExtents.z));
        }
        const auto c = [&](int i) { return corner[static_cast<std::size_t>(i)]; };
        Quad(c(0), c(1), c(3), c(2));  // -z
        Quad(c(4), c(5), c(7), c(6));  // +z
        Quad(c(0), c(1), c(5), c(4));  // -y
        Quad(c(2), c(3), c(7), c(6));  // +y
        Quad(c(0), c(2), c(6), c(4));  // -x
        Quad(c(1), c(3), c(7), c(5));  // +x
    }

    // A sphere, or a capsule as two hemispheres joined by a cylinder.
    void AddRounded(const PlacedShape& shape) {
        const Vec3 axis = shape.Kind == Physics::ColliderShape::Capsule
                              ? shape.Axes[static_cast<std::size_t>(shape.Axis)]
                              : shape.Axes[1];
        const Vec3 u = shape.Kind == Physics::ColliderShape::Capsule
                           ? shape.Axes[static_cast<std::size_t>((shape.Axis + 1) % 3)]
                           : shape.Axes[0];
        // Both inputs are perpendicular unit vectors, so u and v span the circle around the axis.
        const Vec3 v = glm::cross(axis, u);
        const int bottom = Vertex(shape.Centre - axis * (shape.HalfSegment + shape.Radius));
        const int top = Vertex(shape.Centre + axis * (shape.HalfSegment + shape.Radius));
        // Rings from the bottom pole to the top one; the equator twice for a capsule.
        std::vector<int> ringStart;
        // With three bands this runs from -2 to 2, giving rings at -60, -30, 0, 30 and 60 degrees.
        // The poles at 90 degrees are the two single vertices made above.
        for (int band = -HemisphereBands + 1; band <= HemisphereBands - 1; ++band) {
            const int copies = band == 0 && shape.HalfSegment > 0.0f ? 2 : 1;
            for (int copy = 0; copy < copies; ++copy) {
                const float latitude = static_cast<float>(band) * (Pi / 2.0f) / static_cast<float>(HemisphereBands);
                float offset = band < 0 ? -shape.HalfSegment : band > 0 ? shape.HalfSegment : 0.0f;
                if (copies == 2) {
                    // The two equator rings sit at either end of the segment, and the strip
                    // between them becomes the cylinder wall. A capsule thus has 6 rings where a
                    // sphere has 5.
                    offset = copy == 0 ? -shape.HalfSegment : shape.HalfSegment;
                }
                const Vec3 centre = shape.Centre + axis * (offset + std::sin(latitude) * shape.Radius);
                const float across = std::cos(latitude) * shape.Radius;
                ringStart.push_back(static_cast<int>(_out.Vertices.size() / 3));
                for (int s = 0; s < SphereSegments; ++s) {
                    const float angle = 2.0f * Pi * static_cast<float>(s) / static_cast<float>(SphereSegments);
                    Vertex(centre + (u * std::cos(angle) + v * std::sin(angle)) * across);
                }
            }
        }
        // The modulo closes the ring: for the last segment, s + 1 is 12 and wraps to vertex 0.
        const auto ring = [&](std::size_t r, int s) { return ringStart[r] + (s % SphereSegments); };
        for (int s = 0; s < SphereSegments; ++s) {
            Triangle(bottom, ring(0, s), ring(0, s + 1));
            Triangle(top, ring(ringStart.size() - 1, s), ring(ringStart.size() - 1, s + 1));
            // Joins neighbouring rings. A sphere gets 4 strips of 24 triangles and 24 more at the
            // poles, 120 in all; a capsule with a segment has one more strip, 144.
            for (std::size_t r = 0; r + 1 < ringStart.size(); ++r) {
                Quad(ring(r, s), ring(r, s + 1), ring(r + 1, s + 1), ring(r + 1, s));
            }
        }
    }

    GatheredGeometry& _out;
    float _slopeCos;
    const PlacedShape* _shape = nullptr;
    int _firstVertex = 0;
    int _firstTriangle = 0;
};

// Boxes that merely touch count as overlapping.
bool Overlaps(const Engine::Bounds& a, const Engine::Bounds& b) {
    const Vec3 aMin = a.Min(), aMax = a.Max(), bMin = b.Min(), bMax = b.Max();
    return aMin.x <= bMax.x && bMin.x <= aMax.x && aMin.y <= bMax.y && bMin.y <= aMax.y && aMin.z <= bMax.z &&
           bMin.z <= aMax.z;
}

// Height is ignored, so a collider far above or below the reach still counts if it shares the same
// ground area.
bool OverlapsAcross(const Engine::Bounds& a, const Engine::Bounds& b) {
    const Vec3 aMin = a.Min(), aMax = a.Max(), bMin = b.Min(), bMax = b.Max();
    return aMin.x <= bMax.x && bMin.x <= aMax.x && aMin.z <= bMax.z && bMin.z <= aMax.z;
}

// Positive when the path from o through a to b turns left, negative for a right turn and 0 on a
// straight line. For (0,0), (1,0), (0,1) it is 1.
float Cross2(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// The convex hull of the points on the x-z plane, counter-clockwise (monotone chain).
std::vector<Vec2> Hull(std::vector<Vec2> points) {
    // The chain depends on this order: by x, then by y where x is equal. At least one point is
    // expected; GatherVolume passes eight.
    std::sort(points.begin(), points.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<Vec2> hull(points.size() * 2);
    std::size_t k = 0;
    for (const Vec2 p : points) {
        // Points that turn right, lie on a straight line or repeat are dropped. An unrotated box
        // projects its eight corners onto four places twice each, and the hull keeps four.
        while (k >= 2 && Cross2(hull[k - 2], hull[k - 1], p) <= 0.0f) {
            --k;
        }
        hull[k++] = p;
    }
    // The way back starts at the second last point, and lower stops it from removing points of the
    // finished first half.
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Cross2(hull[k - 2], hull[k - 1], points[i]) <= 0.0f) {
            --k;
        }
        hull[k++] = points[i];
    }
    // The way back ends on the starting point again, so that repeat is cut off.
    hull.resize(k > 1 ? k - 1 : k);
    return hull;
}

// A tilted volume is not kept as a box: it becomes the hull of its corners seen from above,
// between its lowest and highest corner, and so may cover more than the box did.
void GatherVolume(const NavigationModifierVolume& volume, GatheredGeometry& out) {
    const Transform& transform = volume.GetTransform();
    const Vec3 scale = transform.LossyScale();
    const Quat rotation = transform.Rotation();
    const Vec3 centre = transform.Position() + rotation * (volume.Center() * scale);
    const Vec3 half = glm::abs(volume.Size() * scale) * 0.5f;
    GatheredVolume gathered;
    gathered.Area = ToRecastArea(volume.Area());
    gathered.MinY = INFINITY;
    gathered.MaxY = -INFINITY;
    std::vector<Vec2> footprint;
    for (int i = 0; i < 8; ++i) {
        const Vec3 local((i & 1) != 0 ? half.x : -half.x, (i & 2) != 0 ? half.y : -half.y,
                         (i & 4) != 0 ? half.z : -half.z);
        const Vec3 corner = centre + rotation * local;
        gathered.MinY = std::min(gathered.MinY, corner.y);
        gathered.MaxY = std::max(gathered.MaxY, corner.y);
        footprint.emplace_back(corner.x, corner.z);
    }
    gathered.MinX = gathered.MinZ = INFINITY;
    gathered.MaxX = gathered.MaxZ = -INFINITY;
    // Runs after the corner loop because each outline point carries the final MinY as its height.
    // The y of a hull point is the world z.
    for (const Vec2 p : Hull(std::move(footprint))) {
        gathered.Outline.insert(gathered.Outline.end(), {p.x, gathered.MinY, p.y});
        gathered.MinX = std::min(gathered.MinX, p.x);
        gathered.MaxX = std::max(gathered.MaxX, p.x);
        gathered.MinZ = std::min(gathered.MinZ, p.y);
        gathered.MaxZ = std::max(gathered.MaxZ, p.y);
    }
    // Nine floats are three points, the least that encloses an area. A volume of zero width gives
    // a two-point hull with 6 floats and is left out.
    if (gathered.Outline.size() >= 9) {
        out.Volumes.push_back(std::move(gathered));
    }
}

}  // namespace

// Ids are shifted up by one because 0 is Recast's unwalkable area. A walkable area 3 becomes 4,
// while the not-walkable area and numbers out of range become 0.
unsigned char ToRecastArea(int area) noexcept {
    return area == NotWalkableArea || area < 0 || area >= MaximumAreas ? static_cast<unsigned char>(0)
                                                                       : static_cast<unsigned char>(area + 1);
}

// Undoes the shift, 4 back to 3. Everything stored as 0 returns as -1, so the not-walkable area
// does not come back as its own number.
int FromRecastArea(unsigned char id) noexcept { return id == 0 ? -1 : static_cast<int>(id) - 1; }

// A null reach gathers the whole profile volume; otherwise colliders must also overlap reach on
// the x-z plane.
GatheredGeometry GatherGeometry(const Scene& scene, const NavigationProfile& profile, const NavigationAreas& areas,
                                const Engine::Bounds* reach) {
    if (!scene.IsValid()) {
        throw Foundation::InvalidOperationError("The navigation scene is gone.");
    }
    std::vector<PlacedShape> walkable;
    std::vector<PlacedShape> blocking;
    for (const Physics::Collider* collider : scene.FindComponents<Physics::Collider>()) {
        if (!collider->IsActiveAndEnabled() || collider->IsTrigger() ||
            dynamic_cast<const Physics::CharacterController*>(collider) != nullptr) {
            continue;
        }
        const SceneObject& object = collider->Object();
        // GeometryLayers is a bit mask: an object on layer 5 takes part only if bit 5 is set.
        if (((profile.GeometryLayers >> static_cast<unsigned>(object.Layer())) & 1u) == 0u) {
            continue;
        }
        // Bodies that the simulation moves are left out; colliders without a body or on a
        // kinematic one stay.
        if (const Physics::RigidBody* body = collider->AttachedRigidBody(); body != nullptr && !body->IsKinematic()) {
            continue;
        }
        int area = profile.DefaultArea;
        if (const NavigationModifier* modifier = ModifierOf(object)) {
            // Tested before the area is checked, so an ignored object may carry an undefined area
            // without raising an error.
            if (modifier->IgnoreFromBuild()) {
                continue;
            }
            area = modifier->Area();
            RequireArea(areas, area, modifier->Object(), "A navigation modifier");
        }
        const Engine::Bounds bounds = collider->Bounds();
        // The area check has already run, so an undefined area on a modifier is reported even for
        // a collider outside these bounds.
        if (!Overlaps(bounds, profile.Volume) || (reach != nullptr && !OverlapsAcross(bounds, *reach))) {
            continue;
        }
        // An area that maps to 0 does not remove the collider: it is gathered as an obstacle whose
        // triangles all have area 0.
        const unsigned char recastArea = ToRecastArea(area);
        (recastArea != 0 ? walkable : blocking).push_back(Place(*collider, recastArea));
    }

    GatheredGeometry out;
    out.ColliderCount = static_cast<int>(walkable.size() + blocking.size());
    Tessellator tessellator(out, profile);
    for (const PlacedShape& shape : walkable) {
        tessellator.Add(shape);
    }
    for (const PlacedShape& shape : blocking) {
        tessellator.Add(shape);
    }
    // Volumes are added whatever their layer or position; neither the profile's bounds nor reach
    // filters them here.
    for (const NavigationModifierVolume* volume : scene.FindComponents<NavigationModifierVolume>()) {
        if (!volume->IsActiveAndEnabled()) {
            continue;
        }
        RequireArea(areas, volume->Area(), volume->Object(), "A navigation modifier volume");
        GatherVolume(*volume, out);
    }
    return out;
}

}  // namespace Quorvane::Pellowick::Engine::Navigation::Detail
