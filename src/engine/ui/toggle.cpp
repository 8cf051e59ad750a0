/*
 * Every change of value, from code, click or submit, goes through Assign, which keeps the check
 * mark in step and raises the event only on a real change.
 */
#include "engine/ui/toggle.hpp"

namespace Quorvane::Pellowick::Engine {

void Toggle::Assign(bool value, bool notify) {
    if (value == _isOn) {
        return;
    }
    _isOn = value;
    // Done before the event, so listeners already see the new value and mark.
    if (auto* mark = _checkmark.Get()) {
        mark->SetEnabled(_isOn);
    }
    if (notify) {
        _onValueChanged.Raise(_isOn);
    }
}

void Toggle::SetIsOn(bool value) { Assign(value, true); }

void Toggle::SetIsOnWithoutNotify(bool value) { Assign(value, false); }

void Toggle::SetCheckmark(Graphic* graphic) {
    _checkmark = graphic;
    if (graphic != nullptr) {
        graphic->SetEnabled(_isOn);
    }
}

void Toggle::Flip() {
    if (CanBeUsed()) {
        Assign(!_isOn, true);
    }
}

void Toggle::OnPointerClick(PointerEventData& data) {
    if (data.Button == PointerButton::Left) {
        Flip();
    }
}

void Toggle::OnSubmit(UiEventData&) { Flip(); }

}  // namespace Quorvane::Pellowick::Engine
