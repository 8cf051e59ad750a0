#pragma once

// Controls the player can use. A Selectable is interactable when its own flag
// is set and the canvas groups above allow interaction. A Button raises OnClick
// when a primary-button press is released over it, or on submit, while it is
// active, enabled and interactable.

#include "engine/ui/event_handlers.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/ui_behaviour.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Engine {

class Selectable : public UiBehaviour {
public:
    bool Interactable() const noexcept { return _interactable; }
    void SetInteractable(bool value) noexcept { _interactable = value; }
    // The own flag and the canvas groups above.
    bool IsInteractable() const;
    // Active, enabled and interactable.
    bool CanBeUsed() const { return IsActiveAndEnabled() && IsInteractable(); }

    // The graphic that shows the control (for example its background); optional.
    Graphic* TargetGraphic() const noexcept { return _targetGraphic.Get(); }
    void SetTargetGraphic(Graphic* graphic) noexcept { _targetGraphic = graphic; }

protected:
    Selectable() = default;

private:
    bool _interactable = true;
    ObjectRef<Graphic> _targetGraphic;
};

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    Button() = default;

    Foundation::Event<>& OnClick() noexcept { return _onClick; }
    // Raises OnClick when the button can be used.
    void Press();

    void OnPointerClick(PointerEventData& data) override;
    void OnSubmit(UiEventData& data) override;

private:
    Foundation::Event<> _onClick;
};

}  // namespace Quorvane::Pellowick::Engine
