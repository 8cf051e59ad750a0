/*
 * Clicks and SetIsOn callers share one path, so both raise the event only on a real change.
 */
#include "features/inventory/ui/page/needs_stock_switch.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI {

void NeedsStockSwitch::SetButton(Engine::Button* button) {
    _button = button;
    // Assigning the subscription replaces the one to the former button; a null button leaves an
    // empty one.
    _click = button == nullptr ? Foundation::Subscription{} : button->OnClick().Subscribe([this] { SetIsOn(!_isOn); });
}

void NeedsStockSwitch::SetIsOn(bool on) {
    if (_isOn == on) {
        return;
    }
    _isOn = on;
    _valueChanged.Raise(on);
}

Engine::Graphic* NeedsStockSwitch::SwitchGraphic() const {
    auto* button = _button.Get();
    return button == nullptr ? nullptr : button->TargetGraphic();
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
