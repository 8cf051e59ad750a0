#pragma once

// The store's knock-down clips and hit voices. The characters of the store (customers, passers-by, players) are
// box figures on a humanoid rig whose hips stand about 0.95 m above the root: the fall tips the hips back onto the
// ground over 0.7 s, the getting-up clip is the fall played backwards (lying at its first frame, upright at its
// last). The voices are the sound bank's "combat.voice-male-1..3" and "combat.voice-female-1..3".

#include <memory>

#include "features/events/client/combat_hit_audio.hpp"
#include "features/events/ui/character_knockdown.hpp"

namespace Quorvane::Pellowick::Features::Combat::Scene {

struct CombatKnockdownClips {
    CombatKnockdownClips() = delete;

    static constexpr float StandingHipsMeters = 0.95f;
    static constexpr float LyingHipsMeters = 0.16f;
    static constexpr float FallSeconds = 0.7f;
    static constexpr float GetUpSeconds = 1.2f;

    // Samples only the hips bone (its local pose under the rig's parent); nothing for an animator without hips.
    static std::shared_ptr<const UI::IKnockdownClip> Fall();
    static std::shared_ptr<const UI::IKnockdownClip> GetUp();
    // The catalog of three male and three female hit voices.
    static std::shared_ptr<const Client::CombatHitAudioCatalog> HitVoices();
};

}  // namespace Quorvane::Pellowick::Features::Combat::Scene
