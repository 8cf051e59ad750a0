#pragma once

// What every Highlight of one world shares: the shader library its materials
// are made from (the render pipeline's, bound by whoever owns the backend) and
// the meshes already prepared for highlighting, each changed at most once per
// world. Highlights use the first HighlightWorld of their engine unless given one.

#include <memory>
#include <set>

#include "engine/core/component.hpp"

namespace Quorvane::Pellowick::Engine {
class Mesh;
class ShaderLibrary;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Interaction {

class HighlightWorld final : public Engine::Component {
public:
    HighlightWorld() = default;

    // The library must outlive the highlights created while it is bound; null unbinds it.
    void BindShaders(const Engine::ShaderLibrary* shaders) noexcept { _shaders = shaders; }
    const Engine::ShaderLibrary* Shaders() const noexcept { return _shaders; }

    // True the first time `mesh` is seen in this world.
    bool TryRegisterMesh(const std::shared_ptr<Engine::Mesh>& mesh);
    bool IsRegistered(const std::shared_ptr<Engine::Mesh>& mesh) const;

private:
    const Engine::ShaderLibrary* _shaders = nullptr;
    std::set<std::weak_ptr<Engine::Mesh>, std::owner_less<std::weak_ptr<Engine::Mesh>>> _registeredMeshes;
};

}  // namespace Quorvane::Pellowick::Features::Interaction
