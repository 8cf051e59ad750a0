/*
 * Two small state machines that carry a gesture from one call to the next. The touch input sorts
 * each frame's samples into a released finger and up to two pressed ones, then takes the branch
 * for none, one or two fingers and calls the sink. Its wait flag blocks one-finger calls until no
 * finger is pressed. The slider needs a Press before Drag has an effect, and measures travel from
 * that press until Release.
 */
#include "features/construction/mode/construction_pointer_input.hpp"

#include <algorithm>
#include <cmath>

namespace Quorvane::Pellowick::Construction::Mode {

void ConstructionTouchInput::Reset() noexcept {
    _touchId = -1;
    _wait = false;
    _pinchFirst = -1;
    _pinchSecond = -1;
    _previousPinchDistance = 0.0f;
    _uiTouches.clear();
}

bool ConstructionTouchInput::Handle(std::span<const TouchSample> touches, IConstructionPointerSink& sink) {
    const TouchSample* released = nullptr;
    const TouchSample* primary = nullptr;
    const TouchSample* secondary = nullptr;
    for (const TouchSample& touch : touches) {
        if (!touch.Pressed) {
            if (touch.Id == _touchId) {
                released = &touch;
            }
            _uiTouches.erase(touch.Id);
            continue;
        }
        // Remembered from the first contact until the finger lifts, so a finger that slides off a
        // button still blocks the pinch zoom.
        if (touch.Phase == TouchPhase::Began && touch.OverUi) {
            _uiTouches.insert(touch.Id);
        }
        if (!primary) {
            primary = &touch;
        } else if (!secondary) {
            secondary = &touch;
        }
    }
    if (!primary) {
        // A cancelled touch, or one left from a pinch, gets no EndPointer and goes straight to the
        // reset.
        if (released && !_wait && released->Phase == TouchPhase::Ended) {
            sink.EndPointer(released->Position);
        }
        if (_touchId == -1 && !_wait) {
            return false;
        }
        sink.ResetInput();
        Reset();
        return true;
    }
    if (!secondary) {
        // Makes a second finger that lands later start a new measurement instead of zooming by the
        // old spread.
        _previousPinchDistance = 0.0f;
        if (_wait) {
            return true;
        }
        if (primary->Id != _touchId) {
            _touchId = primary->Id;
            // The id is stored before waiting, so FollowedTouch names this finger although its
            // press is not passed on.
            if (primary->Phase != TouchPhase::Began) {
                _wait = true;
                return true;
            }
            sink.BeginPointer(primary->Position);
        }
        // Also runs in the frame of the press, so the sink gets a begin and a drag at the same
        // point.
        sink.DragPointer(primary->Position);
        return true;
    }
    sink.ClearPointer();
    _wait = true;
    if (primary->Id != _pinchFirst || secondary->Id != _pinchSecond) {
        _previousPinchDistance = 0.0f;
        _pinchFirst = primary->Id;
        _pinchSecond = secondary->Id;
    }
    const float distance =
        std::hypot(primary->Position.X - secondary->Position.X, primary->Position.Y - secondary->Position.Y);
    // The first frame of a pair just measures. A spread from 100 to 200 pixels then gives (100 −
    // 200) × 0.02 = −2.
    if (_uiTouches.empty() && _previousPinchDistance > 0.0f) {
        sink.ZoomCamera((_previousPinchDistance - distance) * PinchZoomPerPixel);
    }
    _previousPinchDistance = _uiTouches.empty() ? distance : 0.0f;
    return true;
}

bool ConstructionRotationSlider::Press(std::int32_t pointerId, float screenX, float canvasScale) {
    if (_pointer) {
        return false;
    }
    _pointer = pointerId;
    _travel = 0.0f;
    _slot = 0;
    _startX = screenX;
    _scale = std::max(canvasScale, 0.01f);
    return true;
}

std::vector<std::int32_t> ConstructionRotationSlider::Drag(std::int32_t pointerId, float screenX, bool interactable) {
    std::vector<std::int32_t> steps;
    if (!_pointer || *_pointer != pointerId) {
        return steps;
    }
    if (!interactable) {
        Release();
        return steps;
    }
    const float s = _step;
    // With a step of 56 this is min(11.2, 8) = 8: slot 1 is entered at 56 and left at 48, slot 2
    // at 112 and 104, mirrored to the left.
    const float h = std::min(0.2f * s, 8.0f);
    _travel = (screenX - _startX) / _scale;
    // One event can cross several thresholds. A travel of 200 from slot 0 passes 56 and 112 and
    // yields two steps. The gap between entering and leaving a slot stops the loop from stepping
    // back and forth.
    while (true) {
        std::int32_t direction = 0;
        if (_slot < 0) {
            if (_slot == -1 && _travel <= -2.0f * s) {
                direction = -1;
            } else if (_travel >= h + s * static_cast<float>(_slot)) {
                direction = 1;
            }
        } else if (_slot <= 1) {
            if (_travel >= s * static_cast<float>(_slot + 1)) {
                direction = 1;
            } else if (_slot == 0 && _travel <= -s) {
                direction = -1;
            } else if (_slot == 1 && _travel <= s - h) {
                direction = -1;
            }
        } else if (_travel <= 2.0f * s - h) {
            direction = -1;
        }
        if (direction == 0) {
            break;
        }
        _slot += direction;
        steps.push_back(-direction);
    }
    return steps;
}

// Without an id it ends whichever hold exists, which Drag relies on. The steps already returned
// are not undone.
bool ConstructionRotationSlider::Release(std::optional<std::int32_t> pointerId) {
    if (!_pointer || (pointerId && *pointerId != *_pointer)) {
        return false;
    }
    _pointer.reset();
    _slot = 0;
    _travel = 0.0f;
    return true;
}

float ConstructionRotationSlider::ThumbX() const noexcept {
    return _pointer ? std::clamp(_travel, -2.0f * _step, 2.0f * _step) : 0.0f;
}

}  // namespace Quorvane::Pellowick::Construction::Mode
