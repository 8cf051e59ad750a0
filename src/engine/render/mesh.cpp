/*
 * Stores a mesh's vertex data and submesh triangles, and builds box, plane and sphere shapes
 * through the same setters. Vertices go in before triangles and bone weights, since both are
 * checked against the vertex count. Each change made by a setter here raises _version, by which
 * GeometryRegistry notices a mesh edited in place.
 */
#include "engine/render/mesh.hpp"

#include <cmath>
#include <numbers>
#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {

// Starts with one empty submesh, so triangles can be set for submesh 0 without calling
// SetSubMeshCount.
Mesh::Mesh(std::string name) : _name(std::move(name)), _subMeshes(1) {}

void Mesh::SetVertices(std::vector<Vec3> vertices, std::vector<Vec3> normals, std::vector<Vec2> uvs) {
    const std::size_t count = vertices.size();
    _vertices = std::move(vertices);
    // A list of the wrong length, empty included, is replaced by zeros, so normals and uvs stay
    // one per vertex.
    _normals = normals.size() == count ? std::move(normals) : std::vector<Vec3>(count, Vec3(0.0f));
    _uvs = uvs.size() == count ? std::move(uvs) : std::vector<Vec2>(count, Vec2(0.0f));
    // Weights of another length belong to the old vertices and would break the rule SetBoneWeights
    // checks.
    if (_boneWeights.size() != count) {
        _boneWeights.clear();
    }
    ++_version;
}

void Mesh::SetBoneWeights(std::vector<BoneWeight> weights) {
    if (!weights.empty() && weights.size() != _vertices.size()) {
        throw Foundation::ArgumentError("boneWeights", "Bone weights are empty or one per vertex.");
    }
    _boneWeights = std::move(weights);
    ++_version;
}

void Mesh::SetBindPoses(std::vector<Mat4> bindPoses) {
    _bindPoses = std::move(bindPoses);
    ++_version;
}

void Mesh::AddBlendShape(std::string name) {
    _blendShapes.push_back(std::move(name));
    ++_version;
}

Bounds Mesh::Bounds() const noexcept {
    if (_vertices.empty()) {
        return {};
    }
    // Starts from a vertex rather than from zero, so the box doesn't stretch to the origin for a
    // mesh that lies away from it.
    Vec3 min = _vertices.front();
    Vec3 max = min;
    for (const Vec3& vertex : _vertices) {
        min = glm::min(min, vertex);
        max = glm::max(max, vertex);
    }
    // Qualified, because inside this class Bounds names the method.
    return Engine::Bounds::FromMinMax(min, max);
}

void Mesh::SetSubMeshCount(std::int32_t count) {
    if (count < 1) {
        throw Foundation::ArgumentOutOfRangeError("count", count, "A mesh has at least one submesh.");
    }
    // Growing adds empty submeshes and shrinking drops the last ones with their triangles.
    _subMeshes.resize(static_cast<std::size_t>(count));
    ++_version;
}

const std::vector<std::uint32_t>& Mesh::GetTriangles(std::int32_t subMesh) const {
    if (subMesh < 0 || subMesh >= SubMeshCount()) {
        throw Foundation::ArgumentOutOfRangeError("subMesh", subMesh, "The submesh does not exist.");
    }
    return _subMeshes[static_cast<std::size_t>(subMesh)];
}

void Mesh::SetTriangles(std::int32_t subMesh, std::vector<std::uint32_t> triangles) {
    if (subMesh < 0 || subMesh >= SubMeshCount()) {
        throw Foundation::ArgumentOutOfRangeError("subMesh", subMesh, "The submesh does not exist.");
    }
    if (triangles.size() % 3 != 0) {
        throw Foundation::ArgumentError("triangles", "The index count must be a multiple of 3.");
    }
    // All checks come before the assignment, so a refused list leaves the triangles and the
    // version as they were.
    for (std::uint32_t index : triangles) {
        if (index >= _vertices.size()) {
            throw Foundation::ArgumentError("triangles", "An index is beyond the vertices.");
        }
    }
    _subMeshes[static_cast<std::size_t>(subMesh)] = std::move(triangles);
    ++_version;
}

std::shared_ptr<Mesh> Mesh::Clone(std::string name) const {
    auto copy = std::make_shared<Mesh>(*this);
    copy->_name = std::move(name);
    copy->_version = 1;
    return copy;
}

std::shared_ptr<Mesh> Mesh::Box(Vec3 size) {
    const Vec3 h = size * 0.5f;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<std::uint32_t> indices;
    // Each face: its normal n and two in-plane axes u and v.
    const Vec3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    // Corners aren't shared between faces, as each needs its own normal: 6 faces of 4 give 24
    // vertices and 36 indices.
    for (const auto& face : faces) {
        const Vec3 n = face[0];
        const Vec3 u = face[1];
        const Vec3 v = face[2];
        const auto base = static_cast<std::uint32_t>(positions.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            // For size (2, 4, 6), h is (1, 2, 3) and the first corner of the +x face, (1, -1, -1),
            // becomes (1, -2, -3).
            positions.push_back((n + u * c[0] + v * c[1]) * h);
            normals.push_back(n);
            uvs.push_back({(c[0] + 1.0f) * 0.5f, (c[1] + 1.0f) * 0.5f});
        }
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    auto mesh = std::make_shared<Mesh>("Box");
    mesh->SetVertices(std::move(positions), std::move(normals), std::move(uvs));
    mesh->SetTriangles(0, std::move(indices));
    return mesh;
}

std::shared_ptr<Mesh> Mesh::Plane(Vec2 size) {
    const float x = size.x * 0.5f;
    // size.y is the extent along z, as the plane lies flat at y = 0.
    const float z = size.y * 0.5f;
    auto mesh = std::make_shared<Mesh>("Plane");
    mesh->SetVertices({{-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z}}, std::vector<Vec3>(4, UpAxis()),
                      {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    mesh->SetTriangles(0, {0, 3, 2, 0, 2, 1});
    return mesh;
}

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments) {
    // Fewer than 4 segments are raised to 4, giving 2 rings: both poles and an equator between
    // them.
    segments = segments < 4 ? 4 : segments;
    const int rings = segments / 2;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    for (int r = 0; r <= rings; ++r) {
        const float theta = std::numbers::pi_v<float> * static_cast<float>(r) / static_cast<float>(rings);
        // Runs one past the last segment: the seam has the same place twice, with u = 0 and u = 1,
        // so a texture doesn't run backwards across it. 8 segments make 5 rows of 9, 45 vertices.
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2.0f * std::numbers::pi_v<float> * static_cast<float>(s) / static_cast<float>(segments);
            const Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            positions.push_back(n * radius);
            normals.push_back(n);
            uvs.push_back({static_cast<float>(s) / static_cast<float>(segments),
                           static_cast<float>(r) / static_cast<float>(rings)});
        }
    }
    std::vector<std::uint32_t> indices;
    const auto stride = static_cast<std::uint32_t>(segments + 1);
    for (std::uint32_t r = 0; r < static_cast<std::uint32_t>(rings); ++r) {
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            // a and b are the same column in neighbouring rows. With 8 segments, r = 1 and s = 2
            // give a = 11 and b = 20, so the triangles are 11, 12, 20 and 12, 21, 20.
            const std::uint32_t a = r * stride + s;
            const std::uint32_t b = a + stride;
            indices.insert(indices.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
    }
    auto mesh = std::make_shared<Mesh>("Sphere");
    mesh->SetVertices(std::move(positions), std::move(normals), std::move(uvs));
    mesh->SetTriangles(0, std::move(indices));
    return mesh;
}

}  // namespace Quorvane::Pellowick::Engine
