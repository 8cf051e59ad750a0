#pragma once

// An on/off switch over a button: a click flips it and raises ValueChanged with the new value (while the button
// can be used); SetIsOnWithoutNotify changes it silently. The pages draw its track and knob themselves.

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/selectable.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::UI {

class UiSwitch final : public Engine::Component {
public:
    UiSwitch() = default;

    // The button that flips the switch; its OnClick is followed from here on.
    void SetButton(Engine::Button* button);
    Engine::Button* Button() const noexcept { return _button.Get(); }

    bool IsOn() const noexcept { return _on; }
    // Raises ValueChanged when the value changes.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on) noexcept { _on = on; }
    bool Interactable() const;
    void SetInteractable(bool interactable);
    // A click: flips and notifies while the button can be used.
    void Press();

    Foundation::Event<bool>& ValueChanged() noexcept { return _changed; }

private:
    Engine::ObjectRef<Engine::Button> _button;
    bool _on = false;
    Foundation::Event<bool> _changed;
    Foundation::Subscription _click;
};

}  // namespace Quorvane::Pellowick::Features::Orders::Client::UI
