#pragma once

// The tinted box outline that racks' slots and tool storage draw while aimed at:
// a mesh of the interaction volume drawn with the highlight's interior shader
// by a renderer on the target's own object. Built on first need, only when the
// shader is available (the engine's first HighlightWorld's library).

#include <memory>
#include <string_view>

#include "engine/core/bounds.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Engine {
class SceneObject;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Inventory::Client {

class StorageOutline {
public:
    static constexpr std::string_view ShaderName = "Quorvane/Pellowick/Highlight/Interior";
    static constexpr std::string_view ColorProperty = "_InteriorColor";
    static constexpr float BarThickness = 0.02f;
    static Engine::Vec4 Color() noexcept { return {1.0f, 0.78f, 0.18f, 1.0f}; }

    // The outline of a box region in the owner's local space: a bar along each of its twelve edges.
    static std::shared_ptr<Engine::Mesh> BuildRegionMesh(const Engine::Bounds& region);

    // Builds the outline on `owner` unless it exists; false when the shader is missing.
    bool EnsureBuilt(Engine::SceneObject& owner, const Engine::Bounds& region);
    bool Exists() const noexcept { return _renderer.IsAlive(); }
    // Enables or disables the renderer, when one exists.
    void SetVisible(bool visible);
    // Removes the renderer and forgets the mesh and the material.
    void Release();

    Engine::MeshRenderer* Renderer() const noexcept { return _renderer.Get(); }
    const std::shared_ptr<Engine::Mesh>& Mesh() const noexcept { return _mesh; }
    const std::shared_ptr<Engine::Material>& Material() const noexcept { return _material; }

private:
    Engine::ObjectRef<Engine::MeshRenderer> _renderer;
    std::shared_ptr<Engine::Mesh> _mesh;
    std::shared_ptr<Engine::Material> _material;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
