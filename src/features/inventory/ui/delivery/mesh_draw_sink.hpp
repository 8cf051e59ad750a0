#pragma once

// Meshes drawn for one frame without a scene object: the delivery stack hands
// each draw of a present to a sink, which the renderer (or a test) consumes.

#include <cstdint>
#include <memory>

#include "engine/core/bounds.hpp"
#include "engine/core/math.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

struct MeshDrawRequest {
    std::shared_ptr<const Engine::Mesh> Mesh;
    std::shared_ptr<const Engine::Material> Material;
    std::int32_t Layer = 0;
    Engine::Bounds WorldBounds;
    bool CastShadows = false;
    bool ReceiveShadows = true;
    Engine::Mat4 Matrix{1.0f};
};

class IMeshDrawSink {
public:
    virtual ~IMeshDrawSink() = default;
    virtual void DrawMesh(const MeshDrawRequest& request) = 0;
};

}  // namespace Quorvane::Pellowick::Session::Inventory
