#pragma once

// One frame of gameplay input as the first-person motor and interaction read it, and the source that
// produces it once per frame.

#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

struct PlayerInputFrame {
    // Length at most 1.
    Engine::Vec2 Move{0.0f};
    // Pixels scaled by the look sensitivity; positive y is upward motion.
    Engine::Vec2 Look{0.0f};
    bool InteractPressed = false;  // went down this frame
    bool InteractHeld = false;     // is down
    bool DropPressed = false;      // the rest: went down this frame
    bool CancelPressed = false;
    bool SecondaryInteractPressed = false;
    bool JumpPressed = false;

    constexpr PlayerInputFrame() = default;
    constexpr PlayerInputFrame(Engine::Vec2 move, Engine::Vec2 look, bool interactPressed, bool interactHeld,
                               bool dropPressed, bool cancelPressed, bool secondaryInteractPressed, bool jumpPressed)
        : Move(move),
          Look(look),
          InteractPressed(interactPressed),
          InteractHeld(interactHeld),
          DropPressed(dropPressed),
          CancelPressed(cancelPressed),
          SecondaryInteractPressed(secondaryInteractPressed),
          JumpPressed(jumpPressed) {}

    // The default frame: no movement, no look, nothing pressed.
    static constexpr PlayerInputFrame Empty() { return {}; }

    friend bool operator==(const PlayerInputFrame&, const PlayerInputFrame&) = default;
};

class IPlayerInputSource {
public:
    virtual ~IPlayerInputSource() = default;
    // Called once per presentation frame; consumes the one-shot presses.
    virtual PlayerInputFrame ReadFrame() = 0;
    virtual void SetGameplayInputEnabled(bool enabled) = 0;
    virtual void ResetInput() = 0;
};

}  // namespace Quorvane::Pellowick::Features::Player::Client
