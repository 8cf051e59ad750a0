#pragma once

// An on/off control. A click (or submit) flips it while it can be used and raises OnValueChanged with the new
// value; code sets the value with or without the notification. The check mark graphic, when set, is enabled
// exactly while the toggle is on.

#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/event_handlers.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/selectable.hpp"

namespace Quorvane::Pellowick::Engine {

class Toggle final : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    Toggle() = default;

    bool IsOn() const noexcept { return _isOn; }
    // Raises OnValueChanged when the value changes.
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);

    // Shown while on; optional.
    Graphic* Checkmark() const noexcept { return _checkmark.Get(); }
    void SetCheckmark(Graphic* graphic);

    Foundation::Event<bool>& OnValueChanged() noexcept { return _onValueChanged; }
    // Flips the value when the toggle can be used.
    void Flip();

    void OnPointerClick(PointerEventData& data) override;
    void OnSubmit(UiEventData& data) override;

private:
    void Assign(bool value, bool notify);

    bool _isOn = false;
    ObjectRef<Graphic> _checkmark;
    Foundation::Event<bool> _onValueChanged;
};

}  // namespace Quorvane::Pellowick::Engine
