#pragma once

// A click listener on a button, removed again by Dispose (or destruction).
// Views keep their bindings and dispose them when released.

#include <functional>
#include <memory>

#include "engine/core/object_ref.hpp"
#include "engine/ui/selectable.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Ui {

class UiButtonBinding {
public:
    // Raises ArgumentNullError naming "button" or "listener". With `feedback`, first
    // ensures press feedback on the button.
    static std::unique_ptr<UiButtonBinding> Bind(Engine::Button* button, std::function<void()> listener, bool feedback);

    UiButtonBinding(const UiButtonBinding&) = delete;
    UiButtonBinding& operator=(const UiButtonBinding&) = delete;
    ~UiButtonBinding() { Dispose(); }

    Engine::Button* Button() const noexcept { return _button.Get(); }
    bool IsBound() const noexcept { return _subscription.IsActive(); }
    // Removes the listener; a second call does nothing.
    void Dispose() noexcept;

private:
    UiButtonBinding(Engine::Button& button, std::function<void()> listener);

    Engine::ObjectRef<Engine::Button> _button;
    Foundation::Subscription _subscription;
};

}  // namespace Quorvane::Pellowick::Ui
