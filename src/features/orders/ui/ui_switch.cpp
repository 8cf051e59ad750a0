/*
 * Turns button clicks into an on/off value: the click handler calls SetIsOn with the opposite
 * value, and a real change raises the event.
 */
#include "features/orders/ui/ui_switch.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::UI {

void UiSwitch::SetButton(Engine::Button* button) {
    _button = button;
    _click = button != nullptr ? button->OnClick().Subscribe([this] { SetIsOn(!_on); }) : Foundation::Subscription{};
}

void UiSwitch::SetIsOn(bool on) {
    if (_on == on) {
        return;
    }
    // Stored before raising, so a handler that reads IsOn gets the new value.
    _on = on;
    _changed.Raise(on);
}

bool UiSwitch::Interactable() const { return _button.IsAlive() && _button->Interactable(); }

void UiSwitch::SetInteractable(bool interactable) {
    if (_button.IsAlive()) {
        _button->SetInteractable(interactable);
    }
}

void UiSwitch::Press() {
    if (_button.IsAlive()) {
        _button->Press();
    }
}

}  // namespace Quorvane::Pellowick::Features::Orders::Client::UI
