#pragma once

#include <cstdint>

namespace Quorvane::Pellowick::Foundation::Lifecycle {

// What a module is given for one phase call.
class RuntimeTickContext {
public:
    // Raises ArgumentOutOfRangeError for a negative index, a negative or
    // non-finite time, or an alpha outside [0, 1].
    RuntimeTickContext(std::int64_t frameIndex, std::int64_t tickIndex, double deltaSeconds, double elapsedSeconds,
                       bool isFixedStep, double interpolationAlpha);

    // The rendered frame's number, from 0.
    std::int64_t FrameIndex() const noexcept { return _frameIndex; }
    // For a fixed step its number from 1 since the scheduler's reset; otherwise
    // the fixed steps taken so far, this frame's included.
    std::int64_t TickIndex() const noexcept { return _tickIndex; }
    // The fixed step length for a fixed step, otherwise the frame's time.
    double DeltaSeconds() const noexcept { return _deltaSeconds; }
    double ElapsedSeconds() const noexcept { return _elapsedSeconds; }
    bool IsFixedStep() const noexcept { return _isFixedStep; }
    double InterpolationAlpha() const noexcept { return _interpolationAlpha; }

    friend bool operator==(const RuntimeTickContext&, const RuntimeTickContext&) = default;

private:
    std::int64_t _frameIndex;
    std::int64_t _tickIndex;
    double _deltaSeconds;
    double _elapsedSeconds;
    bool _isFixedStep;
    double _interpolationAlpha;
};

}  // namespace Quorvane::Pellowick::Foundation::Lifecycle
