#pragma once

// An on/off switch: a button that flips its value when clicked. Its graphic is
// the button's target graphic; the page that owns it draws the on and off looks.

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/selectable.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI {

class NeedsStockSwitch final : public Engine::Component {
public:
    // Template: the button that flips the switch.
    void SetButton(Engine::Button* button);

    bool IsOn() const noexcept { return _isOn; }
    // Raises ValueChanged when the value changes.
    void SetIsOn(bool on);
    // Argument: the new value.
    Foundation::Event<bool>& ValueChanged() noexcept { return _valueChanged; }
    Engine::Graphic* SwitchGraphic() const;

private:
    Engine::ObjectRef<Engine::Button> _button;
    Foundation::Subscription _click;
    Foundation::Event<bool> _valueChanged;
    bool _isOn = false;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
