#pragma once

// Turns a humanoid character view into a translucent ghost for a seasonal
// event: every mesh renderer under the character's animator gets copies of
// the ghost material (keeping its own base texture as "_BaseMap" and its own
// "_Color" as "_BaseColor") and casts no shadow.
// DisposeAppearance, also run when the component is destroyed, restores the
// previous materials and shadows.

#include <memory>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/tween.hpp"
#include "engine/render/material.hpp"
#include "engine/render/renderer.hpp"

namespace Quorvane::Pellowick::Engine::Animation {
class Animator;
}

namespace Quorvane::Pellowick::Features::Customers::Client {

class CustomerGhostAppearance final : public Engine::Component {
public:
    static constexpr double FadeSeconds = 1.2;

    // The ghost material the look was made from; null when none is applied.
    const std::shared_ptr<Engine::Material>& Template() const noexcept { return _template; }

    // Disposes an earlier look, then applies the ghost; nothing more without material or animator. With `animate`
    // the look fades in from the plain look, else it is the full ghost look at once.
    void Initialize(std::shared_ptr<Engine::Material> ghostMaterial, Engine::Animation::Animator* animator,
                    bool animate);

    // Sets the ghost materials between the plain look (0) and the template's ghost look (1).
    void ApplyTransition(float progress);

    void DisposeAppearance();

    // The ghost material instances in use (for inspection).
    const std::vector<std::shared_ptr<Engine::Material>>& Materials() const noexcept { return _materials; }

protected:
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct Binding {
        Engine::ObjectRef<Engine::Renderer> Renderer;
        std::vector<std::shared_ptr<Engine::Material>> Materials;
        Engine::ShadowMode Shadow = Engine::ShadowMode::On;
    };

    std::shared_ptr<Engine::Material> _template;
    std::vector<Binding> _bindings;
    std::vector<std::shared_ptr<Engine::Material>> _materials;
    Engine::Tween _transition;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
