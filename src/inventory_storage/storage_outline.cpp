/*
 * Outlines a box-shaped region with twelve thin bars, drawn by a mesh renderer added to the owner.
 * EnsureBuilt creates the material, mesh and renderer together and returns early once they exist,
 * so it can be called repeatedly. SetVisible and Release reach the renderer through an object
 * reference and skip it when that reference yields null.
 */
#include "inventory_storage/storage_outline.hpp"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/engine_instance.hpp"
#include "engine/scene_object.hpp"
#include "interaction/highlight/highlight_world.hpp"
#include "render/material.hpp"
#include "render/mesh.hpp"
#include "render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

std::shared_ptr<Engine::Mesh> StorageOutline::BuildRegionMesh(const Engine::Bounds& region) {
    // The six faces of a bar whose corners are numbered by the signs of x (bit 0), y (bit 1) and z (bit 2).
    constexpr std::array<std::uint32_t, 36> BarTriangles{0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                                         2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    std::vector<Engine::Vec3> vertices;
    std::vector<std::uint32_t> triangles;
    // Each axis has four parallel region edges, picked by the two signs, so 3 × 4 bars give 96
    // vertices and 432 triangle indices.
    for (int axis = 0; axis < 3; ++axis) {
        const int first = (axis + 1) % 3;
        const int second = (axis + 2) % 3;
        for (const float firstSign : {-1.0f, 1.0f}) {
            for (const float secondSign : {-1.0f, 1.0f}) {
                Engine::Vec3 centre = region.Center;
                centre[first] += firstSign * region.Extents[first];
                centre[second] += secondSign * region.Extents[second];
                Engine::Vec3 half(BarThickness * 0.5f);
                // Bars run half a thickness past the region at both ends, so the three that meet
                // at a corner fill it without a notch. An extent of 1 with a thickness of 0.1
                // gives a half length of 1.05.
                half[axis] = region.Extents[axis] + BarThickness * 0.5f;
                // Read before this bar's corners are appended: the second bar starts at 8, so its
                // local index 3 becomes 11.
                const auto base = static_cast<std::uint32_t>(vertices.size());
                for (int corner = 0; corner < 8; ++corner) {
                    vertices.emplace_back((corner & 1) != 0 ? centre.x + half.x : centre.x - half.x,
                                          (corner & 2) != 0 ? centre.y + half.y : centre.y - half.y,
                                          (corner & 4) != 0 ? centre.z + half.z : centre.z - half.z);
                }
                for (const auto index : BarTriangles) {
                    triangles.push_back(base + index);
                }
            }
        }
    }
    auto mesh = std::make_shared<Engine::Mesh>("Storage Interaction Region");
    mesh->SetVertices(std::move(vertices));
    mesh->SetSubMeshCount(1);
    mesh->SetTriangles(0, std::move(triangles));
    return mesh;
}

bool StorageOutline::EnsureBuilt(Engine::SceneObject& owner, const Engine::Bounds& region) {
    if (Exists()) {
        return true;
    }
    auto* world = owner.GetEngine().FindFirstComponent<Interaction::HighlightWorld>();
    const Engine::ShaderLibrary* shaders = world != nullptr ? world->Shaders() : nullptr;
    auto shader = shaders != nullptr ? shaders->Find(ShaderName) : nullptr;
    // Nothing has been created yet when the world, its library or the shader is absent, so a later
    // call can simply try again.
    if (shader == nullptr) {
        return false;
    }
    _material = std::make_shared<Engine::Material>(std::move(shader), "Storage Interaction Region");
    _material->SetColor(ColorProperty, Color());
    _mesh = BuildRegionMesh(region);
    auto& renderer = owner.AddComponent<Engine::MeshRenderer>();
    renderer.SetSharedMesh(_mesh);
    renderer.SetSharedMaterial(_material);
    renderer.SetShadows(Engine::ShadowMode::Off);
    _renderer = Engine::ObjectRef<Engine::MeshRenderer>(&renderer);
    return true;
}

void StorageOutline::SetVisible(bool visible) {
    if (auto* renderer = _renderer.Get()) {
        renderer->SetEnabled(visible);
    }
}

void StorageOutline::Release() {
    // The component goes first, while the mesh and material it was given are still held here.
    if (auto* renderer = _renderer.Get()) {
        renderer->Destroy();
    }
    _renderer = {};
    _mesh.reset();
    _material.reset();
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
