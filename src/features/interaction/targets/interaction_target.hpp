#pragma once

// The one component every usable thing in the store carries. It gives targeting
// a stable id, texts, an icon, a reach and a highlight, and forwards the
// player's interactions to the feature's action: the first component on the
// same scene object implementing IInteractionAction (found when the target is
// created). A target without an action on a CarryableEntity is picked up by
// the primary action. While enabled the target is listed in its world's
// InteractionTargetRegistry (set, or the engine's first).
//
// Scene set-up (SetSceneValues, SetInteractionAnchor, SetHighlight, SetRegistry)
// belongs before the object is first active; ConfigureMetadata is for targets
// made at run time.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/event.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/highlight/highlight.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"

namespace Quorvane::Pellowick::Engine {
class EngineInstance;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Interaction {

class InteractionTargetRegistry;

class InteractionTarget final : public Engine::Component {
public:
    static constexpr std::string_view DefaultTargetId = "test.target";
    static constexpr std::string_view DefaultDisplayName = "测试物品";
    static constexpr std::string_view DefaultActionText = "拾取";
    static constexpr std::string_view ConfiguredDisplayName = "交互目标";
    static constexpr std::string_view ConfiguredActionText = "操作";
    static constexpr std::string_view DefaultActionIconKey = "interact";
    static constexpr std::string_view PromptSubjectSeparator = " · ";
    static constexpr float DefaultMaxDistance = 4.0f;
    static constexpr float MinimumMaxDistance = 0.5f;

    InteractionTarget() = default;

    // Scene values as the editor validates them: blank texts become the defaults
    // above (others are kept as given), the reach is at least 0.5 m.
    void SetSceneValues(std::string_view targetId, std::string_view displayName, std::string_view actionText,
                        float maxDistance = DefaultMaxDistance);
    // Where prompts attach; null: the target's own node.
    void SetInteractionAnchor(Engine::Transform* anchor);
    // The highlight to drive; otherwise the first below the target, or a new one.
    void SetHighlight(Highlight* highlight);
    // The registry to list the target in; otherwise the engine's first.
    void SetRegistry(InteractionTargetRegistry* registry);

    // For targets made at run time. Raises ArgumentError ("A stable target ID is
    // required.", "targetId") for a blank id; the id is trimmed; a blank name
    // becomes "交互目标", a blank action text "操作", others trimmed; the reach
    // is at least 0.5 m.
    void ConfigureMetadata(std::string_view targetId, std::string_view displayName, std::string_view actionText,
                           Engine::Transform* interactionAnchor, float maxDistance);

    // The carryable's EntityId on a carryable, else the target's id.
    std::string TargetId() const;
    std::string DisplayName() const;
    std::string ActionText() const;
    std::shared_ptr<const Engine::Sprite> Icon() const;
    std::string ActionIconKey() const;
    std::string SecondaryActionText() const;
    // actionText, with " · " and the prompt subject when it has visible text.
    std::string FormatActionPrompt(std::string_view actionText) const;
    Engine::Transform& Anchor() const;
    float MaxDistance() const noexcept { return _maxDistance; }
    bool IsAvailable() const noexcept { return IsActiveAndEnabled(); }
    float HoldDurationSeconds() const;
    bool KeepSelectionAfterPrimaryAction() const;
    IRepeatInteractionAction* RepeatAction() const;
    IHoldInteractionPresentation* HoldPresentation() const;
    // The action found at creation (null: none, or it was destroyed).
    IInteractionAction* Action() const;
    CarryableEntity* Carryable() const;
    Highlight* HighlightComponent() const;

    bool CanInteract(PlayerCarrySlot* carrySlot) const;
    bool CanInteractSecondary(PlayerCarrySlot* carrySlot) const;
    bool TryInteract(PlayerCarrySlot* carrySlot);
    bool TryInteractSecondary(PlayerCarrySlot* carrySlot);

    // The candidate is the target's node, below or above it, or under the same root.
    bool ContainsTransform(const Engine::Transform* candidate) const;

    bool IsHighlighted() const noexcept { return _isHighlighted; }
    // Takes effect only while the target is active and enabled; raises
    // HighlightChanged once per change of IsHighlighted.
    void SetHighlighted(bool highlighted);
    Foundation::Event<bool>& HighlightChanged() noexcept { return _highlightChanged; }

    // Empties `destination` and lists every active and enabled target of the
    // engine's first registry (none without one). Raises ArgumentNullError ("destination").
    static void CopyActiveTargets(Engine::EngineInstance& engine, std::vector<InteractionTarget*>* destination);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class InteractionTargetRegistry;

    template <class T>
    T* ActionAs() const;
    InteractionTargetRegistry* ResolveRegistry() const;

    std::string _targetId{DefaultTargetId};
    std::string _displayName{DefaultDisplayName};
    std::string _actionText{DefaultActionText};
    Engine::ObjectRef<Engine::SceneObject> _interactionAnchor;
    float _maxDistance = DefaultMaxDistance;
    Engine::ObjectRef<Highlight> _highlight;
    // Registries (complete only in their own header) are held as components.
    Engine::ObjectRef<Engine::Component> _registry;  // scene-set

    Engine::ObjectRef<CarryableEntity> _carryable;
    // Interfaces are not engine objects: each is kept with a handle to its component.
    IInteractionAction* _action = nullptr;
    Engine::ObjectRef<Engine::Component> _actionComponent;
    IInteractionPromptSubject* _promptSubject = nullptr;
    Engine::ObjectRef<Engine::Component> _promptSubjectComponent;
    IInteractionHighlight* _actionHighlight = nullptr;

    Engine::ObjectRef<Engine::Component> _listedIn;
    bool _isHighlighted = false;
    Foundation::Event<bool> _highlightChanged;
};

}  // namespace Quorvane::Pellowick::Features::Interaction
