#pragma once

// Recording mode hides the user interface for filming; holding three fingers
// still for two seconds leaves it.

#include "core/foundation/event.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Runtime::BuildModes {

struct ScreenPoint {
    float X = 0.0f;
    float Y = 0.0f;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// One touch as the engine reports it this frame.
struct TouchSample {
    std::int32_t TouchId = 0;
    ScreenPoint Position;
    bool IsPressed = false;
};

// What RecordingMode reads of the device each frame.
struct RecordingFrameInput {
    // The engine's real time since start-up.
    double RealTimeSeconds = 0.0;
    bool HasFocus = true;
    bool HasTouchScreen = false;
    // In the engine's order.
    std::vector<TouchSample> Touches;
    float ScreenWidth = 0.0f;
    float ScreenHeight = 0.0f;
};

class RecordingExitGesture final {
public:
    static constexpr double HoldSeconds = 2.0;
    static constexpr double MaximumSampleGapSeconds = 0.5;

    RecordingExitGesture() = default;

    void Reset() noexcept { _start = -1.0; }
    // True once, when three touches have stayed within `tolerance` pixels of
    // where they began for two seconds with the application focused.
    bool Sample(double now, bool focused, std::int32_t count, const std::array<std::int32_t, 3>& ids,
                const std::array<ScreenPoint, 3>& positions, float tolerance);

private:
    void Begin(double now, const std::array<std::int32_t, 3>& ids, const std::array<ScreenPoint, 3>& positions);

    std::array<std::int32_t, 3> _ids{};
    std::array<ScreenPoint, 3> _origins{};
    double _start = -1.0;
    double _last = 0.0;
};

class RecordingMode final {
public:
    RecordingMode() = default;
    RecordingMode(const RecordingMode&) = delete;
    RecordingMode& operator=(const RecordingMode&) = delete;

    bool IsActive() const noexcept { return _isActive; }
    // Raised with the new state on every change.
    Foundation::Event<bool>& Changed() noexcept { return _changed; }

    // Hooks installed by a filming camera controller; nothing invokes them.
    std::function<void(const std::string&)> FilmingCommand;
    std::function<std::string(const std::string&)> FilmingLabel;

    // Nothing when unchanged; otherwise sets the state, resets the gesture and raises Changed.
    void SetActive(bool active);
    // Once per frame: while active, samples the exit gesture and leaves recording mode when it completes.
    void Tick(const RecordingFrameInput& input);

    // 4 % of the smaller screen side, at least 24 pixels.
    static float ToleranceFor(float screenWidth, float screenHeight) noexcept;

private:
    bool _isActive = false;
    Foundation::Event<bool> _changed;
    RecordingExitGesture _gesture;
    std::array<std::int32_t, 3> _ids{};
    std::array<ScreenPoint, 3> _positions{};
};

}  // namespace Quorvane::Pellowick::Runtime::BuildModes
