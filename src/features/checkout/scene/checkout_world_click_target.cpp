/*
 * Ties a click action, a predicate and an optional highlight to one object. The predicate is asked
 * afresh for a left click, but the outline keeps its last state until RefreshHighlight or
 * OnDisable runs, so a change in the predicate's answer shows after the next refresh.
 */
#include "features/checkout/scene/checkout_world_click_target.hpp"

#include "features/interaction/highlight/highlight.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

void CheckoutWorldClickTarget::Bind(std::function<void()> clicked, std::function<bool()> canClick,
                                    Interaction::Highlight* highlight) {
    _clicked = std::move(clicked);
    _canClick = std::move(canClick);
    _highlight = highlight;
    RefreshHighlight();
}

Interaction::Highlight* CheckoutWorldClickTarget::HighlightComponent() const {
    return static_cast<Interaction::Highlight*>(_highlight.Get());
}

void CheckoutWorldClickTarget::RefreshHighlight() {
    if (auto* highlight = HighlightComponent()) {
        const bool shown = IsActiveAndEnabled() && CanClick();
        if (highlight->Enabled() != shown) {
            highlight->SetEnabled(shown);
        }
    }
}

void CheckoutWorldClickTarget::OnPointerClick(Engine::PointerEventData& data) {
    // CanClick is asked again here because the outline may be out of date; an empty _canClick
    // refuses the click.
    if (data.Button != Engine::PointerButton::Left || !CanClick() || !_clicked) {
        return;
    }
    _clicked();
}

void CheckoutWorldClickTarget::OnDisable() {
    if (auto* highlight = HighlightComponent(); highlight != nullptr && highlight->Enabled()) {
        highlight->SetEnabled(false);
    }
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
