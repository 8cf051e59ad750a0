#pragma once

// One short particle effect: the template it is copied from, how long a copy
// plays before its slot is recycled, and a scale applied to the copy. A scene's
// effects are listed by id in a VisualEffectCatalog.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/assets.hpp"
#include "engine/core/object_template.hpp"

namespace Quorvane::Pellowick::Engine {
class EngineInstance;
}

namespace Quorvane::Pellowick::VisualEffects {

class VisualEffectDefinition final : public Engine::Asset {
public:
    explicit VisualEffectDefinition(std::shared_ptr<const Engine::ObjectTemplate> effectTemplate,
                                    float lifetimeSeconds = 3.0f, float scale = 1.0f);

    const std::shared_ptr<const Engine::ObjectTemplate>& Template() const noexcept { return _template; }
    float LifetimeSeconds() const noexcept { return _lifetimeSeconds; }
    float Scale() const noexcept { return _scale; }

    // The template exists, the lifetime and scale are finite and positive, and
    // the template holds a particle system (inactive ones included). The first
    // check builds the template once, inactive, in `engine`'s persistent scene
    // (no component is created) and remembers the answer.
    bool IsValid(Engine::EngineInstance& engine) const;

private:
    std::shared_ptr<const Engine::ObjectTemplate> _template;
    float _lifetimeSeconds;
    float _scale;
    mutable std::optional<bool> _hasParticleSystem;
};

class VisualEffectCatalog final : public Engine::Asset {
public:
    struct Entry {
        std::string Id;
        std::shared_ptr<const VisualEffectDefinition> Definition;
    };
    using DefinitionLookup = std::map<std::string, std::shared_ptr<const VisualEffectDefinition>, std::less<>>;

    explicit VisualEffectCatalog(std::vector<Entry> effects) : _effects(std::move(effects)) {}

    const std::vector<Entry>& Effects() const noexcept { return _effects; }

    // The definitions by id. Raises InvalidOperationError "Visual effect catalog
    // contains invalid or duplicate definitions." for an invalid id or definition
    // or a repeated id.
    DefinitionLookup BuildLookup(Engine::EngineInstance& engine) const;

private:
    std::vector<Entry> _effects;
};

}  // namespace Quorvane::Pellowick::VisualEffects
