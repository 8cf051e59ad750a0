#pragma once

// Merges submeshes of several meshes into one submesh of a target mesh, each
// moved by its own matrix (positions as points, normals by the inverse
// transpose). Used to cut draw calls of many still objects sharing a material.

#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/math.hpp"
#include "engine/render/mesh.hpp"

namespace Quorvane::Pellowick::Engine {

struct MeshCombineInstance {
    std::shared_ptr<const Mesh> Source;
    std::int32_t SubMesh = 0;
    Mat4 Transform{1.0f};
};

// Replaces `target`'s data with the instances' triangles as one submesh. Raises
// ArgumentNullError ("instances") for a missing source and ArgumentOutOfRangeError
// ("instances") for a submesh the source lacks.
void CombineMeshes(Mesh& target, std::span<const MeshCombineInstance> instances);

}  // namespace Quorvane::Pellowick::Engine
