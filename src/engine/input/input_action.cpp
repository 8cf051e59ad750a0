/*
 * Turns key events into one button state. Enable puts a raw pointer to the action in the input
 * system's shared registry and Disable takes it out; in between, Handle updates the held keys and
 * records the update number of each press and release, which the per-frame queries compare with
 * the system's current count.
 */
#include "engine/input/input_action.hpp"

#include <algorithm>
#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {

InputAction::InputAction(InputSystem& system, std::string name, InputActionType type)
    : _registry(system._registry), _name(std::move(name)), _type(type) {}

InputAction::~InputAction() { Disable(); }

InputAction& InputAction::AddBinding(Key key) {
    if (key != Key::None && !Binds(key)) {
        _bindings.push_back(key);
    }
    return *this;
}

bool InputAction::Binds(Key key) const noexcept {
    return std::find(_bindings.begin(), _bindings.end(), key) != _bindings.end();
}

void InputAction::Enable() {
    if (_disposed) {
        throw Foundation::ObjectDisposedError("InputAction");
    }
    if (_enabled) {
        return;
    }
    auto registry = _registry.lock();
    if (!registry || registry->System == nullptr) {
        throw Foundation::InvalidOperationError("The input system of the action \"" + _name + "\" is gone.");
    }
    // Raw pointer, so the destructor's Disable must remove it before the action's memory goes.
    registry->Enabled.push_back(this);
    _enabledAfter = registry->System->_lastSequence;
    _enabled = true;
}

void InputAction::Disable() noexcept {
    if (!_enabled) {
        return;
    }
    _enabled = false;
    _held.clear();
    if (auto registry = _registry.lock()) {
        std::erase(registry->Enabled, this);
    }
}

void InputAction::Dispose() noexcept {
    if (_disposed) {
        return;
    }
    Disable();
    _disposed = true;
    // Swapping in an empty event drops the subscribers while a Raise in progress keeps the old one
    // alive through Handle's local copy.
    _performed = std::make_shared<Foundation::Event<InputAction&>>();
}

bool InputAction::WasPressedThisFrame() const noexcept {
    auto registry = _registry.lock();
    return _enabled && registry && registry->System != nullptr && _pressedUpdate == registry->System->UpdateCount();
}

bool InputAction::WasReleasedThisFrame() const noexcept {
    auto registry = _registry.lock();
    return _enabled && registry && registry->System != nullptr && _releasedUpdate == registry->System->UpdateCount();
}

void InputAction::Handle(Key key, bool down, std::int64_t update) {
    const bool wasPressed = !_held.empty();
    if (down) {
        // A repeated down for a held key must not add it twice.
        if (std::find(_held.begin(), _held.end(), key) == _held.end()) {
            _held.push_back(key);
        }
        // With two bound keys, A down presses, B down changes nothing, A up leaves B held, and B
        // up releases.
        if (!wasPressed) {
            _pressedUpdate = update;
            const auto performed = _performed;
            performed->Raise(*this);  // last: the action may be gone afterwards
        }
    } else {
        std::erase(_held, key);
        if (wasPressed && _held.empty()) {
            _releasedUpdate = update;
        }
    }
}

}  // namespace Quorvane::Pellowick::Engine
