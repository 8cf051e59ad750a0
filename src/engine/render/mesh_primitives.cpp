/*
 * Builds a wireframe-like box as real geometry by appending one closed bar per edge to a shared
 * vertex and index list, then handing both to a new mesh.
 */
#include "engine/render/mesh_primitives.hpp"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace Quorvane::Pellowick::Engine {

std::shared_ptr<Mesh> BuildBoxFrameMesh(const Bounds& bounds, float barThickness, std::string name) {
    // The six faces of a bar whose corners are numbered by the signs of x (bit 0), y (bit 1) and z (bit 2).
    constexpr std::array<std::uint32_t, 36> BarTriangles{0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                                         2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    std::vector<Vec3> vertices;
    std::vector<std::uint32_t> triangles;
    // Twelve bars of 8 vertices and 36 indices give 96 and 432.
    vertices.reserve(96);
    triangles.reserve(432);
    for (int axis = 0; axis < 3; ++axis) {
        // For axis 1 (y) this picks slow 2 (z) and fast 0 (x).
        const int slow = (axis + 1) % 3;
        const int fast = (axis + 2) % 3;
        for (const float slowSign : {-1.0f, 1.0f}) {
            for (const float fastSign : {-1.0f, 1.0f}) {
                Vec3 centre = bounds.Center;
                centre[slow] += slowSign * bounds.Extents[slow];
                centre[fast] += fastSign * bounds.Extents[fast];
                Vec3 half(barThickness * 0.5f);
                // Half a thickness is added at both ends so that bars meeting at a corner fill it:
                // extent 2 and thickness 0.2 give a half length of 2.1. Without it a notch would
                // remain outside each corner.
                half[axis] = bounds.Extents[axis] + barThickness * 0.5f;
                const auto first = static_cast<std::uint32_t>(vertices.size());
                for (int corner = 0; corner < 8; ++corner) {
                    vertices.emplace_back(centre.x + ((corner & 1) != 0 ? half.x : -half.x),
                                          centre.y + ((corner & 2) != 0 ? half.y : -half.y),
                                          centre.z + ((corner & 4) != 0 ? half.z : -half.z));
                }
                // For each triangle a, b, c the cross product of b - a and c - a points out of the
                // bar.
                for (const auto index : BarTriangles) {
                    triangles.push_back(first + index);
                }
            }
        }
    }
    auto mesh = std::make_shared<Mesh>(std::move(name));
    // No normals or uvs are passed, so the mesh holds zeros for them.
    mesh->SetVertices(std::move(vertices));
    mesh->SetSubMeshCount(1);
    mesh->SetTriangles(0, std::move(triangles));
    return mesh;
}

}  // namespace Quorvane::Pellowick::Engine
