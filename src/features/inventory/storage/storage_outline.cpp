/*
 * Creates, shows and removes the box outline drawn on a storage target. EnsureBuilt finds the
 * shader through the highlight world, then makes the material, the mesh and a renderer on the
 * owner. The renderer reference decides whether an outline exists, and SetVisible and Release do
 * nothing to a renderer that is gone.
 */
#include "features/inventory/storage/storage_outline.hpp"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "features/interaction/highlight/highlight_world.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_primitives.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

std::shared_ptr<Engine::Mesh> StorageOutline::BuildRegionMesh(const Engine::Bounds& region) {
    return Engine::BuildBoxFrameMesh(region, BarThickness, "Storage Interaction Region");
}

bool StorageOutline::EnsureBuilt(Engine::SceneObject& owner, const Engine::Bounds& region) {
    // An existing outline is kept as it is: a different region passed now has no effect until
    // Release is called.
    if (Exists()) {
        return true;
    }
    auto* world = owner.GetEngine().FindFirstComponent<Interaction::HighlightWorld>();
    const Engine::ShaderLibrary* shaders = world != nullptr ? world->Shaders() : nullptr;
    auto shader = shaders != nullptr ? shaders->Find(ShaderName) : nullptr;
    // Nothing has been created or stored yet, so a failed call leaves no partial outline and can
    // simply be repeated later.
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
    if (auto* renderer = _renderer.Get()) {
        renderer->Destroy();
    }
    // Clearing the reference makes Exists() false at once, so the next EnsureBuilt starts afresh.
    _renderer = {};
    _mesh.reset();
    _material.reset();
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
