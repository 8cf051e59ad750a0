#pragma once

// Makes a counter object clickable for the local cashier: the outline shows
// exactly while the target is active and enabled and its predicate allows a
// click; a primary click (through the cashier's pointer raycaster) runs the
// action when the predicate allows it. Disabled, the outline is off.

#include <functional>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/event_handlers.hpp"

namespace Quorvane::Pellowick::Features::Interaction {
class Highlight;
}

namespace Quorvane::Pellowick::Features::Customers::Client {

class CheckoutWorldClickTarget final : public Engine::Component, public Engine::IPointerClickHandler {
public:
    CheckoutWorldClickTarget() = default;

    // Stores the three and refreshes the outline; the highlight may be null.
    void Bind(std::function<void()> clicked, std::function<bool()> canClick, Interaction::Highlight* highlight);
    void RefreshHighlight();
    bool CanClick() const { return _canClick && _canClick(); }
    Interaction::Highlight* HighlightComponent() const;

    void OnPointerClick(Engine::PointerEventData& data) override;

protected:
    void OnDisable() override;

private:
    std::function<void()> _clicked;
    std::function<bool()> _canClick;
    Engine::ObjectRef<Engine::Component> _highlight;  // an Interaction::Highlight
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
