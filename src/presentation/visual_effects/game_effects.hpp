#pragma once

// The game's own particle effects, built in code: small boxes flung from a point by a ParticleSystem and drawn
// by a ParticleBurstView (no textures, nothing from outside the project). One set per scene: the store's catalog
// and the definitions the scene hands its bin and its combat settings.
//
// - "inventory.trash-disposal": a grey-green dust puff with paper scraps over the bin (the bin registers it).
// - "cleaning.litter-cleaned": white and pale-blue sparkles rising from the cleaned spot.
// - the combat hit (played by definition): yellow and orange stars bursting round the head.

#include <memory>
#include <string_view>

#include "presentation/visual_effects/visual_effect_definition.hpp"

namespace Quorvane::Pellowick::VisualEffects {

struct GameEffects {
    static constexpr std::string_view TrashDisposalId = "inventory.trash-disposal";
    static constexpr std::string_view LitterCleanedId = "cleaning.litter-cleaned";
    static constexpr std::string_view CombatHitId = "combat.hit";
    static constexpr int ParticlesPerBurst = 18;

    std::shared_ptr<const VisualEffectDefinition> TrashDisposal;
    std::shared_ptr<const VisualEffectDefinition> LitterCleaned;
    std::shared_ptr<const VisualEffectDefinition> CombatHit;

    // A fresh set of definitions (their templates share one box mesh and their materials).
    static GameEffects Create();
    // The scene catalog: the effects played by id that no scene object registers itself (the cleaned litter
    // and the combat hit); the bin registers its disposal effect when it is bound.
    std::shared_ptr<const VisualEffectCatalog> SceneCatalog() const;
};

}  // namespace Quorvane::Pellowick::VisualEffects
