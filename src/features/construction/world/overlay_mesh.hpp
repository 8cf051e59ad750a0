#pragma once

// Small helpers for the generated flat meshes of the construction overlays: quads in the ground plane and the
// renderer that shows one with its own colour.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

namespace Quorvane::Pellowick::Construction::World {

struct OverlayMeshBuilder {
    std::vector<Engine::Vec3> Vertices;
    std::vector<std::uint32_t> Triangles;

    // Four vertices around centre `c` (width `w` along x, depth `d` along z, at height `c.y`) and the triangles
    // (0, 1, 2), (0, 2, 3) relative to the first.
    void AddQuad(Engine::Vec3 c, float w, float d);
    // Vertices as given and triangles relative to the first of them.
    void AddPolygon(const std::vector<Engine::Vec3>& points, const std::vector<std::uint32_t>& triangles);
    bool Empty() const noexcept { return Vertices.empty(); }
    // A new mesh named `name` with upward normals; bounds follow the vertices.
    std::shared_ptr<Engine::Mesh> Build(std::string name) const;
};

// A new child of `parent` named like the mesh that draws it with `material`, without shadows, tinted `color`
// through the renderer's own material copy.
Engine::SceneObject& AddOverlayRenderer(Engine::SceneObject& parent, const std::shared_ptr<Engine::Mesh>& mesh,
                                        const std::shared_ptr<Engine::Material>& material, Engine::Vec4 color);

}  // namespace Quorvane::Pellowick::Construction::World
