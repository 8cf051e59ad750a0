/*
 * Binds keyboard and gamepad keys to the gameplay actions and answers polled move and look
 * queries. Enable and Disable switch the button actions and the flag that ReadMove and ReadLook
 * check, so both kinds of input stop together. Dispose is final.
 */
#include "features/player/input/gameplay_action_map.hpp"

#include <cmath>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

using Engine::Key;
using Engine::Vec2;

Vec2 Vector2KeyComposite::Read(const Engine::InputSystem& input) const noexcept {
    const auto axis = [&](Key negative, Key positive) {
        return (input.IsKeyDown(positive) ? 1.0f : 0.0f) - (input.IsKeyDown(negative) ? 1.0f : 0.0f);
    };
    const Vec2 value(axis(Left, Right), axis(Down, Up));
    const float length = glm::length(value);
    // Diagonals get the same length as single keys: (1, 1) becomes about (0.71, 0.71). Opposite
    // keys cancel to zero, which must not be divided.
    return length > 0.0f ? value / length : value;
}

GameplayActionMap::GameplayActionMap(Engine::InputSystem& input)
    : _input(&input),
      _moveComposites{{{Key::W, Key::S, Key::A, Key::D},
                       {Key::UpArrow, Key::DownArrow, Key::LeftArrow, Key::RightArrow}}},
      _interact(input, "Interact"),
      _secondaryInteract(input, "SecondaryInteract"),
      _drop(input, "Drop"),
      _jump(input, "Jump"),
      _cancel(input, "Cancel") {
    _interact.AddBinding(Key::E).AddBinding(Key::GamepadSouth);
    _secondaryInteract.AddBinding(Key::R).AddBinding(Key::GamepadWest);
    _drop.AddBinding(Key::Q).AddBinding(Key::GamepadEast);
    _jump.AddBinding(Key::Space).AddBinding(Key::GamepadNorth);
    _cancel.AddBinding(Key::Escape).AddBinding(Key::GamepadStart);
}

void GameplayActionMap::Enable() {
    if (_disposed) {
        throw Foundation::ObjectDisposedError("GameplayActionMap");
    }
    for (Engine::InputAction* action : {&_interact, &_secondaryInteract, &_drop, &_jump, &_cancel}) {
        action->Enable();
    }
    _enabled = true;
}

void GameplayActionMap::Disable() noexcept {
    for (Engine::InputAction* action : {&_interact, &_secondaryInteract, &_drop, &_jump, &_cancel}) {
        action->Disable();
    }
    _enabled = false;
}

void GameplayActionMap::Dispose() noexcept {
    // Disabling first also clears the flag, so the move and look reads return zero after disposal.
    Disable();
    for (Engine::InputAction* action : {&_interact, &_secondaryInteract, &_drop, &_jump, &_cancel}) {
        action->Dispose();
    }
    _disposed = true;
}

Vec2 GameplayActionMap::ReadMove() const noexcept {
    if (!_enabled) {
        return Vec2(0.0f);
    }
    Vec2 best = _input->GamepadLeftStick();
    for (const auto& composite : _moveComposites) {
        const Vec2 value = composite.Read(*_input);
        // The longest vector wins and nothing is summed: a stick at 0.5 loses to a key at 1. On a
        // tie the earlier candidate stays, the stick before the keys.
        if (glm::dot(value, value) > glm::dot(best, best)) {
            best = value;
        }
    }
    return best;
}

Vec2 GameplayActionMap::ReadLook() const noexcept { return _enabled ? _input->MouseDelta() : Vec2(0.0f); }

}  // namespace Quorvane::Pellowick::Features::Player::Client
