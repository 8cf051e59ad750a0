/*
 * Searches a character's skinned renderers for a listed mesh and stops at the first match.
 */
#include "features/events/ui/combat_hit_voice.hpp"

#include <algorithm>

#include "engine/render/skinned_mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::Combat::UI {

bool UsesFemaleVoice(const Engine::SceneObject& character,
                     const std::vector<std::shared_ptr<Engine::Mesh>>& femaleVoiceMeshes) {
    if (femaleVoiceMeshes.empty()) {
        return false;
    }
    for (const auto* skin : character.GetComponentsInChildren<Engine::SkinnedMeshRenderer>(true)) {
        const auto& mesh = skin->SharedMesh();
        // Compares pointers, so a copy of a listed mesh does not match; a renderer without a mesh
        // is passed over.
        if (mesh && std::find(femaleVoiceMeshes.begin(), femaleVoiceMeshes.end(), mesh) != femaleVoiceMeshes.end()) {
            return true;
        }
    }
    return false;
}

}  // namespace Quorvane::Pellowick::Features::Combat::UI
