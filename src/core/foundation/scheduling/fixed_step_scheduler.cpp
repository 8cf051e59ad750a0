/*
 * Adds the time between clock readings to an accumulator and takes whole steps out of it, carrying
 * the remainder to the next frame. Advance, Freeze, Resume and Reset share one baseline, the last
 * clock reading, and time skipped by moving it never becomes steps. Readings pass through
 * ReadClock before state changes, so a refused reading leaves the scheduler as it was.
 */
#include "core/foundation/scheduling/fixed_step_scheduler.hpp"

#include "core/foundation/errors.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Quorvane::Pellowick::Foundation::Scheduling {

FixedStepSchedule::FixedStepSchedule(std::int32_t stepCount, std::int64_t firstStepIndex, double stepSeconds,
                                     double observed, double accepted, double dropped, double interpolationAlpha,
                                     bool isFrozen) noexcept
    : _stepCount(stepCount),
      _firstStepIndex(firstStepIndex),
      _stepSeconds(stepSeconds),
      _observedDeltaSeconds(observed),
      _acceptedDeltaSeconds(accepted),
      _droppedDeltaSeconds(dropped),
      _interpolationAlpha(interpolationAlpha),
      _isFrozen(isFrozen) {}

std::int64_t FixedStepSchedule::GetStepIndex(std::int32_t offset) const {
    if (offset < 0 || offset >= _stepCount) {
        throw ArgumentOutOfRangeError("offset", offset,
                                      "The offset must be at least zero and less than the step count.");
    }
    return _firstStepIndex + offset;
}

FixedStepScheduler::FixedStepScheduler(std::shared_ptr<IMonotonicClock> clock, double stepSeconds,
                                       std::int32_t maxCatchUpSteps)
    : _clock(std::move(clock)), _stepSeconds(stepSeconds), _maxCatchUpSteps(maxCatchUpSteps) {
    if (!_clock) {
        throw ArgumentNullError("clock");
    }
    if (!std::isfinite(stepSeconds) || stepSeconds <= 0.0) {
        throw ArgumentOutOfRangeError("stepSeconds", stepSeconds,
                                      "The fixed step must be finite and greater than zero.");
    }
    if (maxCatchUpSteps < 1) {
        throw ArgumentOutOfRangeError("maxCatchUpSteps", maxCatchUpSteps,
                                      "At least one catch-up step must be allowed.");
    }
    // Needs both arguments checked first. Two finite values can still multiply to infinity, hence
    // the test on the product.
    _maximumAcceptedDeltaSeconds = static_cast<double>(maxCatchUpSteps) * stepSeconds;
    if (!std::isfinite(_maximumAcceptedDeltaSeconds)) {
        throw ArgumentOutOfRangeError("maxCatchUpSteps", maxCatchUpSteps,
                                      "The fixed step and catch-up limit produce an infinite time window.");
    }
    // Makes construction the start of measurement, so the first Advance does not count what the
    // clock showed before.
    _lastClockSeconds = ReadClock();
}

double FixedStepScheduler::InterpolationAlpha() const noexcept {
    return std::min(1.0, _accumulatorSeconds / _stepSeconds);
}

void FixedStepScheduler::Reset() {
    _lastClockSeconds = ReadClock();
    _accumulatorSeconds = 0.0;
    _totalStepCount = 0;
    _isFrozen = false;
}

void FixedStepScheduler::Freeze() {
    if (_isFrozen) {
        // Moving the baseline again would hide the frozen time so far from the next Advance, which
        // reports it as observed and dropped.
        return;
    }
    _lastClockSeconds = ReadClock();
    _isFrozen = true;
}

void FixedStepScheduler::Resume() {
    if (!_isFrozen) {
        return;
    }
    _lastClockSeconds = ReadClock();
    _isFrozen = false;
}

FixedStepSchedule FixedStepScheduler::Advance() {
    const double reading = ReadClock();
    if (reading < _lastClockSeconds) {
        throw InvalidOperationError("The supplied monotonic clock moved backwards.");
    }
    const double observed = reading - _lastClockSeconds;
    // Stored only after the backwards check, so a failed call keeps the old baseline. It also
    // moves while frozen, so frozen time is reported once and not handed out later.
    _lastClockSeconds = reading;

    if (_isFrozen) {
        return {0, _totalStepCount, _stepSeconds, observed, 0.0, observed, InterpolationAlpha(), true};
    }

    // With a step of 0.05 and a limit of 4, a gap of 1.0 s adds 0.2 to the accumulator and drops
    // 0.8.
    const double accepted = std::min(observed, _maximumAcceptedDeltaSeconds);
    _accumulatorSeconds += accepted;

    // Binary rounding can leave a full step just short: 0.15 - 0.1 is slightly below 0.05, and a
    // plain floor would give 0 steps instead of 1.
    const double tolerance = _stepSeconds * StepRoundingTolerance;
    // Compared as a double first so a huge quotient never reaches the integer conversion.
    const double wholeSteps = std::floor((_accumulatorSeconds + tolerance) / _stepSeconds);
    std::int32_t steps = 0;
    if (wholeSteps >= static_cast<double>(_maxCatchUpSteps)) {
        steps = _maxCatchUpSteps;
    } else if (wholeSteps >= 1.0) {
        steps = static_cast<std::int32_t>(wholeSteps);
    }

    const std::int64_t first = _totalStepCount;
    if (steps >= 1) {
        _totalStepCount += steps;
        _accumulatorSeconds -= _stepSeconds * static_cast<double>(steps);
        // A step granted through the tolerance leaves a tiny negative remainder. Clearing it keeps
        // the accumulator and the alpha from going below zero.
        if (_accumulatorSeconds > -tolerance && _accumulatorSeconds < 0.0) {
            _accumulatorSeconds = 0.0;
        }
    }
    return {steps, first, _stepSeconds, observed, accepted, observed - accepted, InterpolationAlpha(), false};
}

double FixedStepScheduler::ReadClock() const {
    const double reading = _clock->ElapsedSeconds();
    if (!std::isfinite(reading) || reading < 0.0) {
        throw InvalidOperationError("The monotonic clock returned an invalid elapsed time.");
    }
    return reading;
}

}  // namespace Quorvane::Pellowick::Foundation::Scheduling
