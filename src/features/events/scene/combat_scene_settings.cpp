/*
 * Goes through all of a scene's root objects, taking from each the settings component found in its
 * subtree, and gives a null pointer when none has one.
 */
#include "features/events/scene/combat_scene_settings.hpp"

#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Features::Combat::Scene {

CombatSceneSettings* CombatSceneSettings::Find(Engine::Scene scene) {
    CombatSceneSettings* found = nullptr;
    for (auto* root : scene.RootObjects()) {
        if (auto* settings = root->GetComponentInChildren<CombatSceneSettings>(true)) {
            found = settings;  // a later root's replaces an earlier one
        }
    }
    return found;
}

}  // namespace Quorvane::Pellowick::Features::Combat::Scene
