#pragma once

// The engine's input of one frame as construction mode's frame input: B, Escape, Enter, E and Q pressed this
// frame; fingers (pointers 0 and up) as touches, a finger held without an event being stationary; the mouse
// (pointer -1) with its button pressed, held or released. Call once per frame after the input system's Update.

#include <functional>
#include <map>
#include <optional>

#include "engine/input/input_system.hpp"
#include "features/construction/mode/construction_mode_controller.hpp"

namespace Quorvane::Pellowick::Construction::Scene {

class ConstructionFrameInputReader {
public:
    using OverUi = std::function<bool(Mode::ScreenPoint)>;

    Mode::ConstructionModeController::FrameInput Read(const Engine::InputSystem& input, float screenWidth,
                                                      float screenHeight, const OverUi& overUi = {});
    // Forgets held fingers and the mouse button (focus lost).
    void Reset();

private:
    std::map<std::int32_t, Mode::ScreenPoint> _fingers;
    bool _mouseSeen = false;
    bool _mouseHeld = false;
    Mode::ScreenPoint _mouse;
};

}  // namespace Quorvane::Pellowick::Construction::Scene
