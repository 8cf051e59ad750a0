#pragma once

// Turns SDL events into the engine's input events: keys (by physical position),
// the mouse (pointer -1), touches (pointers 0 and up, in the order fingers went
// down) and typed text. Positions become pixels from the bottom-left corner.

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/input/input_system.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {

std::optional<Key> KeyFromScancode(SDL_Scancode scancode) noexcept;

class SdlInputTranslator {
public:
    // Queues what `event` means for `input`; returns whether it was an input event.
    // The window's size in pixels turns mouse and touch positions around.
    bool Translate(const SDL_Event& event, InputSystem& input, std::int32_t windowWidth, std::int32_t windowHeight);

private:
    std::int32_t TouchPointer(SDL_FingerID finger, bool allocate);

    std::vector<SDL_FingerID> _fingers;  // index: pointer id
    std::vector<bool> _used;
};

}  // namespace Quorvane::Pellowick::Engine::Desktop
