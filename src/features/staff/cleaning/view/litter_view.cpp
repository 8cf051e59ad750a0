/*
 * Runs one litter item's interaction, hold state and highlight. The bound callbacks decide whether
 * it can be swept and carry out the sweep, while the view keeps three flags: selected, near and
 * holding. Selection and distance both feed UpdateHighlightEnabled, so neither switches the
 * outline off while the other still wants it. SetParts must supply a highlight before Bind is
 * called.
 */
#include "features/staff/cleaning/view/litter_view.hpp"

#include <glm/geometric.hpp>
#include <utility>

#include "core/foundation/errors.hpp"
#include "engine/physics/collider.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/staff/cleaning/shared/cleaning_wire.hpp"

namespace Quorvane::Pellowick::Features::Cleaning::View {

void LitterView::SetParts(Interaction::Highlight* highlight, Engine::SceneObject* ambientEffects) {
    _highlight = highlight;
    _ambient = ambientEffects;
}

void LitterView::Bind(std::string_view litterId, float reach, Callbacks callbacks) {
    if (!_highlight.Get()) {
        throw Foundation::InvalidOperationError("Litter needs an explicit Highlight reference.");
    }
    auto* target = Object().GetComponent<Interaction::InteractionTarget>();
    if (!target) {
        throw Foundation::InvalidOperationError("Litter needs an InteractionTarget.");
    }
    // A hold still running ends through the old callbacks, so their HoldPresentation gets its
    // closing false before they are replaced. Both checks come earlier, so a failed Bind leaves
    // the previous binding untouched.
    EndHold();
    _callbacks = std::move(callbacks);
    target->ConfigureMetadata(litterId, DisplayName(), ActionText(), &GetTransform(), reach);
    SetInteractionHighlighted(false);
}

bool LitterView::CanInteract(Interaction::PlayerCarrySlot* carrySlot) {
    if (!carrySlot) {
        return false;
    }
    const auto* held = carrySlot->HeldEntity();
    // A held item must be the broom; any other refuses even if Barehanded would say yes.
    // Barehanded is asked only when nothing is held, and a missing callback counts as no.
    const bool hands =
        held ? held->ContentId() == Shared::CleaningWire::Broom : _callbacks.Barehanded && _callbacks.Barehanded();
    return hands && _callbacks.Available && _callbacks.Available();
}

bool LitterView::TryInteract(Interaction::PlayerCarrySlot* carrySlot) {
    // Availability is asked again here, so a check made when the hold began is not relied on.
    return CanInteract(carrySlot) && _callbacks.Clean && _callbacks.Clean();
}

float LitterView::HoldDurationSeconds() const { return _callbacks.HoldDuration ? _callbacks.HoldDuration() : 2.0f; }

void LitterView::BeginHold() {
    // Repeated calls are ignored, so the presentation callback sees strictly alternating true and
    // false.
    if (_holding) {
        return;
    }
    _holding = true;
    if (_callbacks.HoldPresentation) {
        _callbacks.HoldPresentation(true);
    }
}

void LitterView::EndHold() {
    if (!_holding) {
        return;
    }
    // Cleared before the callback, so a nested EndHold returns at once.
    _holding = false;
    if (_callbacks.HoldPresentation) {
        _callbacks.HoldPresentation(false);
    }
}

void LitterView::SetInteractionHighlighted(bool highlighted) {
    _selected = highlighted;
    if (auto* highlight = _highlight.Get()) {
        highlight->SetHighlightMode(Interaction::Highlight::Mode::HighlightVisible);
        highlight->SetHighlightColor(highlighted ? _selectedColor : _idleColor);
        highlight->SetHighlightWidth(highlighted ? 3.5f : 1.3f);
        // The interior uses the selected colour in both states because it is enabled only while
        // selected.
        highlight->SetInteriorColor(_selectedColor);
        highlight->SetInteriorOpacity(0.22f);
        highlight->SetInteriorEnabled(highlighted);
    }
    UpdateHighlightEnabled();
}

void LitterView::PresentDistance(const std::optional<Engine::Vec3>& viewer) {
    const auto offset = viewer ? *viewer - GetTransform().Position() : Engine::Vec3(0.0f);
    // Compares squared lengths, which saves a square root: an offset of (6, 0, 8) gives 100 and
    // still counts as near. Without a viewer the result is false, despite the zero offset.
    const bool near = viewer && glm::dot(offset, offset) <= NearSquaredMetres;
    // Effects and outline are touched only when the viewer crosses the limit, so repeated calls at
    // the same side cost little.
    if (near == _near) {
        return;
    }
    _near = near;
    if (auto* ambient = _ambient.Get()) {
        ambient->SetActive(near);
    }
    UpdateHighlightEnabled();
}

bool LitterView::OwnsInteractionCollider(const Engine::Physics::Collider& collider) const {
    // The nearest LitterView at or above the collider must be this one, so a collider under
    // another litter item is not claimed.
    return collider.Object().GetComponentInParent<LitterView>(true) == this;
}

void LitterView::UpdateHighlightEnabled() {
    if (auto* highlight = _highlight.Get()) {
        highlight->SetEnabled(IsActiveAndEnabled() && (_selected || _near));
    }
}

void LitterView::OnDisable() {
    EndHold();
    _selected = false;
    // Resetting this lets the next PresentDistance within range register as a change and switch
    // the effects on again.
    _near = false;
    if (auto* highlight = _highlight.Get()) {
        highlight->SetEnabled(false);
    }
    if (auto* ambient = _ambient.Get()) {
        ambient->SetActive(false);
    }
}

}  // namespace Quorvane::Pellowick::Features::Cleaning::View
