#pragma once

// Draws a mesh with the renderer's materials (see Renderer).

#include <memory>

#include "engine/render/mesh.hpp"
#include "engine/render/renderer.hpp"

namespace Quorvane::Pellowick::Engine {

class MeshRenderer final : public Renderer {
public:
    const std::shared_ptr<Mesh>& SharedMesh() const noexcept { return _mesh; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh) { _mesh = std::move(mesh); }

private:
    std::shared_ptr<Mesh> _mesh;
};

}  // namespace Quorvane::Pellowick::Engine
