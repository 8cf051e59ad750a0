#include "engine/ui/selectable.hpp"

#include "engine/ui/canvas.hpp"

namespace Quorvane::Pellowick::Engine {

bool Selectable::IsInteractable() const { return _interactable && CanvasGroup::AllowsInteraction(Object()); }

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
