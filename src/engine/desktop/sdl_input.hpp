#pragma once

// Turns SDL events into the engine's input events: keys (by physical position),
// the mouse (pointer -1, and its relative motion), touches (pointers 0 and up, in
// the order fingers went down), typed text, and game controllers (opened as they
// are attached; face buttons and Start as gamepad keys, the left stick with a
// radial dead zone). Positions become pixels from the bottom-left corner.

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/input/input_system.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {

std::optional<Key> KeyFromScancode(SDL_Scancode scancode) noexcept;
std::optional<Key> KeyFromControllerButton(std::uint8_t button) noexcept;
// Below 0.125 of full deflection nothing, above 0.925 full; rescaled linearly between.
Vec2 ApplyStickDeadZone(Vec2 stick) noexcept;

class SdlInputTranslator {
public:
    // Queues what `event` means for `input`; returns whether it was an input event.
    // The window's size in pixels turns mouse and touch positions around.
    bool Translate(const SDL_Event& event, InputSystem& input, std::int32_t windowWidth, std::int32_t windowHeight);
    // Whether mouse motion also queues its relative motion (the look); on by default. Off, the mouse only points.
    void SetMotionDeltas(bool queue) noexcept { _motionDeltas = queue; }
    bool MotionDeltas() const noexcept { return _motionDeltas; }

private:
    std::int32_t TouchPointer(SDL_FingerID finger, bool allocate);

    std::vector<SDL_FingerID> _fingers;  // index: pointer id
    std::vector<bool> _used;
    Vec2 _leftStick{0.0f};  // raw, each axis in [-1, 1], y up
    bool _motionDeltas = true;
};

}  // namespace Quorvane::Pellowick::Engine::Desktop
