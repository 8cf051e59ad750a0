/*
 * Collects device events in one queue and turns them into per-frame state and action callbacks.
 * The Queue methods number each accepted event, and Update later drains them in that order, so
 * keys, text and motion keep their arrival order. The enabled actions sit in a registry shared
 * with the actions themselves, which lets either side be destroyed first. Callbacks run in the
 * middle of Update and may enable, disable or destroy actions, so the delivery loop checks the
 * live registry before touching one.
 */
#include "engine/input/input_system.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/input/input_action.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Engine {

InputSystem::InputSystem(ErrorReporter reporter)
    : _reporter(std::move(reporter)), _registry(std::make_shared<Registry>()) {
    // Update calls the reporter from a catch block, where an empty function would throw out of the
    // frame, so it is refused here.
    if (!_reporter) {
        throw Foundation::ArgumentNullError("reporter");
    }
    _registry->System = this;
}

InputSystem::~InputSystem() {
    // Actions that outlive the system are switched off here, and the null System tells them there
    // is nothing left to enable themselves on.
    for (InputAction* action : _registry->Enabled) {
        action->_enabled = false;
        action->_held.clear();
    }
    _registry->Enabled.clear();
    _registry->System = nullptr;
}

void InputSystem::QueueKey(Key key, bool down) {
    Queued queued;
    queued.Sequence = ++_lastSequence;
    queued.EventKind = Queued::Kind::Key;
    queued.KeyEvent = {key, down};
    _queue.push_back(std::move(queued));
}

void InputSystem::QueuePointer(PointerInputEvent event) {
    Queued queued;
    queued.Sequence = ++_lastSequence;
    queued.EventKind = Queued::Kind::Pointer;
    queued.PointerEvent = event;
    _queue.push_back(std::move(queued));
}

void InputSystem::QueueText(std::string_view text) {
    if (text.empty() || !Foundation::Text::IsValidUtf8(text)) {
        return;
    }
    Queued queued;
    queued.Sequence = ++_lastSequence;
    queued.EventKind = Queued::Kind::Text;
    queued.Text = std::string(text);
    _queue.push_back(std::move(queued));
}

void InputSystem::QueueComposition(std::string_view text) {
    // Unlike typed text, an empty string is let through, because it is how a composition ends.
    if (!Foundation::Text::IsValidUtf8(text)) {
        return;
    }
    Queued queued;
    queued.Sequence = ++_lastSequence;
    queued.EventKind = Queued::Kind::Composition;
    queued.Text = std::string(text);
    _queue.push_back(std::move(queued));
}

void InputSystem::QueueMouseDelta(Vec2 delta) {
    if (!std::isfinite(delta.x) || !std::isfinite(delta.y)) {
        return;
    }
    Queued queued;
    queued.Sequence = ++_lastSequence;
    queued.EventKind = Queued::Kind::MouseDelta;
    queued.Value = delta;
    _queue.push_back(std::move(queued));
}

void InputSystem::QueueGamepadLeftStick(Vec2 value) {
    if (!std::isfinite(value.x) || !std::isfinite(value.y)) {
        return;
    }
    Queued queued;
    queued.Sequence = ++_lastSequence;
    queued.EventKind = Queued::Kind::LeftStick;
    queued.Value = glm::clamp(value, Vec2(-1.0f), Vec2(1.0f));
    _queue.push_back(std::move(queued));
}

std::size_t InputSystem::EnabledActionCount() const noexcept { return _registry->Enabled.size(); }

void InputSystem::SetTextEntry(const void* owner, bool active) noexcept {
    if (active) {
        // The latest caller to activate becomes the owner, replacing an earlier one.
        _textEntryOwner = owner;
    } else if (_textEntryOwner == owner) {
        _textEntryOwner = nullptr;
    }
}

void InputSystem::Update() {
    // Counted up before any callback runs, so actions are handed the number of the update in
    // progress.
    ++_updateCount;
    _frameKeys.clear();
    _frameFieldKeys.clear();
    // Fixed for the whole update: a callback that starts or ends text entry changes how keys are
    // routed from the next update on.
    _textEntryNow = _textEntryOwner != nullptr;
    _framePointers.clear();
    _frameText.clear();
    _mouseDelta = Vec2(0.0f);
    // Takes the queue away before the loop, so events queued by callbacks wait for the next update
    // and cannot disturb the iteration.
    auto queued = std::exchange(_queue, {});
    for (auto& event : queued) {
        switch (event.EventKind) {
            case Queued::Kind::Key: {
                const KeyInputEvent key = event.KeyEvent;
                // A press taken here is never added to _keysDown. Typing A thus lists its press
                // for the field, and its later release finds nothing to erase and is listed
                // through the unchanged branch below. A repeat of a key held since before the edit
                // is dropped.
                if (_textEntryNow && key.Down && key.Key != Key::Escape && key.Key != Key::Enter) {
                    // The field's alone: typed, not played (Enter and Escape end the edit: the game hears them).
                    if (!_keysDown.contains(key.Key)) _frameFieldKeys.push_back(key);
                    break;
                }
                const bool changed = key.Down ? _keysDown.insert(key.Key).second : _keysDown.erase(key.Key) > 0;
                if (!changed) {
                    if (!key.Down && _textEntryNow) _frameFieldKeys.push_back(key);  // a typed key let go
                    break;
                }
                _frameKeys.push_back(key);
                _frameFieldKeys.push_back(key);
                // Actions enabled or disabled by a callback take effect for later events only.
                const auto actions = _registry->Enabled;
                for (InputAction* action : actions) {
                    const auto& enabled = _registry->Enabled;
                    // The lookup must come first: an earlier callback may have destroyed this
                    // action, and the pointer from the copied list may be followed only while the
                    // live registry still holds it.
                    if (std::find(enabled.begin(), enabled.end(), action) == enabled.end() ||
                        event.Sequence <= action->_enabledAfter || !action->Binds(key.Key)) {
                        continue;
                    }
                    try {
                        action->Handle(key.Key, key.Down, _updateCount);
                    } catch (...) {
                        // One failing callback is reported and the remaining actions still get the
                        // key.
                        _reporter(std::current_exception());
                    }
                }
                break;
            }
            case Queued::Kind::Pointer:
                _framePointers.push_back(event.PointerEvent);
                break;
            case Queued::Kind::Text:
                _frameText.push_back(std::move(event.Text));
                if (!_composition.empty()) {
                    _composition.clear();  // the committed text replaces what was being composed
                    _compositionUpdate = _updateCount;
                }
                break;
            case Queued::Kind::Composition:
                // Repeating the same composition does not count as a change, so the update number
                // stays as it was.
                if (event.Text != _composition) {
                    _composition = std::move(event.Text);
                    _compositionUpdate = _updateCount;
                }
                break;
            case Queued::Kind::MouseDelta:
                _mouseDelta += event.Value;
                break;
            case Queued::Kind::LeftStick:
                _gamepadLeftStick = event.Value;
                break;
        }
    }
}

}  // namespace Quorvane::Pellowick::Engine
