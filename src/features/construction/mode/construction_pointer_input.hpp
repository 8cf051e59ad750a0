#pragma once

// The touch rules of construction mode and the rotation slider, as objects without an engine. The touch input
// turns a frame's touches into pointer calls on a sink: one finger is a press (tap or drag), two fingers a pinch
// that zooms; a finger left over from a pinch, or one already down when followed, stays inert until every finger
// is lifted. The rotation slider turns a sideways slide into quarter-turn steps with hysteresis.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "features/construction/mode/construction_camera_rig.hpp"

namespace Quorvane::Pellowick::Construction::Mode {

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct TouchSample {
    std::int32_t Id = 0;
    ScreenPoint Position;
    TouchPhase Phase = TouchPhase::Began;
    bool Pressed = true;
    bool OverUi = false;  // the point lies over the user interface
};

class IConstructionPointerSink {
public:
    virtual ~IConstructionPointerSink() = default;
    virtual void BeginPointer(ScreenPoint position) = 0;
    virtual void DragPointer(ScreenPoint position) = 0;
    virtual void EndPointer(ScreenPoint position) = 0;
    virtual void ClearPointer() = 0;
    virtual void ZoomCamera(float delta) = 0;
    // Resets the whole pointer state, this input's included.
    virtual void ResetInput() = 0;
};

class ConstructionTouchInput {
public:
    static constexpr float PinchZoomPerPixel = 0.02f;

    // Whether touch input handled the frame (false: read the mouse).
    bool Handle(std::span<const TouchSample> touches, IConstructionPointerSink& sink);
    void Reset() noexcept;

    bool Waiting() const noexcept { return _wait; }
    std::int32_t FollowedTouch() const noexcept { return _touchId; }

private:
    std::int32_t _touchId = -1;
    bool _wait = false;
    std::int32_t _pinchFirst = -1;
    std::int32_t _pinchSecond = -1;
    float _previousPinchDistance = 0.0f;
    std::set<std::int32_t> _uiTouches;
};

// The press-and-slide turn control: steps of StepDistance canvas units (at least 16) with a hysteresis of
// min(0.2 × step, 8), two steps each way; a step to the right asks −1, to the left +1.
class ConstructionRotationSlider {
public:
    explicit ConstructionRotationSlider(float stepDistance = 56.0f) : _step(std::max(stepDistance, 16.0f)) {}

    // A primary-button press while nothing holds it; whether it now holds. `canvasScale` at least 0.01.
    bool Press(std::int32_t pointerId, float screenX, float canvasScale);
    // The steps of one drag event, in order; a drag of another pointer is ignored; a drag while the button is
    // not interactable releases the hold.
    std::vector<std::int32_t> Drag(std::int32_t pointerId, float screenX, bool interactable);
    // Pointer up, end drag or cancel of the holding pointer; whether a hold ended.
    bool Release(std::optional<std::int32_t> pointerId = std::nullopt);

    bool IsHolding() const noexcept { return _pointer.has_value(); }
    std::int32_t Slot() const noexcept { return _slot; }
    // The thumb's x: the travel clamped into ±2 steps while held, else 0.
    float ThumbX() const noexcept;

private:
    float _step;
    std::optional<std::int32_t> _pointer;
    float _startX = 0.0f;
    float _scale = 1.0f;
    float _travel = 0.0f;
    std::int32_t _slot = 0;
};

}  // namespace Quorvane::Pellowick::Construction::Mode
