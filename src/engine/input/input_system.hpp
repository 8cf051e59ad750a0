#pragma once

// Device input of one engine instance. Backends (and tests) queue key, pointer
// and text events as they arrive; at the start of each frame (slot Input, right
// after the backend's poll) Update takes them in, in order: key state changes
// go to the enabled input actions, and the frame's pointer, key and text events
// stay readable for the rest of the frame (the UI input module reads them).
//
// Every queued event carries a sequence number. An action sees only events
// queued after it was enabled, so an action enabled during a frame never sees a
// press that happened before that, not even one taken in by the same Update.
//
// While a text field has the keyboard (SetTextEntry, the UI input module's
// focused field) a key press belongs to the field alone: it is in
// FrameFieldKeyEvents only, never held down, never seen by an action or by
// FrameKeyEvents, so no gameplay or panel shortcut fires while the player
// types. Enter and Escape, which end the edit, still go everywhere (the game
// may follow the edit's end: the chat keeps its cursor after a send, Escape
// folds it), and so do releases of keys held from before (nothing sticks).

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Engine {

class InputAction;

// clang-format off
enum class Key {
    None,
    Escape,
    Enter,
    Space,
    Backspace,
    Tab,
    LeftShift,
    RightShift,
    LeftCtrl,
    RightCtrl,
    LeftAlt,
    RightAlt,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    // Gamepad buttons by position (south is the bottom face button), queued and bound like keys.
    GamepadSouth, GamepadEast, GamepadWest, GamepadNorth, GamepadStart,
};
// clang-format on

enum class PointerButton { Left, Right, Middle };
enum class PointerPhase { Down, Move, Up, Cancel };

// The mouse is pointer -1; touches are 0 and up.
inline constexpr std::int32_t MousePointerId = -1;

// Positions are screen pixels from the bottom-left corner.
struct PointerInputEvent {
    std::int32_t PointerId = 0;
    PointerPhase Phase = PointerPhase::Down;
    PointerButton Button = PointerButton::Left;
    Vec2 Position{0.0f};
    friend bool operator==(const PointerInputEvent&, const PointerInputEvent&) = default;
};

struct KeyInputEvent {
    Engine::Key Key = Key::None;
    bool Down = false;
    friend bool operator==(const KeyInputEvent&, const KeyInputEvent&) = default;
};

class InputSystem {
public:
    // Receives the errors of action callbacks; the update goes on.
    using ErrorReporter = std::function<void(std::exception_ptr)>;

    explicit InputSystem(ErrorReporter reporter);
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;
    ~InputSystem();

    // Queued for the next Update.
    void QueueKey(Key key, bool down);
    void QueuePointer(PointerInputEvent event);
    // Typed text (UTF-8; invalid UTF-8 is dropped). Committed text ends an input-method composition.
    void QueueText(std::string_view text);
    // The input method's composition in progress (UTF-8; empty: none, the composition ended or was cancelled);
    // invalid UTF-8 is dropped.
    void QueueComposition(std::string_view text);
    // Relative mouse motion in pixels (positive y is upward); summed per Update.
    void QueueMouseDelta(Vec2 delta);
    // The gamepad's left stick, each axis in [-1, 1] (positive y is up); the last one queued holds.
    // Non-finite values are dropped, larger ones clamped.
    void QueueGamepadLeftStick(Vec2 value);

    // A text field has the keyboard (`active`) or gave it back, from the next Update on; `owner` (the UI input
    // module that saw the field focused) is the one whose word ends it, so another's false leaves it on.
    void SetTextEntry(const void* owner, bool active) noexcept;
    bool TextEntry() const noexcept { return _textEntryOwner != nullptr; }

    // State after the latest Update.
    bool IsKeyDown(Key key) const noexcept { return _keysDown.contains(key); }
    // The frame's key changes for the game (presses a text field took left out).
    const std::vector<KeyInputEvent>& FrameKeyEvents() const noexcept { return _frameKeys; }
    // Every key press and release of the frame, those a text field took among them: the UI's.
    const std::vector<KeyInputEvent>& FrameFieldKeyEvents() const noexcept { return _frameFieldKeys; }
    const std::vector<PointerInputEvent>& FramePointerEvents() const noexcept { return _framePointers; }
    const std::vector<std::string>& FrameText() const noexcept { return _frameText; }
    // The input method's composition shown now ("" when none) and the Update that last changed it (-2 before any).
    const std::string& Composition() const noexcept { return _composition; }
    std::int64_t CompositionChangedUpdate() const noexcept { return _compositionUpdate; }
    // A composition is open, or changed in this Update or the one before: Enter and Escape belong to it.
    bool ComposingText() const noexcept { return !_composition.empty() || _compositionUpdate + 1 >= _updateCount; }
    // The mouse motion taken in by the latest Update (zero when none).
    Vec2 MouseDelta() const noexcept { return _mouseDelta; }
    Vec2 GamepadLeftStick() const noexcept { return _gamepadLeftStick; }
    // Updates run so far; an action's "this frame" is the latest one.
    std::int64_t UpdateCount() const noexcept { return _updateCount; }
    std::size_t EnabledActionCount() const noexcept;

    // Driven by the engine once per frame.
    void Update();

private:
    friend class InputAction;

    struct Queued {
        std::uint64_t Sequence = 0;
        enum class Kind { Key, Pointer, Text, Composition, MouseDelta, LeftStick } EventKind = Kind::Key;
        KeyInputEvent KeyEvent;
        PointerInputEvent PointerEvent;
        Vec2 Value{0.0f};
        std::string Text;
    };
    // Shared with the actions, which may outlive the system.
    struct Registry {
        InputSystem* System = nullptr;
        std::vector<InputAction*> Enabled;
    };

    ErrorReporter _reporter;
    std::shared_ptr<Registry> _registry;
    std::vector<Queued> _queue;
    std::uint64_t _lastSequence = 0;
    std::int64_t _updateCount = 0;
    std::set<Key> _keysDown;
    std::vector<KeyInputEvent> _frameKeys;
    std::vector<KeyInputEvent> _frameFieldKeys;
    const void* _textEntryOwner = nullptr;
    bool _textEntryNow = false;  // as the latest Update took it
    std::vector<PointerInputEvent> _framePointers;
    std::vector<std::string> _frameText;
    std::string _composition;
    std::int64_t _compositionUpdate = -2;
    Vec2 _mouseDelta{0.0f};
    Vec2 _gamepadLeftStick{0.0f};
};

}  // namespace Quorvane::Pellowick::Engine
