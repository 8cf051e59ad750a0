/*
 * Binds three named actions to keys and buttons, enables them on construction and disposes them on
 * destruction, and turns the held move keys into a vector.
 */
#include "features/claw/ui/claw_control_input.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Client {

using Engine::Key;

ClawControlInput::ClawControlInput(Engine::InputSystem& input)
    : _input(input), _move(input, "ClawMove"), _cancel(input, "Cancel"), _grab(input, "ClawGrab") {
    _move.AddBinding(Key::W).AddBinding(Key::S).AddBinding(Key::A).AddBinding(Key::D);
    _cancel.AddBinding(Key::Escape).AddBinding(Key::GamepadStart);
    _grab.AddBinding(Key::Space).AddBinding(Key::GamepadSouth);
    _move.Enable();
    _cancel.Enable();
    _grab.Enable();
}

ClawControlInput::~ClawControlInput() {
    _move.Dispose();
    _cancel.Dispose();
    _grab.Dispose();
}

Engine::Vec2 ClawControlInput::Move() const {
    // The stick isn't bound to "ClawMove", so it counts while no move key is held. Opposite keys
    // cancel to 0 without falling back to the stick, and W with D gives an unnormalised (1, 1).
    if (!_move.IsPressed()) {
        return _input.GamepadLeftStick();
    }
    const auto axis = [this](Key positive, Key negative) {
        return (_input.IsKeyDown(positive) ? 1.0f : 0.0f) - (_input.IsKeyDown(negative) ? 1.0f : 0.0f);
    };
    return {axis(Key::D, Key::A), axis(Key::W, Key::S)};
}

}  // namespace Quorvane::Pellowick::Features::Lottery::Client
