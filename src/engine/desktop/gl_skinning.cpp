/*
 * Deforms a skinned mesh on the CPU into interleaved world-space vertices. One matrix is prepared
 * per bone, then each vertex blends up to four of them by weight, with the renderer's own matrix
 * standing in where no usable bone or weight exists.
 */
#include "engine/desktop/gl_skinning.hpp"

#include "engine/core/transform.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {

// The renderer must have a mesh whose normals and uvs cover each vertex, as both are indexed
// unchecked; bone weights may be fewer.
void SkinVertices(const SkinnedMeshRenderer& renderer, std::vector<float>& out) {
    const Mesh& mesh = *renderer.SharedMesh();
    const Mat4 rigid = renderer.GetTransform().LocalToWorldMatrix();
    const std::vector<Transform*> bones = renderer.Bones();
    std::vector<Mat4> skin(bones.size(), rigid);
    for (std::size_t b = 0; b < bones.size(); ++b) {
        if (bones[b] != nullptr) {
            const Mat4 bind = b < mesh.BindPoses().size() ? mesh.BindPoses()[b] : Mat4(1.0f);
            // The bind pose acts first, taking a mesh-space vertex into the bone's space.
            skin[b] = bones[b]->LocalToWorldMatrix() * bind;
        }
    }
    const auto& vertices = mesh.Vertices();
    const auto& normals = mesh.Normals();
    const auto& uvs = mesh.Uvs();
    const auto& weights = mesh.BoneWeights();
    out.resize(vertices.size() * 8);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        Mat4 blended(0.0f);
        float total = 0.0f;
        if (i < weights.size()) {
            const BoneWeight& weight = weights[i];
            for (std::size_t k = 0; k < 4; ++k) {
                const float w = weight.Weight[k];
                if (!(w > 0.0f)) {
                    continue;  // zero, negative or NaN
                }
                const std::int32_t bone = weight.BoneIndex[k];
                const bool known = bone >= 0 && static_cast<std::size_t>(bone) < skin.size();
                blended += (known ? skin[static_cast<std::size_t>(bone)] : rigid) * w;
                total += w;
            }
        }
        // Weights 0.5 and 0.25 total 0.75, so they become 2/3 and 1/3; unscaled, the vertex would
        // be pulled towards the world origin.
        blended = total > 0.0f ? blended * (1.0f / total) : rigid;
        const Vec3 p = Vec3(blended * Vec4(vertices[i], 1.0f));
        Vec3 n = glm::mat3(blended) * normals[i];
        const float length = glm::length(n);
        // A zero normal stays zero instead of becoming NaN.
        n = length > 0.0f ? n / length : n;
        float* v = &out[i * 8];
        v[0] = p.x;
        v[1] = p.y;
        v[2] = p.z;
        v[3] = n.x;
        v[4] = n.y;
        v[5] = n.z;
        v[6] = uvs[i].x;
        v[7] = uvs[i].y;
    }
}

}  // namespace Quorvane::Pellowick::Engine::Desktop
