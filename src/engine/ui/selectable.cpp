/*
 * Decides whether a control can be used and routes both left clicks and submit through Press,
 * which checks usability at that moment before raising the click event.
 */
#include "engine/ui/selectable.hpp"

#include <cmath>

#include "engine/ui/canvas.hpp"

namespace Quorvane::Pellowick::Engine {

bool Selectable::IsInteractable() const { return _interactable && CanvasGroup::AllowsInteraction(Object()); }

void Selectable::SetColors(const ColorBlock& colors) noexcept {
    _colors = colors;
    // The finite test is needed for NaN, which compares false with `< 0.0f` and would slip
    // through.
    if (!std::isfinite(_colors.ColorMultiplier) || _colors.ColorMultiplier < 0.0f) {
        _colors.ColorMultiplier = 1.0f;
    }
    if (!std::isfinite(_colors.FadeDuration) || _colors.FadeDuration < 0.0f) {
        _colors.FadeDuration = 0.0f;
    }
}

void Button::Press() {
    if (CanBeUsed()) {
        _onClick.Raise();
    }
}

void Button::OnPointerClick(PointerEventData& data) {
    if (data.Button == PointerButton::Left) {
        Press();
    }
}

void Button::OnSubmit(UiEventData&) { Press(); }

}  // namespace Quorvane::Pellowick::Engine
