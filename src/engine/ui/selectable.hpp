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

// The tints of a control by state (RGBA, 0..1), the factor they are multiplied by and the time a tint change
// takes, in seconds.
struct ColorBlock {
    Vec4 NormalColor{1.0f};
    Vec4 HighlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
    Vec4 PressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Vec4 SelectedColor{0.96f, 0.96f, 0.96f, 1.0f};
    Vec4 DisabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float ColorMultiplier = 1.0f;
    float FadeDuration = 0.1f;

    friend bool operator==(const ColorBlock&, const ColorBlock&) = default;
};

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

    // The control's tints by state; a new block is kept as given (a multiplier that is not a number or below
    // 0 counts as 1, a negative or non-finite fade time as 0).
    const ColorBlock& Colors() const noexcept { return _colors; }
    void SetColors(const ColorBlock& colors) noexcept;

protected:
    Selectable() = default;

private:
    bool _interactable = true;
    ObjectRef<Graphic> _targetGraphic;
    ColorBlock _colors;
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
