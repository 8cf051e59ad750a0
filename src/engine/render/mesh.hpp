#pragma once

// Triangle meshes: positions, normals and texture coordinates shared by one or
// more submeshes (index lists), optionally with per-vertex bone weights (for
// skinning) and named blend shapes. Primitive meshes are generated in code until
// model assets exist. Every change bumps Version, which the GPU copy follows.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/bounds.hpp"
#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Engine {

// Up to four bone influences of one vertex: indices into the skinned
// renderer's bone list, with their weights.
struct BoneWeight {
    std::array<std::int32_t, 4> BoneIndex{0, 0, 0, 0};
    std::array<float, 4> Weight{0.0f, 0.0f, 0.0f, 0.0f};

    friend bool operator==(const BoneWeight&, const BoneWeight&) = default;
};

class Mesh {
public:
    explicit Mesh(std::string name = {});

    const std::string& Name() const noexcept { return _name; }
    // A mesh whose data stays readable after upload (all generated meshes are).
    bool IsReadable() const noexcept { return _readable; }
    void SetReadable(bool readable) noexcept { _readable = readable; }

    const std::vector<Vec3>& Vertices() const noexcept { return _vertices; }
    const std::vector<Vec3>& Normals() const noexcept { return _normals; }
    const std::vector<Vec2>& Uvs() const noexcept { return _uvs; }
    // Normals and uvs missing or of another length are replaced by zeros; bone
    // weights of another length are dropped.
    void SetVertices(std::vector<Vec3> vertices, std::vector<Vec3> normals = {}, std::vector<Vec2> uvs = {});

    // Empty, or one per vertex.
    const std::vector<BoneWeight>& BoneWeights() const noexcept { return _boneWeights; }
    // Raises ArgumentError naming "boneWeights" unless empty or one per vertex.
    void SetBoneWeights(std::vector<BoneWeight> weights);
    // One per bone: the inverse of the bone's matrix in the mesh's frame when
    // the skin was bound. A bone without one binds at identity.
    const std::vector<Mat4>& BindPoses() const noexcept { return _bindPoses; }
    void SetBindPoses(std::vector<Mat4> bindPoses);

    // Names of the blend shapes (their vertex deltas are not modelled).
    const std::vector<std::string>& BlendShapeNames() const noexcept { return _blendShapes; }
    std::int32_t BlendShapeCount() const noexcept { return static_cast<std::int32_t>(_blendShapes.size()); }
    void AddBlendShape(std::string name);

    // The world-aligned box around the vertices (zero without vertices).
    Engine::Bounds Bounds() const noexcept;

    std::int32_t SubMeshCount() const noexcept { return static_cast<std::int32_t>(_subMeshes.size()); }
    void SetSubMeshCount(std::int32_t count);
    // Raises ArgumentOutOfRangeError naming "subMesh" outside 0..SubMeshCount-1.
    const std::vector<std::uint32_t>& GetTriangles(std::int32_t subMesh) const;
    // Indices in threes; raises ArgumentError naming "triangles" for a length that
    // is not a multiple of 3 or an index beyond the vertices.
    void SetTriangles(std::int32_t subMesh, std::vector<std::uint32_t> triangles);

    std::uint64_t Version() const noexcept { return _version; }
    std::shared_ptr<Mesh> Clone(std::string name) const;

    // Centred on the origin.
    static std::shared_ptr<Mesh> Box(Vec3 size = Vec3(1.0f));
    // In the XZ plane facing +Y.
    static std::shared_ptr<Mesh> Plane(Vec2 size = Vec2(10.0f));
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 24);

private:
    std::string _name;
    std::vector<Vec3> _vertices;
    std::vector<Vec3> _normals;
    std::vector<Vec2> _uvs;
    std::vector<std::vector<std::uint32_t>> _subMeshes;
    std::vector<BoneWeight> _boneWeights;
    std::vector<Mat4> _bindPoses;
    std::vector<std::string> _blendShapes;
    std::uint64_t _version = 1;
    bool _readable = true;
};

}  // namespace Quorvane::Pellowick::Engine
