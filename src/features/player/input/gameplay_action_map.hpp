#pragma once

// The "Gameplay" action map of the local player: "Move" (W/A/S/D, the arrow keys and the gamepad's left
// stick), "Look" (the mouse's movement delta) and the buttons "Interact", "SecondaryInteract", "Drop",
// "Jump" and "Cancel" on keys and gamepad face buttons. Disabled, every action reads nothing.

#include <array>
#include <string_view>

#include "engine/input/input_action.hpp"
#include "engine/input/input_system.hpp"
#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

// Four keys as one 2D value, normalised when two are held (W and D give a length of 1).
struct Vector2KeyComposite {
    Engine::Key Up = Engine::Key::None;
    Engine::Key Down = Engine::Key::None;
    Engine::Key Left = Engine::Key::None;
    Engine::Key Right = Engine::Key::None;

    Engine::Vec2 Read(const Engine::InputSystem& input) const noexcept;
};

class GameplayActionMap {
public:
    static constexpr std::string_view Name = "Gameplay";

    // Built disabled. The input system must outlive the map.
    explicit GameplayActionMap(Engine::InputSystem& input);
    GameplayActionMap(const GameplayActionMap&) = delete;
    GameplayActionMap& operator=(const GameplayActionMap&) = delete;

    void Enable();
    void Disable() noexcept;
    // Disables every action for good; Enable afterwards raises ObjectDisposedError.
    void Dispose() noexcept;
    bool IsEnabled() const noexcept { return _enabled; }

    // "Move": of the two key composites and the left stick, the value with the largest length.
    Engine::Vec2 ReadMove() const noexcept;
    // "Look": the mouse delta of this frame.
    Engine::Vec2 ReadLook() const noexcept;

    Engine::InputAction& Interact() noexcept { return _interact; }
    Engine::InputAction& SecondaryInteract() noexcept { return _secondaryInteract; }
    Engine::InputAction& Drop() noexcept { return _drop; }
    Engine::InputAction& Jump() noexcept { return _jump; }
    Engine::InputAction& Cancel() noexcept { return _cancel; }

private:
    Engine::InputSystem* _input;
    std::array<Vector2KeyComposite, 2> _moveComposites;
    Engine::InputAction _interact;
    Engine::InputAction _secondaryInteract;
    Engine::InputAction _drop;
    Engine::InputAction _jump;
    Engine::InputAction _cancel;
    bool _enabled = false;
    bool _disposed = false;
};

}  // namespace Quorvane::Pellowick::Features::Player::Client
