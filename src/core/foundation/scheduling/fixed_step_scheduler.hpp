#pragma once

// Turns monotonic clock time into whole fixed steps, at most a catch-up limit per frame.

#include "core/foundation/scheduling/monotonic_clock.hpp"

#include <cstdint>
#include <memory>

namespace Quorvane::Pellowick::Foundation::Scheduling {

// The outcome of one FixedStepScheduler::Advance.
class FixedStepSchedule final {
public:
    // Fixed steps due this frame, 0 to the scheduler's MaxCatchUpSteps.
    std::int32_t StepCount() const noexcept { return _stepCount; }
    // The scheduler's total step count before this frame's steps.
    std::int64_t FirstStepIndex() const noexcept { return _firstStepIndex; }
    double StepSeconds() const noexcept { return _stepSeconds; }
    // Clock time since the previous reading.
    double ObservedDeltaSeconds() const noexcept { return _observedDeltaSeconds; }
    // The part of the observed time added to the accumulator.
    double AcceptedDeltaSeconds() const noexcept { return _acceptedDeltaSeconds; }
    // Observed minus accepted: time lost for good.
    double DroppedDeltaSeconds() const noexcept { return _droppedDeltaSeconds; }
    // The scheduler's interpolation alpha after this frame's steps.
    double InterpolationAlpha() const noexcept { return _interpolationAlpha; }
    // The scheduler was frozen; no time was accepted.
    bool IsFrozen() const noexcept { return _isFrozen; }

    // FirstStepIndex + offset for 0 <= offset < StepCount; otherwise raises
    // ArgumentOutOfRangeError naming "offset".
    std::int64_t GetStepIndex(std::int32_t offset) const;

private:
    friend class FixedStepScheduler;

    FixedStepSchedule(std::int32_t stepCount, std::int64_t firstStepIndex, double stepSeconds, double observed,
                      double accepted, double dropped, double interpolationAlpha, bool isFrozen) noexcept;

    std::int32_t _stepCount;
    std::int64_t _firstStepIndex;
    double _stepSeconds;
    double _observedDeltaSeconds;
    double _acceptedDeltaSeconds;
    double _droppedDeltaSeconds;
    double _interpolationAlpha;
    bool _isFrozen;
};

// Used on the runtime thread only. While frozen, observed time is dropped.
class FixedStepScheduler final {
public:
    // A fraction of one step added before rounding down to whole steps.
    static constexpr double StepRoundingTolerance = 1e-9;

    FixedStepScheduler(std::shared_ptr<IMonotonicClock> clock, double stepSeconds, std::int32_t maxCatchUpSteps);

    double StepSeconds() const noexcept { return _stepSeconds; }
    std::int32_t MaxCatchUpSteps() const noexcept { return _maxCatchUpSteps; }
    std::int64_t TotalStepCount() const noexcept { return _totalStepCount; }
    bool IsFrozen() const noexcept { return _isFrozen; }
    double AccumulatorSeconds() const noexcept { return _accumulatorSeconds; }
    // The smaller of 1 and AccumulatorSeconds / StepSeconds.
    double InterpolationAlpha() const noexcept;

    // Restarts the measurement with an empty accumulator, no steps, not frozen.
    void Reset();
    // Drops the time since the last reading and from now on; keeps the accumulator.
    void Freeze();
    // Restarts the measurement at this moment and unfreezes.
    void Resume();
    // Measures the time since the last reading and hands out the steps now due.
    FixedStepSchedule Advance();

private:
    double ReadClock() const;

    std::shared_ptr<IMonotonicClock> _clock;
    double _stepSeconds;
    std::int32_t _maxCatchUpSteps;
    double _maximumAcceptedDeltaSeconds;
    double _lastClockSeconds = 0.0;
    double _accumulatorSeconds = 0.0;
    std::int64_t _totalStepCount = 0;
    bool _isFrozen = false;
};

}  // namespace Quorvane::Pellowick::Foundation::Scheduling
