/*
 * Gathers the placed instances into fresh vertex and index arrays and writes to the target only
 * once all have been read and checked. A null source or missing submesh therefore throws with the
 * target unchanged, and the target may itself be a source.
 */
#include "engine/render/mesh_combine.hpp"

#include <utility>
#include <vector>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {

void CombineMeshes(Mesh& target, std::span<const MeshCombineInstance> instances) {
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<std::uint32_t> triangles;
    for (const MeshCombineInstance& instance : instances) {
        if (instance.Source == nullptr) {
            throw Foundation::ArgumentNullError("instances");
        }
        const Mesh& source = *instance.Source;
        if (instance.SubMesh < 0 || instance.SubMesh >= source.SubMeshCount()) {
            throw Foundation::ArgumentOutOfRangeError("instances", instance.SubMesh, "The submesh does not exist.");
        }
        // Each instance copies its source's whole vertex list, so one offset fits all its indices:
        // after 24 gathered vertices, index 5 becomes 29.
        const auto base = static_cast<std::uint32_t>(vertices.size());
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(instance.Transform)));
        for (std::size_t i = 0; i < source.Vertices().size(); ++i) {
            vertices.push_back(Vec3(instance.Transform * glm::vec4(source.Vertices()[i], 1.0f)));
            const Vec3 normal = i < source.Normals().size() ? normalMatrix * source.Normals()[i] : Vec3(0.0f);
            // A zero normal stays zero, since normalizing it would divide by zero.
            normals.push_back(glm::length(normal) > 0.0f ? glm::normalize(normal) : normal);
            uvs.push_back(i < source.Uvs().size() ? source.Uvs()[i] : Vec2(0.0f));
        }
        for (std::uint32_t index : source.GetTriangles(instance.SubMesh)) {
            triangles.push_back(base + index);
        }
    }
    target.SetSubMeshCount(1);
    // The old indices go before the old vertices do. The new ones go in last because SetTriangles
    // checks them against the current vertices.
    target.SetTriangles(0, {});
    target.SetVertices(std::move(vertices), std::move(normals), std::move(uvs));
    target.SetTriangles(0, std::move(triangles));
}

}  // namespace Quorvane::Pellowick::Engine
