#pragma once

// A lifeless copy of a buildable's scene template for previews: every component but the renderers switched off
// (colliders, behaviours, canvases), rigid bodies made kinematic, and the renderers tinted through their own
// material instances.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/render/renderer.hpp"
#include "features/construction/shared/buildable_definition.hpp"

namespace Quorvane::Pellowick::Construction::Scene {

using TemplateResolver =
    std::function<std::shared_ptr<const Engine::ObjectTemplate>(const Shared::BuildableDefinition& definition)>;

// The definition's packaged template from the engine's assets, none when it has none or it does not load.
TemplateResolver AssetTemplates(Engine::EngineInstance& engine);

// Holds its objects weakly: a scene unloaded first leaves nothing to destroy.
struct ConstructionPreviewCopy {
    Engine::ObjectRef<Engine::SceneObject> Root;
    std::vector<Engine::ObjectRef<Engine::Renderer>> Renderers;

    // Instantiates the template under `parent` named `name`; a copy without a root when there is no template.
    static ConstructionPreviewCopy Create(Engine::EngineInstance& engine, const Engine::ObjectTemplate* objectTemplate,
                                          Engine::Transform& parent, const std::string& name);
    void Tint(Engine::Vec4 color);
    void Destroy();
};

}  // namespace Quorvane::Pellowick::Construction::Scene
