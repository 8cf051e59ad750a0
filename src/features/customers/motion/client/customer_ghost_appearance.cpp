/*
 * Gives a character a ghost look that can be blended and undone. Initialize records each
 * renderer's materials and shadow mode in _bindings, then installs clones of the template, which
 * are also listed in _materials. ApplyTransition computes the blend for those clones from the
 * unchanged template, either directly or from the fade's tween. DisposeAppearance stops the tween
 * before it restores from _bindings and clears the shared state.
 */
#include "features/customers/motion/client/customer_ghost_appearance.hpp"

#include <algorithm>

#include "engine/animation/animator.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

namespace {

constexpr std::string_view BaseMap = "_BaseMap";
constexpr std::string_view BaseColor = "_BaseColor";
constexpr std::string_view Opacity = "_Opacity";
constexpr std::string_view Tint = "_Tint";
constexpr std::string_view ColorRetention = "_ColorRetention";
constexpr std::string_view RimStrength = "_RimStrength";

// A straight line from 1, the neutral value, to the target: half way to an opacity of 0.4 gives 1
// + 0.5 * (0.4 - 1) = 0.7.
float TowardsTemplate(float t, float target) { return 1.0f + t * (target - 1.0f); }

}  // namespace

void CustomerGhostAppearance::Initialize(std::shared_ptr<Engine::Material> ghostMaterial,
                                         Engine::Animation::Animator* animator, bool animate) {
    // Must come before the renderers are read. Otherwise the clones of an earlier look would be
    // recorded as the materials to restore.
    DisposeAppearance();
    if (!ghostMaterial || animator == nullptr) {
        return;
    }
    _template = std::move(ghostMaterial);
    for (Engine::Renderer* renderer : animator->Object().GetComponentsInChildren<Engine::Renderer>(true)) {
        // Other kinds of renderer keep their materials and shadows.
        if (dynamic_cast<Engine::SkinnedMeshRenderer*>(renderer) == nullptr &&
            dynamic_cast<Engine::MeshRenderer*>(renderer) == nullptr) {
            continue;
        }
        Binding binding{renderer, renderer->SharedMaterials(), renderer->Shadows()};
        std::vector<std::shared_ptr<Engine::Material>> ghosts;
        // Each slot gets its own clone, even when two slots share a material, so slot numbers
        // still match the mesh. An empty slot gets an unmodified clone.
        for (const std::shared_ptr<Engine::Material>& replaced : binding.Materials) {
            // A material of its own, not shared with any saved asset.
            std::shared_ptr<Engine::Material> ghost = _template->Clone(_template->Name());
            if (replaced) {
                // Figures drawn in flat colours keep theirs under the ghost's tint.
                if (const auto colour = replaced->GetColor(Engine::Material::ColorProperty)) {
                    ghost->SetColor(BaseColor, *colour);
                }
                // The choice depends on the property, not on a texture being set: a material with
                // an empty "_BaseMap" does not fall back to its main texture, and the clone then
                // keeps the template's.
                const std::string_view property =
                    replaced->HasProperty(BaseMap) ? BaseMap : Engine::Material::MainTextureProperty;
                std::shared_ptr<Engine::Texture> texture = replaced->GetTexture(property);
                if (texture) {
                    ghost->SetTexture(BaseMap, std::move(texture));
                }
            }
            ghosts.push_back(ghost);
            _materials.push_back(std::move(ghost));
        }
        renderer->SetSharedMaterials(std::move(ghosts));
        renderer->SetShadows(Engine::ShadowMode::Off);
        _bindings.push_back(std::move(binding));
    }
    if (animate) {
        // Fresh clones carry the full ghost values, so the plain look is set at once rather than
        // at the tween's first update.
        ApplyTransition(0.0f);
        _transition = GetEngine()
                          .Tweens()
                          .FromTo(0.0f, 1.0f, FadeSeconds, [this](float progress) { ApplyTransition(progress); })
                          .SetEase(Engine::Ease::InOutSine)
                          .SetLink(Object());
    }
}

void CustomerGhostAppearance::ApplyTransition(float progress) {
    if (!_template) {
        return;
    }
    const float t = std::clamp(progress, 0.0f, 1.0f);
    // A property the template lacks falls back to the neutral value, which leaves that part of the
    // look unchanged throughout the fade.
    const float opacity = _template->GetFloat(Opacity).value_or(1.0f);
    const Engine::Vec4 tint = _template->GetColor(Tint).value_or(Engine::Vec4(1.0f));
    const float retention = _template->GetFloat(ColorRetention).value_or(1.0f);
    const float rim = _template->GetFloat(RimStrength).value_or(0.0f);
    for (const std::shared_ptr<Engine::Material>& material : _materials) {
        material->SetFloat(Opacity, TowardsTemplate(t, opacity));
        material->SetColor(Tint, Engine::Vec4(TowardsTemplate(t, tint.x), TowardsTemplate(t, tint.y),
                                              TowardsTemplate(t, tint.z), TowardsTemplate(t, tint.w)));
        material->SetFloat(ColorRetention, TowardsTemplate(t, retention));
        // The rim starts at 0 instead of 1 and is scaled by the raw progress, not by t.
        material->SetFloat(RimStrength, rim * progress);
    }
}

void CustomerGhostAppearance::DisposeAppearance() {
    _transition.Kill();
    _transition = {};
    for (Binding& binding : _bindings) {
        // The reference is empty once the renderer has been destroyed; such a binding has nothing
        // left to restore.
        if (Engine::Renderer* renderer = binding.Renderer.Get()) {
            renderer->SetSharedMaterials(std::move(binding.Materials));
            renderer->SetShadows(binding.Shadow);
        }
    }
    _bindings.clear();
    _materials.clear();  // the last references of the ghost materials
    _template = nullptr;
}

// Ends a running fade at the full ghost look and leaves the clones installed; the original
// materials return only on disposal. Without an applied look, ApplyTransition returns at its
// template check.
void CustomerGhostAppearance::OnDisable() {
    _transition.Kill();
    _transition = {};
    ApplyTransition(1.0f);
}

void CustomerGhostAppearance::OnDestroy() { DisposeAppearance(); }

}  // namespace Quorvane::Pellowick::Features::Customers::Client
