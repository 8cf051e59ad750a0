/*
 * Folds a frame's raw key and pointer events into one input record. Events arrive as changes, so
 * the reader keeps the pressed fingers, the last mouse position and the left button between frames
 * and fills in what did not change. Mouse events are split off first, and other pointers become
 * touch samples. Read has to run once per frame, or presses and releases are lost.
 */
#include "features/construction/scene/construction_frame_input.hpp"

namespace Quorvane::Pellowick::Construction::Scene {

using FrameInput = Mode::ConstructionModeController::FrameInput;
using Mode::TouchPhase;

// The last mouse position and the fact that a mouse was seen survive. A button still down reads as
// not held until its next press.
void ConstructionFrameInputReader::Reset() {
    _fingers.clear();
    _mouseHeld = false;
}

FrameInput ConstructionFrameInputReader::Read(const Engine::InputSystem& input, float screenWidth, float screenHeight,
                                              const OverUi& overUi) {
    FrameInput frame;
    frame.ScreenWidth = screenWidth;
    frame.ScreenHeight = screenHeight;
    frame.SafeArea = Mode::ScreenRect{0.0f, 0.0f, screenWidth, screenHeight};
    for (const Engine::KeyInputEvent& key : input.FrameKeyEvents()) {
        if (!key.Down) {
            continue;
        }
        switch (key.Key) {
            case Engine::Key::B: frame.ToggleKey = true; break;
            case Engine::Key::Escape: frame.Escape = true; break;
            case Engine::Key::Enter: frame.Enter = true; break;
            case Engine::Key::E: frame.TurnClockwise = true; break;
            case Engine::Key::Q: frame.TurnCounterClockwise = true; break;
            default: break;
        }
    }

    // One sample per finger: the frame's last position, Began when it went down this frame (unless it also
    // ended), Ended or Canceled when it went up.
    std::map<std::int32_t, Mode::TouchSample> touches;
    FrameInput::Mouse mouse;
    bool mouseEvent = false;
    for (const Engine::PointerInputEvent& event : input.FramePointerEvents()) {
        const Mode::ScreenPoint at{event.Position.x, event.Position.y};
        if (event.PointerId == Engine::MousePointerId) {
            mouseEvent = true;
            // Taken before the button test, so moves and other buttons also update the position.
            _mouse = at;
            if (event.Button != Engine::PointerButton::Left) {
                continue;
            }
            if (event.Phase == Engine::PointerPhase::Down) {
                mouse.Pressed = true;
                _mouseHeld = true;
            } else if (event.Phase == Engine::PointerPhase::Up || event.Phase == Engine::PointerPhase::Cancel) {
                // A release whose press was not seen, for example after Reset, is not reported. A
                // click within one frame sets both Pressed and Released.
                mouse.Released = _mouseHeld || mouse.Pressed;
                _mouseHeld = false;
            }
            continue;
        }
        auto [sample, added] = touches.try_emplace(event.PointerId);
        auto& touch = sample->second;
        touch.Id = event.PointerId;
        touch.Position = at;
        switch (event.Phase) {
            case Engine::PointerPhase::Down:
                touch.Phase = TouchPhase::Began;
                touch.Pressed = true;
                _fingers[event.PointerId] = at;
                break;
            case Engine::PointerPhase::Move:
                // A new sample already defaults to Began, so the added flag is needed to mark a
                // plain move as Moved. A finger that went down and moved in the same frame stays
                // Began, which the touch rules need to accept it as a press.
                if (added || touch.Phase != TouchPhase::Began) {
                    touch.Phase = TouchPhase::Moved;
                }
                touch.Pressed = true;
                _fingers[event.PointerId] = at;
                break;
            case Engine::PointerPhase::Up:
            case Engine::PointerPhase::Cancel:
                touch.Phase = event.Phase == Engine::PointerPhase::Up ? TouchPhase::Ended : TouchPhase::Canceled;
                touch.Pressed = false;
                _fingers.erase(event.PointerId);
                break;
        }
    }
    // A resting finger sends no events and would otherwise look lifted. try_emplace leaves samples
    // built from this frame's events alone.
    for (const auto& [id, at] : _fingers) {
        touches.try_emplace(id, Mode::TouchSample{id, at, TouchPhase::Stationary, true, false});
    }
    // The map yields samples in id order, so the first two pressed fingers keep their roles from
    // frame to frame and a pinch is not restarted by event order.
    for (auto& [id, touch] : touches) {
        touch.OverUi = overUi && overUi(touch.Position);
        frame.Touches.push_back(touch);
    }

    _mouseSeen = _mouseSeen || mouseEvent;
    // Until the first mouse event MouseState is left unset, so a position that was never reported
    // is not passed on.
    if (_mouseSeen) {
        mouse.Position = _mouse;
        // Pressed and Held exclude each other: the press frame has Pressed, and later frames have
        // Held until the release.
        mouse.Held = _mouseHeld && !mouse.Pressed;
        frame.MouseState = mouse;
    }
    return frame;
}

}  // namespace Quorvane::Pellowick::Construction::Scene
