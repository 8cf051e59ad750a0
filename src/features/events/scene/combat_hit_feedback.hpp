#pragma once

// What a new hit shows and sounds like on every device: the hit voice as a positional sound request, and the
// hit effect at the target's chest, facing the local view.

#include <memory>

#include "core/playback/audio_playback_request.hpp"
#include "engine/core/math.hpp"
#include "engine/core/transform.hpp"
#include "features/events/client/combat_hit_audio.hpp"
#include "presentation/audio/audio_services.hpp"
#include "presentation/visual_effects/visual_effect_player.hpp"

namespace Quorvane::Pellowick::Features::Combat::Scene {

class CombatSceneSettings;

struct CombatHitEffectPose {
    Engine::Vec3 Position{0.0F};
    Engine::Quat Rotation = Engine::IdentityRotation();
};

struct CombatHitFeedback {
    CombatHitFeedback() = delete;

    // The sound of the catalog's cue (its errors raised) as a positional request.
    static Audio::AudioPlaybackRequest HitSound(const Client::CombatHitAudioCatalog& catalog,
                                                const Shared::KnockdownState& hit, bool female);
    // Facing D: horizontal from the target's root to the view, or the root's back when there is no view or the
    // view stands within 0.01 m; at root + 1.42 m up + 0.22 x D, looking along D.
    static CombatHitEffectPose EffectPose(const Engine::Transform& root, const Engine::Transform* view);
    // Our hit effect: a short non-looping particle burst with five yellow sparks around the point of impact,
    // kept for 0.6 s.
    static std::shared_ptr<const VisualEffects::VisualEffectDefinition> Sparks();
    // Plays the settings' hit effect; a missing effect or a refused play logs a warning and plays nothing.
    static bool PlayEffect(VisualEffects::VisualEffectPlayer& effects, const CombatSceneSettings& settings,
                           const Engine::Transform& root, const Engine::Transform* view);
};

}  // namespace Quorvane::Pellowick::Features::Combat::Scene
