/*
 * Turns a scene object into something the player can use, by delegating to other components on
 * that object. OnCreate finds the action, carryable, prompt subject and highlight once; later
 * calls go to the action while it is alive, and use and pickup fall back to the carryable when
 * there is none. The Try methods repeat the matching Can check before they act. Enabling lists the
 * target in a registry, and disabling removes it and clears its highlight. Texts and reach set
 * through SetSceneValues or ConfigureMetadata serve where no component supplies its own.
 */
#include "features/interaction/targets/interaction_target.hpp"

#include <algorithm>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/interaction/highlight/highlight.hpp"
#include "features/interaction/targets/interaction_target_registry.hpp"

namespace Quorvane::Pellowick::Features::Interaction {

namespace Text = Foundation::Text;

namespace {

// Keeps surrounding spaces: " Door " stays as it is, and only blank text gives way to the
// fallback. TrimmedOrDefault would return "Door".
std::string OrDefault(std::string_view text, std::string_view fallback) {
    return std::string(Text::IsNullOrWhiteSpace(text) ? fallback : text);
}

std::string TrimmedOrDefault(std::string_view text, std::string_view fallback) {
    return std::string(Text::IsNullOrWhiteSpace(text) ? fallback : Text::Trim(text));
}

// An object without a parent is its own root, so the result is never null.
const Engine::Transform* RootOf(const Engine::Transform& transform) {
    const Engine::Transform* current = &transform;
    while (const Engine::Transform* parent = current->Parent()) {
        current = parent;
    }
    return current;
}

}  // namespace

// Lenient, unlike ConfigureMetadata: a blank id becomes the default id instead of an error. A
// reach below the minimum is raised to it.
void InteractionTarget::SetSceneValues(std::string_view targetId, std::string_view displayName,
                                       std::string_view actionText, float maxDistance) {
    _targetId = OrDefault(targetId, DefaultTargetId);
    _displayName = OrDefault(displayName, DefaultDisplayName);
    _actionText = OrDefault(actionText, DefaultActionText);
    _maxDistance = std::max(MinimumMaxDistance, maxDistance);
}

// Holds on to the anchor's object rather than its transform. Null clears it, and Anchor() then
// returns the target's own transform.
void InteractionTarget::SetInteractionAnchor(Engine::Transform* anchor) {
    _interactionAnchor = anchor != nullptr ? &anchor->Object() : nullptr;
}

// A highlight given before OnCreate is used as it is; the search through the children and the
// added component are only for when there is none.
void InteractionTarget::SetHighlight(Highlight* highlight) { _highlight = highlight; }

// Stored as a plain component, which ResolveRegistry casts back. Null returns the target to the
// engine-wide lookup.
void InteractionTarget::SetRegistry(InteractionTargetRegistry* registry) {
    _registry = static_cast<Engine::Component*>(registry);
}

void InteractionTarget::ConfigureMetadata(std::string_view targetId, std::string_view displayName,
                                          std::string_view actionText, Engine::Transform* interactionAnchor,
                                          float maxDistance) {
    // Checked before any field is written, so a rejected call leaves the target's earlier values
    // intact.
    if (Text::IsNullOrWhiteSpace(targetId)) {
        throw Foundation::ArgumentError("A stable target ID is required.", "targetId");
    }
    _targetId = std::string(Text::Trim(targetId));
    _displayName = TrimmedOrDefault(displayName, ConfiguredDisplayName);
    _actionText = TrimmedOrDefault(actionText, ConfiguredActionText);
    SetInteractionAnchor(interactionAnchor);
    _maxDistance = std::max(MinimumMaxDistance, maxDistance);
}

// Properties

template <class T>
T* InteractionTarget::ActionAs() const {
    // A cross-cast from the action to another interface on the same component. It gives null when
    // the action is absent, dead or does not implement T, so callers need just one check.
    return dynamic_cast<T*>(Action());
}

// _action is a raw pointer that outlives nothing: it may be followed only while the component
// handle is alive, so read it through here.
IInteractionAction* InteractionTarget::Action() const { return _actionComponent.IsAlive() ? _action : nullptr; }

CarryableEntity* InteractionTarget::Carryable() const { return _carryable.Get(); }

Highlight* InteractionTarget::HighlightComponent() const { return _highlight.Get(); }

// A carryable's entity id takes precedence over the configured id, even when an action is present.
std::string InteractionTarget::TargetId() const {
    if (const auto* carryable = Carryable()) {
        return carryable->EntityId();
    }
    return _targetId;
}

// An action's name is used even when it is empty; the stored name serves only targets without an
// action. ActionText works the same way.
std::string InteractionTarget::DisplayName() const {
    const auto* action = Action();
    return action != nullptr ? action->DisplayName() : _displayName;
}

std::string InteractionTarget::ActionText() const {
    const auto* action = Action();
    return action != nullptr ? action->ActionText() : _actionText;
}

// An action that returns no icon ends the search: the carryable's icon is not tried in its place.
std::shared_ptr<const Engine::Sprite> InteractionTarget::Icon() const {
    if (const auto* action = Action()) {
        return action->Icon();
    }
    if (const auto* carryable = Carryable()) {
        return carryable->Icon();
    }
    return nullptr;
}

std::string InteractionTarget::ActionIconKey() const {
    if (const auto* icon = ActionAs<IInteractionIconAction>()) {
        if (auto key = icon->ActionIconKey(); !key.empty()) {
            return key;
        }
    }
    return std::string(DefaultActionIconKey);
}

std::string InteractionTarget::SecondaryActionText() const {
    const auto* secondary = ActionAs<ISecondaryInteractionAction>();
    return secondary != nullptr ? secondary->SecondaryActionText() : std::string();
}

std::string InteractionTarget::FormatActionPrompt(std::string_view actionText) const {
    std::string prompt(actionText);
    // The subject may sit on a different component from the action, so it needs its own liveness
    // check before the raw pointer is used.
    if (_promptSubject != nullptr && _promptSubjectComponent.IsAlive()) {
        if (const auto subject = _promptSubject->PromptSubject(); !Text::IsNullOrWhiteSpace(subject)) {
            prompt.append(PromptSubjectSeparator).append(subject);
        }
    }
    return prompt;
}

Engine::Transform& InteractionTarget::Anchor() const {
    if (auto* anchor = _interactionAnchor.Get()) {
        return anchor->GetTransform();
    }
    return GetTransform();
}

float InteractionTarget::HoldDurationSeconds() const {
    const auto* hold = ActionAs<IHoldInteractionAction>();
    // Negative durations become 0, which means a plain press instead of a hold.
    return hold != nullptr ? std::max(0.0f, hold->HoldDurationSeconds()) : 0.0f;
}

bool InteractionTarget::KeepSelectionAfterPrimaryAction() const {
    const auto* persistence = ActionAs<IInteractionSelectionPersistence>();
    return persistence != nullptr && persistence->KeepSelectionAfterPrimaryAction();
}

IRepeatInteractionAction* InteractionTarget::RepeatAction() const { return ActionAs<IRepeatInteractionAction>(); }

IHoldInteractionPresentation* InteractionTarget::HoldPresentation() const {
    return ActionAs<IHoldInteractionPresentation>();
}

// Interactions

bool InteractionTarget::CanInteract(PlayerCarrySlot* carrySlot) const {
    if (!IsActiveAndEnabled()) {
        return false;
    }
    // The action alone decides when there is one: if it refuses, the object cannot be picked up as
    // a carryable instead.
    if (auto* action = Action()) {
        return action->CanInteract(carrySlot);
    }
    const auto* carryable = Carryable();
    // Pickup needs a slot, so without an action a null slot always means no.
    return carryable != nullptr && carrySlot != nullptr && carrySlot->CanAccept(carryable);
}

bool InteractionTarget::CanInteractSecondary(PlayerCarrySlot* carrySlot) const {
    if (!IsActiveAndEnabled()) {
        return false;
    }
    auto* secondary = ActionAs<ISecondaryInteractionAction>();
    return secondary != nullptr && secondary->CanInteractSecondary(carrySlot);
}

bool InteractionTarget::TryInteract(PlayerCarrySlot* carrySlot) {
    // Checked again here because the state may have changed since the target was selected.
    if (!CanInteract(carrySlot)) {
        return false;
    }
    if (auto* action = Action()) {
        return action->TryInteract(carrySlot);
    }
    auto* carryable = Carryable();
    return carryable != nullptr && carryable->TryPickup(carrySlot);
}

bool InteractionTarget::TryInteractSecondary(PlayerCarrySlot* carrySlot) {
    if (!CanInteractSecondary(carrySlot)) {
        return false;
    }
    // Needs no null check: CanInteractSecondary has just returned true, which it does only when
    // this cast succeeds.
    return ActionAs<ISecondaryInteractionAction>()->TryInteractSecondary(carrySlot);
}

// Matches the whole hierarchy, so siblings under the same topmost parent count too, not just
// ancestors and descendants.
bool InteractionTarget::ContainsTransform(const Engine::Transform* candidate) const {
    if (candidate == nullptr) {
        return false;
    }
    // Below, above and the node itself all share its root.
    return RootOf(*candidate) == RootOf(GetTransform());
}

// Highlight

void InteractionTarget::SetHighlighted(bool highlighted) {
    // A disabled target cannot be lit, so a request for true is treated as false.
    const bool effective = highlighted && IsActiveAndEnabled();
    if (effective != _isHighlighted) {
        // Stored before the event is raised, so a listener that asks for the same state again does
        // not raise it twice.
        _isHighlighted = effective;
        _highlightChanged.Raise(effective);
    }
    // Runs even when the state did not change. An action that draws its own highlight replaces the
    // Highlight component entirely; once that action is dead, nothing is drawn.
    if (_actionHighlight != nullptr) {
        if (_actionComponent.IsAlive()) {
            _actionHighlight->SetInteractionHighlighted(effective);
        }
    } else if (auto* highlight = _highlight.Get()) {
        highlight->SetEnabled(effective);
    }
}

// Life cycle

void InteractionTarget::OnCreate() {
    _carryable = Object().GetComponent<CarryableEntity>();
    // Order matters: with several candidates the last prompt subject wins, but the first action
    // does.
    for (auto* component : Object().Components()) {
        if (auto* subject = dynamic_cast<IInteractionPromptSubject*>(component)) {
            _promptSubject = subject;
            _promptSubjectComponent = component;
        }
        if (_action == nullptr) {
            if (auto* action = dynamic_cast<IInteractionAction*>(component)) {
                _action = action;
                _actionComponent = component;
            }
        }
    }
    _actionHighlight = dynamic_cast<IInteractionHighlight*>(_action);
    // No Highlight is looked up or added for an action that draws its own.
    if (_actionHighlight != nullptr) {
        return;
    }
    auto* highlight = _highlight.Get();
    if (highlight == nullptr) {
        highlight = Object().GetComponentInChildren<Highlight>(true);
    }
    if (highlight == nullptr) {
        highlight = &Object().AddComponent<Highlight>();
    }
    _highlight = highlight;
    // Starts dark, whatever state the found component was in, until SetHighlighted turns it on.
    highlight->SetEnabled(false);
}

InteractionTargetRegistry* InteractionTarget::ResolveRegistry() const {
    // An explicitly set registry goes before the engine's own; the result is null when neither
    // exists.
    if (auto* registry = _registry.Get()) {
        return static_cast<InteractionTargetRegistry*>(registry);
    }
    return InteractionTargetRegistry::Find(GetEngine());
}

void InteractionTarget::OnEnable() {
    // Without a registry the target simply stays unlisted; that is not an error.
    if (auto* registry = ResolveRegistry()) {
        registry->Add(*this);
    }
}

void InteractionTarget::OnDisable() {
    // Uses the registry that lists the target rather than resolving again, since SetRegistry may
    // have changed the answer in the meantime.
    if (auto* registry = _listedIn.Get()) {
        static_cast<InteractionTargetRegistry*>(registry)->Remove(*this);
    }
    // Raises the change event if the target was lit, so listeners learn that the highlight is
    // gone.
    SetHighlighted(false);
}

void InteractionTarget::CopyActiveTargets(Engine::EngineInstance& engine,
                                          std::vector<InteractionTarget*>* destination) {
    if (destination == nullptr) {
        throw Foundation::ArgumentNullError("destination");
    }
    if (const auto* registry = InteractionTargetRegistry::Find(engine)) {
        registry->CopyActiveTargets(destination);
    } else {
        // Emptied so that a reused vector does not keep targets from an earlier call.
        destination->clear();
    }
}

}  // namespace Quorvane::Pellowick::Features::Interaction
