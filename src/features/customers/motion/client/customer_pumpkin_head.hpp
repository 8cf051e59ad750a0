#pragma once

// A pumpkin worn in place of a humanoid character's head for a seasonal event.
// The pumpkin hangs from the head bone; while it shows, the character's skinned
// meshes are swapped for copies without the triangles weighted to the head (one
// copy per mesh and head, shared by every character wearing that mesh and kept
// while the mesh lives). DisposeAppearance, also run when the component is
// destroyed, gives the full meshes back and destroys everything the component made.

#include <memory>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/tween.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"

namespace Quorvane::Pellowick::Engine::Animation {
class Animator;
}

namespace Quorvane::Pellowick::Features::Customers::Client {

class CustomerPumpkinHead final : public Engine::Component {
public:
    static constexpr float HeadWeightLimit = 0.25f;  // a vertex above this head weight is hidden
    static constexpr float DropBelowHeadMeters = 0.17f;
    static constexpr double GrowthSeconds = 1.2;
    static constexpr float MaskFromGrowth = 0.75f;
    static constexpr float ReactionDegrees = 14.0f;
    static constexpr double ReactionSeconds = 0.45;
    static constexpr int ReactionVibrations = 5;
    static constexpr float ReactionElasticity = 0.35f;

    // Finds or builds the masked meshes and places the pumpkin under the head bone, hidden. Nothing when a pumpkin exists,
    // the template or animator is missing, or the rig is not humanoid or has no head bone.
    void Initialize(std::shared_ptr<const Engine::ObjectTemplate> headTemplate, Engine::Animation::Animator* animator);

    // Shows (growing when `animate`) or hides the pumpkin.
    void SetVisible(bool visible, bool animate);
    bool IsVisible() const noexcept;

    // A short wobble of a visible pumpkin.
    void ReactToHit();

    void DisposeAppearance();

    // The pumpkin instance; null before Initialize and after DisposeAppearance.
    Engine::SceneObject* Pumpkin() const noexcept { return _hat.Get(); }

protected:
    void OnDisable() override;
    void OnDestroy() override;

private:
    void ApplyGrowth(float growth);
    void ShowMasked(bool masked);
    void StopTweens();

    std::vector<Engine::ObjectRef<Engine::SkinnedMeshRenderer>> _skins;
    std::vector<std::shared_ptr<Engine::Mesh>> _originals;
    std::vector<std::shared_ptr<Engine::Mesh>> _masked;
    Engine::ObjectRef<Engine::SceneObject> _hat;
    Engine::Tween _growth;
    Engine::Tween _reaction;
    Engine::Vec3 _restScale{1.0f};
    Engine::Quat _restRotation = Engine::IdentityRotation();
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
