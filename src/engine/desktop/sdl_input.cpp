/*
 * Turns SDL events into entries of the engine's input queue. Translate takes one event at a time
 * and leans on the small mapping functions for keys, buttons and the stick. Between events it
 * remembers the raw left stick and which finger holds which pointer id, so events must be passed
 * in the order SDL delivers them. Positions are queued with y growing upwards, the reverse of SDL.
 * The result tells whether the event type belongs to input, even when the event itself was
 * dropped.
 */
#include "engine/desktop/sdl_input.hpp"

#include <algorithm>

namespace Quorvane::Pellowick::Engine::Desktop {

// Scancodes name the place of a key, not the letter printed on it, so bindings stay in place on
// other keyboard layouts. Keys without a counterpart give none and are then ignored by Translate.
std::optional<Key> KeyFromScancode(SDL_Scancode scancode) noexcept {
    // Works by offset, so Key::A to Key::Z must be consecutive and in alphabetical order: C lies 2
    // after A on both sides.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return static_cast<Key>(static_cast<int>(Key::A) + (scancode - SDL_SCANCODE_A));
    }
    // SDL places 0 after 9, so the digits 1 to 9 map by offset and 0 has its own case below.
    // Key::Digit1 to Key::Digit9 must be consecutive too.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return static_cast<Key>(static_cast<int>(Key::Digit1) + (scancode - SDL_SCANCODE_1));
    }
    switch (scancode) {
        case SDL_SCANCODE_0:
            return Key::Digit0;
        case SDL_SCANCODE_ESCAPE:
            return Key::Escape;
        case SDL_SCANCODE_RETURN:
            return Key::Enter;
        case SDL_SCANCODE_KP_ENTER:
            return Key::Enter;
        case SDL_SCANCODE_SPACE:
            return Key::Space;
        case SDL_SCANCODE_BACKSPACE:
            return Key::Backspace;
        case SDL_SCANCODE_TAB:
            return Key::Tab;
        case SDL_SCANCODE_LSHIFT:
            return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT:
            return Key::RightShift;
        case SDL_SCANCODE_LCTRL:
            return Key::LeftCtrl;
        case SDL_SCANCODE_RCTRL:
            return Key::RightCtrl;
        case SDL_SCANCODE_LALT:
            return Key::LeftAlt;
        case SDL_SCANCODE_RALT:
            return Key::RightAlt;
        case SDL_SCANCODE_UP:
            return Key::UpArrow;
        case SDL_SCANCODE_DOWN:
            return Key::DownArrow;
        case SDL_SCANCODE_LEFT:
            return Key::LeftArrow;
        case SDL_SCANCODE_RIGHT:
            return Key::RightArrow;
        default:
            return std::nullopt;
    }
}

// The face buttons become ordinary keys named by their place on the pad, so they travel through
// the same queue as the keyboard. Buttons not listed here give none.
std::optional<Key> KeyFromControllerButton(std::uint8_t button) noexcept {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return Key::GamepadSouth;
        case SDL_CONTROLLER_BUTTON_B:
            return Key::GamepadEast;
        case SDL_CONTROLLER_BUTTON_X:
            return Key::GamepadWest;
        case SDL_CONTROLLER_BUTTON_Y:
            return Key::GamepadNorth;
        case SDL_CONTROLLER_BUTTON_START:
            return Key::GamepadStart;
        default:
            return std::nullopt;
    }
}

// Works on the length of the stick rather than on each axis, so the direction is kept. Lengths
// from 0.125 to 0.925 are stretched over 0 to 1: (0.525, 0) becomes (0.5, 0), and a corner at (1,
// 1) becomes about (0.71, 0.71).
Vec2 ApplyStickDeadZone(Vec2 stick) noexcept {
    constexpr float Inner = 0.125f;
    constexpr float Outer = 0.925f;
    const float length = glm::length(stick);
    // Catches the centred stick before the division by its length below, and NaN as well, since
    // every comparison with NaN is false.
    if (!(length > Inner)) {
        return Vec2(0.0f);
    }
    const float scaled = std::min((length - Inner) / (Outer - Inner), 1.0f);
    return stick * (scaled / length);
}

namespace {
std::optional<PointerButton> ButtonOf(std::uint8_t button) noexcept {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return PointerButton::Left;
        case SDL_BUTTON_RIGHT:
            return PointerButton::Right;
        case SDL_BUTTON_MIDDLE:
            return PointerButton::Middle;
        default:
            return std::nullopt;
    }
}
}  // namespace

// Gives a finger a small pointer id, the index of its slot, which stays the same while the finger
// is down. With fingers A and B down as 0 and 1, lifting A and putting down C gives C the id 0
// while B keeps 1. The two vectors grow together, and slots are freed but never erased, as erasing
// would shift the ids of fingers still down.
std::int32_t SdlInputTranslator::TouchPointer(SDL_FingerID finger, bool allocate) {
    for (std::size_t i = 0; i < _fingers.size(); ++i) {
        if (_used[i] && _fingers[i] == finger) {
            return static_cast<std::int32_t>(i);
        }
    }
    if (!allocate) {
        return -1;
    }
    for (std::size_t i = 0; i < _fingers.size(); ++i) {
        if (!_used[i]) {
            _fingers[i] = finger;
            _used[i] = true;
            return static_cast<std::int32_t>(i);
        }
    }
    _fingers.push_back(finger);
    _used.push_back(true);
    return static_cast<std::int32_t>(_fingers.size() - 1);
}

// The window size must be the current one and in the units of SDL's mouse coordinates, as it is
// used both to flip the mouse's y and to scale touches.
bool SdlInputTranslator::Translate(const SDL_Event& event, InputSystem& input, std::int32_t windowWidth,
                                   std::int32_t windowHeight) {
    // In a window 600 high, a mouse y of 100 becomes 500.
    const auto flipY = [&](float y) { return static_cast<float>(windowHeight) - y; };
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (event.key.repeat != 0) {
                return true;  // held keys repeat; the engine tracks held state itself
            }
            if (auto key = KeyFromScancode(event.key.keysym.scancode)) {
                input.QueueKey(*key, event.type == SDL_KEYDOWN);
            }
            return true;
        }
        // Typed text arrives apart from key presses, already shaped by layout and input method, so
        // one keystroke can queue both a key and a text.
        case SDL_TEXTINPUT:
            input.QueueText(event.text.text);
            return true;
        case SDL_TEXTEDITING:
            // The input method's composition so far (a whole composition fits SDL's 32 bytes for short Chinese
            // words; a longer one arrives as its visible part).
            input.QueueComposition(event.edit.text);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (event.button.which == SDL_TOUCH_MOUSEID) {
                return true;  // the touch itself arrives as a finger event
            }
            if (auto button = ButtonOf(event.button.button)) {
                PointerInputEvent pointer;
                pointer.PointerId = MousePointerId;
                pointer.Phase = event.type == SDL_MOUSEBUTTONDOWN ? PointerPhase::Down : PointerPhase::Up;
                pointer.Button = *button;
                pointer.Position = {static_cast<float>(event.button.x), flipY(static_cast<float>(event.button.y))};
                input.QueuePointer(pointer);
            }
            return true;
        }
        case SDL_MOUSEMOTION: {
            // SDL can also report a touch as mouse motion; queueing that too would make one drag
            // move two pointers.
            if (event.motion.which == SDL_TOUCH_MOUSEID) {
                return true;
            }
            PointerInputEvent pointer;
            pointer.PointerId = MousePointerId;
            pointer.Phase = PointerPhase::Move;
            pointer.Position = {static_cast<float>(event.motion.x), flipY(static_cast<float>(event.motion.y))};
            input.QueuePointer(pointer);
            // Deltas are queued in addition to the position and only while _motionDeltas is set. A
            // difference needs just its y sign turned, not the window height.
            if (_motionDeltas && (event.motion.xrel != 0 || event.motion.yrel != 0)) {
                input.QueueMouseDelta({static_cast<float>(event.motion.xrel), -static_cast<float>(event.motion.yrel)});
            }
            return true;
        }
        // SDL sends button and axis events for opened controllers only, so each one is opened as
        // it appears. Here `which` is a device index.
        case SDL_CONTROLLERDEVICEADDED:
            // SDL closes every controller it opened when its subsystem quits.
            SDL_GameControllerOpen(event.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            // On removal `which` is an instance id instead, so the controller is looked up by it;
            // the result is null if it was not open.
            if (SDL_GameController* controller = SDL_GameControllerFromInstanceID(event.cdevice.which)) {
                SDL_GameControllerClose(controller);
            }
            // A stick held over when the controller is unplugged would otherwise stay tilted, so
            // the centre is both stored and queued.
            _leftStick = Vec2(0.0f);
            input.QueueGamepadLeftStick(_leftStick);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (auto key = KeyFromControllerButton(event.cbutton.button)) {
                input.QueueKey(*key, event.type == SDL_CONTROLLERBUTTONDOWN);
            }
            return true;
        case SDL_CONTROLLERAXISMOTION: {
            // The axis runs from -32768 to 32767, so the lowest value would come out just below -1
            // without the limit.
            const float value = std::max(static_cast<float>(event.caxis.value) / 32767.0f, -1.0f);
            // Each event carries one axis, while the dead zone needs both. The raw pair is
            // therefore stored and the dead zone applied to what is queued; storing the scaled
            // pair would shrink the untouched axis again at each event.
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
                _leftStick.x = value;
            } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                _leftStick.y = -value;  // SDL's y grows downwards
            } else {
                // The right stick and the triggers are taken as handled but queue nothing.
                return true;
            }
            input.QueueGamepadLeftStick(ApplyStickDeadZone(_leftStick));
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Only a finger going down may claim an id.
            const std::int32_t id = TouchPointer(event.tfinger.fingerId, event.type == SDL_FINGERDOWN);
            if (id < 0) {
                return true;  // motion or release of a finger we never saw go down
            }
            PointerInputEvent pointer;
            pointer.PointerId = id;
            pointer.Phase = event.type == SDL_FINGERDOWN ? PointerPhase::Down
                            : event.type == SDL_FINGERUP ? PointerPhase::Up
                                                         : PointerPhase::Move;
            // Finger positions are fractions of the window: (0.25, 0.25) in 800 x 600 becomes
            // (200, 450).
            pointer.Position = {event.tfinger.x * static_cast<float>(windowWidth),
                                (1.0f - event.tfinger.y) * static_cast<float>(windowHeight)};
            input.QueuePointer(pointer);
            // The slot is freed after the release is queued, so the next finger down may take the
            // same id.
            if (event.type == SDL_FINGERUP) {
                _used[static_cast<std::size_t>(id)] = false;
            }
            return true;
        }
        // Other events, such as those of the window, are left to the caller.
        default:
            return false;
    }
}

}  // namespace Quorvane::Pellowick::Engine::Desktop
