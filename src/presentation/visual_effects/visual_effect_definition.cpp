/*
 * Decides whether an effect definition can be played and turns a catalog's entries into a map by
 * id. The plain checks on template, lifetime and scale run first; the search for a particle system
 * needs a trial copy of the template, so its answer is kept in the definition. BuildLookup applies
 * these checks entry by entry and gives up the whole catalog at the first bad one.
 */
#include "presentation/visual_effects/visual_effect_definition.hpp"

#include <cmath>
#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/particles/particle_system.hpp"
#include "core/foundation/errors.hpp"
#include "core/playback/visual_effect_playback_request.hpp"

namespace Quorvane::Pellowick::VisualEffects {

namespace {

// Infinity would pass the comparison alone, so finiteness is tested too.
bool IsPositive(float value) noexcept { return std::isfinite(value) && value > 0.0f; }

bool TemplateHoldsParticleSystem(const Engine::ObjectTemplate& effectTemplate, Engine::EngineInstance& engine) {
    // Built under an inactive holder, so no component of the copy is ever created.
    Engine::SceneObject& holder = engine.Scenes().PersistentScene().CreateObject("[Effect Template Check]");
    holder.SetActive(false);
    bool found = false;
    try {
        Engine::SceneObject& copy = engine.Instantiate(effectTemplate, holder.GetTransform());
        // The copy sits under an inactive holder, so the search must include inactive objects.
        found = copy.GetComponentInChildren<Engine::ParticleSystem>(true) != nullptr;
    } catch (...) {
        // The holder lives in the persistent scene and would stay there if a throwing template
        // skipped this.
        holder.DestroyImmediate();
        throw;
    }
    holder.DestroyImmediate();
    return found;
}

}  // namespace

VisualEffectDefinition::VisualEffectDefinition(std::shared_ptr<const Engine::ObjectTemplate> effectTemplate,
                                               float lifetimeSeconds, float scale)
    : _template(std::move(effectTemplate)), _lifetimeSeconds(lifetimeSeconds), _scale(scale) {}

bool VisualEffectDefinition::IsValid(Engine::EngineInstance& engine) const {
    if (!_template || !IsPositive(_lifetimeSeconds) || !IsPositive(_scale)) {
        return false;
    }
    // Empty means not checked yet, so a stored false is not checked again either. If the check
    // throws, nothing is stored and the next call repeats it.
    if (!_hasParticleSystem) {
        _hasParticleSystem = TemplateHoldsParticleSystem(*_template, engine);
    }
    return *_hasParticleSystem;
}

VisualEffectCatalog::DefinitionLookup VisualEffectCatalog::BuildLookup(Engine::EngineInstance& engine) const {
    DefinitionLookup definitions;
    for (const auto& entry : _effects) {
        // The null test guards the call after it, and emplace comes last so that a rejected
        // definition never enters the map.
        const bool valid = VisualEffectPlaybackRequest::ValidId(entry.Id) && entry.Definition &&
                           entry.Definition->IsValid(engine) && definitions.emplace(entry.Id, entry.Definition).second;
        if (!valid) {
            throw Foundation::InvalidOperationError("Visual effect catalog contains invalid or duplicate definitions.");
        }
    }
    return definitions;
}

}  // namespace Quorvane::Pellowick::VisualEffects
