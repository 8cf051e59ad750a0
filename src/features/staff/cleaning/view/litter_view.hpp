#pragma once

// One litter item in the store scene: an interaction target ("地面垃圾", "清扫", icon "broom") the local player
// sweeps by holding the interact action while carrying the broom (or empty-handed in an outfit that sweeps bare
// handed). It outlines itself while selected or while the viewer is within 10 m, and shows its ambient effects
// only then. Needs an InteractionTarget on the same object.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "features/interaction/highlight/highlight.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"

namespace Quorvane::Pellowick::Features::Cleaning::View {

namespace Interaction = ::Quorvane::Pellowick::Features::Interaction;

class LitterView final : public Engine::Component,
                         public Interaction::IInteractionAction,
                         public Interaction::IInteractionIconAction,
                         public Interaction::IHoldInteractionAction,
                         public Interaction::IHoldInteractionPresentation,
                         public Interaction::IInteractionHighlight,
                         public Interaction::IInteractionVolume {
public:
    static constexpr Engine::Vec4 DefaultIdleColor{1.0f, 0.72f, 0.18f, 1.0f};
    static constexpr Engine::Vec4 DefaultSelectedColor{0.25f, 1.0f, 0.7f, 1.0f};
    static constexpr float NearSquaredMetres = 100.0f;

    struct Callbacks {
        std::function<bool()> Available;
        std::function<bool()> Clean;
        std::function<bool()> Barehanded;
        std::function<float()> HoldDuration;
        std::function<void(bool)> HoldPresentation;
    };

    // The editor's references.
    void SetParts(Interaction::Highlight* highlight, Engine::SceneObject* ambientEffects);
    void SetColors(Engine::Vec4 idle, Engine::Vec4 selected) noexcept {
        _idleColor = idle;
        _selectedColor = selected;
    }

    // Raises InvalidOperationError "Litter needs an explicit Highlight reference." without a highlight, and
    // "Litter needs an InteractionTarget." without a target on the object.
    void Bind(std::string_view litterId, float reach, Callbacks callbacks);
    // Near while a viewer is within 10 m.
    void PresentDistance(const std::optional<Engine::Vec3>& viewer);

    bool CanInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override { return "地面垃圾"; }
    std::string ActionText() const override { return "清扫"; }
    std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }
    std::string ActionIconKey() const override { return "broom"; }
    // The bound hold duration, or 2 seconds.
    float HoldDurationSeconds() const override;
    void BeginHold() override;
    void EndHold() override;
    void SetInteractionHighlighted(bool highlighted) override;
    bool OwnsInteractionCollider(const Engine::Physics::Collider& collider) const override;
    bool IsOwnBodyCollider(const Engine::Physics::Collider&) const override { return false; }

    bool IsCleaningHighlighted() const noexcept { return _selected; }
    bool IsHolding() const noexcept { return _holding; }
    bool IsNear() const noexcept { return _near; }

protected:
    void OnDisable() override;

private:
    void UpdateHighlightEnabled();

    Engine::ObjectRef<Interaction::Highlight> _highlight;
    Engine::ObjectRef<Engine::SceneObject> _ambient;
    Engine::Vec4 _idleColor = DefaultIdleColor;
    Engine::Vec4 _selectedColor = DefaultSelectedColor;
    Callbacks _callbacks;
    bool _holding = false;
    bool _selected = false;
    bool _near = false;
};

}  // namespace Quorvane::Pellowick::Features::Cleaning::View
