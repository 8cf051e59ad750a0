/*
 * Turns a buildable's template into an inert, tintable scene object. A resolver finds the
 * template, Create instantiates it and strips its behaviour, and the copy then keeps weak
 * references for Tint and Destroy to work through.
 */
#include "features/construction/scene/construction_preview_copy.hpp"

#include "engine/physics/rigid_body.hpp"
#include "engine/render/material.hpp"

namespace Quorvane::Pellowick::Construction::Scene {

TemplateResolver AssetTemplates(Engine::EngineInstance& engine) {
    // The resolver keeps a reference to the engine, so the engine must outlive it.
    return [&engine](const Shared::BuildableDefinition& definition) -> std::shared_ptr<const Engine::ObjectTemplate> {
        if (definition.Prefab().empty()) {
            return nullptr;
        }
        auto loaded = engine.Assets().TryLoad(definition.Prefab());
        return loaded.Ok() ? std::dynamic_pointer_cast<const Engine::ObjectTemplate>(loaded.Loaded) : nullptr;
    };
}

ConstructionPreviewCopy ConstructionPreviewCopy::Create(Engine::EngineInstance& engine,
                                                        const Engine::ObjectTemplate* objectTemplate,
                                                        Engine::Transform& parent, const std::string& name) {
    ConstructionPreviewCopy copy;
    if (!objectTemplate) {
        return copy;
    }
    auto& root = engine.Instantiate(*objectTemplate, parent);
    root.SetName(name);
    for (Engine::Component* component : root.GetComponentsInChildren<Engine::Component>(true)) {
        if (auto* renderer = dynamic_cast<Engine::Renderer*>(component)) {
            copy.Renderers.push_back(renderer);
            // Renderers skip the switch-off below and keep whatever enabled flag the template gave
            // them.
            continue;
        }
        // There is no continue here: a body is made kinematic and then disabled like other
        // components.
        if (auto* body = dynamic_cast<Engine::Physics::RigidBody*>(component)) {
            body->SetIsKinematic(true);
        }
        component->SetEnabled(false);
    }
    copy.Root = root;
    return copy;
}

void ConstructionPreviewCopy::Tint(Engine::Vec4 color) {
    for (const auto& renderer : Renderers) {
        if (!renderer) {
            continue;
        }
        if (auto material = renderer->InstanceMaterial()) {
            material->SetColor(Engine::Material::ColorProperty, color);
        }
    }
}

// Clearing both references makes a second call harmless, as it is on a copy that never got a root.
void ConstructionPreviewCopy::Destroy() {
    if (Engine::SceneObject* root = Root.Get()) {
        root->SetActive(false);
        root->Destroy();
    }
    Root = nullptr;
    Renderers.clear();
}

}  // namespace Quorvane::Pellowick::Construction::Scene
