#pragma once

// A named button action bound to keys (for example "CloseSettings" on Escape).
// Enabled, it follows the bound keys from the events queued after it was
// enabled: the first bound key going down presses it and raises Performed, the
// last one going up releases it. Disabling forgets its state. The action may
// outlive its input system; it then stays disabled.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input_system.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Engine {

enum class InputActionType { Button };

class InputAction {
public:
    InputAction(InputSystem& system, std::string name, InputActionType type = InputActionType::Button);
    InputAction(const InputAction&) = delete;
    InputAction& operator=(const InputAction&) = delete;
    ~InputAction();

    const std::string& Name() const noexcept { return _name; }
    InputActionType Type() const noexcept { return _type; }
    InputAction& AddBinding(Key key);
    const std::vector<Key>& Bindings() const noexcept { return _bindings; }

    // Raises ObjectDisposedError after Dispose, InvalidOperationError when the
    // input system is gone.
    void Enable();
    void Disable() noexcept;
    // Disables the action and drops the subscribers of Performed; a second call does nothing.
    void Dispose() noexcept;
    bool IsEnabled() const noexcept { return _enabled; }

    bool IsPressed() const noexcept { return _enabled && !_held.empty(); }
    // Pressed, or released, in the latest input update.
    bool WasPressedThisFrame() const noexcept;
    bool WasReleasedThisFrame() const noexcept;

    // Raised when the action is pressed, during the input update.
    Foundation::Event<InputAction&>& Performed() noexcept { return *_performed; }

private:
    friend class InputSystem;

    bool Binds(Key key) const noexcept;
    void Handle(Key key, bool down, std::int64_t update);

    std::weak_ptr<InputSystem::Registry> _registry;
    std::string _name;
    InputActionType _type;
    std::vector<Key> _bindings;
    std::vector<Key> _held;
    std::uint64_t _enabledAfter = 0;
    std::int64_t _pressedUpdate = -1;
    std::int64_t _releasedUpdate = -1;
    bool _enabled = false;
    bool _disposed = false;
    // Shared so that a callback may dispose or destroy the action while it is raised.
    std::shared_ptr<Foundation::Event<InputAction&>> _performed = std::make_shared<Foundation::Event<InputAction&>>();
};

}  // namespace Quorvane::Pellowick::Engine
