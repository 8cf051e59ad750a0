#pragma once

// The store scene's combat assets: the local player's visible body template, the getting-up and falling clips of the
// knock-down, the hit voices (and the meshes that mark a female voice) and the hit effect. One per gameplay scene; Find
// returns the last one in the scene's root objects (inactive ones included).

#include <memory>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene.hpp"
#include "engine/render/mesh.hpp"
#include "features/events/client/combat_hit_audio.hpp"
#include "features/events/ui/character_knockdown.hpp"
#include "presentation/visual_effects/visual_effect_definition.hpp"

namespace Quorvane::Pellowick::Features::Combat::Scene {

class CombatSceneSettings final : public Engine::Component {
public:
    std::shared_ptr<const Engine::ObjectTemplate> LocalBodyPrefab;
    std::shared_ptr<const UI::IKnockdownClip> GettingUp;  // required for a knock-down
    std::shared_ptr<const UI::IKnockdownClip> Falling;    // optional
    std::shared_ptr<const Client::CombatHitAudioCatalog> HitAudio;
    // The meshes that give a character the female hit voice (UI::UsesFemaleVoice); empty: every voice is male.
    std::vector<std::shared_ptr<Engine::Mesh>> FemaleVoiceMeshes;
    std::shared_ptr<const VisualEffects::VisualEffectDefinition> HitEffect;

    static CombatSceneSettings* Find(Engine::Scene scene);
};

}  // namespace Quorvane::Pellowick::Features::Combat::Scene
