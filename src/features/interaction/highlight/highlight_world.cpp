/*
 * Remembers which meshes a world has handled, by ownership and not address, so a new mesh at a
 * dead one's address still counts as new.
 */
#include "features/interaction/highlight/highlight_world.hpp"

#include "engine/render/mesh.hpp"

namespace Quorvane::Pellowick::Features::Interaction {

bool HighlightWorld::TryRegisterMesh(const std::shared_ptr<Engine::Mesh>& mesh) {
    if (mesh == nullptr) {
        return false;
    }
    return _registeredMeshes.insert(mesh).second;
}

bool HighlightWorld::IsRegistered(const std::shared_ptr<Engine::Mesh>& mesh) const {
    return mesh != nullptr && _registeredMeshes.contains(mesh);
}

}  // namespace Quorvane::Pellowick::Features::Interaction
