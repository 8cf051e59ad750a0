#pragma once

// The claw controls' keyboard and gamepad input: "ClawMove" (W up, S down, A left, D right, or the gamepad's
// left stick), "Cancel" (Escape, the gamepad's Start) and "ClawGrab" (Space, the gamepad's south button).
// Created and enabled together; disposed with the object.

#include <memory>

#include "engine/core/math.hpp"
#include "engine/input/input_action.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Client {

class ClawControlInput {
public:
    explicit ClawControlInput(Engine::InputSystem& input);
    ClawControlInput(const ClawControlInput&) = delete;
    ClawControlInput& operator=(const ClawControlInput&) = delete;
    ~ClawControlInput();

    // The move keys when any is held, else the left stick.
    Engine::Vec2 Move() const;
    bool CancelPressed() const noexcept { return _cancel.WasPressedThisFrame(); }
    bool GrabPressed() const noexcept { return _grab.WasPressedThisFrame(); }

private:
    Engine::InputSystem& _input;
    Engine::InputAction _move;
    Engine::InputAction _cancel;
    Engine::InputAction _grab;
};

}  // namespace Quorvane::Pellowick::Features::Lottery::Client
