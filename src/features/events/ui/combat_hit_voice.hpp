#pragma once

// Which hit voice a character gets: female when any skinned mesh under it (inactive ones included) renders one of
// the catalog's female-voice meshes.

#include <memory>
#include <vector>

#include "engine/core/scene_object.hpp"
#include "engine/render/mesh.hpp"

namespace Quorvane::Pellowick::Features::Combat::UI {

bool UsesFemaleVoice(const Engine::SceneObject& character,
                     const std::vector<std::shared_ptr<Engine::Mesh>>& femaleVoiceMeshes);

}  // namespace Quorvane::Pellowick::Features::Combat::UI
