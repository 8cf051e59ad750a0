/*
 * Provides a real clock, a wrapper that can pause another clock, and a clock set by hand. The
 * wrapper subtracts the time spent suspended from its source's reading, while the manual clock
 * checks each new value before storing it, so a refused call changes nothing.
 */
#include "core/foundation/scheduling/monotonic_clock.hpp"

#include "core/foundation/errors.hpp"

#include <cmath>
#include <utility>

namespace Quorvane::Pellowick::Foundation::Scheduling {

namespace {

void RequireClockValue(double value, const char* paramName) {
    if (!std::isfinite(value) || value < 0.0) {
        throw ArgumentOutOfRangeError(paramName, value, "Clock values must be finite and non-negative.");
    }
}

}  // namespace

StopwatchMonotonicClock::StopwatchMonotonicClock() noexcept : _start(std::chrono::steady_clock::now()) {}

double StopwatchMonotonicClock::ElapsedSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
}

std::shared_ptr<SuspensionAwareClock> SuspensionAwareClock::Wrap(std::shared_ptr<IMonotonicClock> source) {
    if (!source) {
        throw ArgumentNullError("source");
    }
    // Avoids stacking wrappers. Callers that wrap the same SuspensionAwareClock share its
    // suspension state.
    if (auto existing = std::dynamic_pointer_cast<SuspensionAwareClock>(source)) {
        return existing;
    }
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<SuspensionAwareClock>(new SuspensionAwareClock(std::move(source)));
}

SuspensionAwareClock::SuspensionAwareClock(std::shared_ptr<IMonotonicClock> source) : _source(std::move(source)) {}

double SuspensionAwareClock::ElapsedSeconds() const {
    // Suspended at source time 10, it reads 10 throughout. After a resume at 14 the excluded time
    // is 4, so source time 15 reads as 11.
    return (_suspended ? _suspendedAt : _source->ElapsedSeconds()) - _excluded;
}

void SuspensionAwareClock::Suspend() {
    if (_suspended) {
        return;
    }
    // Read before the flag is set, so if the source throws, the clock keeps running.
    _suspendedAt = _source->ElapsedSeconds();
    _suspended = true;
}

void SuspensionAwareClock::Resume() {
    if (!_suspended) {
        return;
    }
    // Added to the earlier total, since the clock may be suspended more than once.
    _excluded += _source->ElapsedSeconds() - _suspendedAt;
    _suspended = false;
}

FakeMonotonicClock::FakeMonotonicClock(double initialSeconds) : _elapsedSeconds(initialSeconds) {
    RequireClockValue(initialSeconds, "initialSeconds");
}

void FakeMonotonicClock::Advance(double deltaSeconds) {
    RequireClockValue(deltaSeconds, "deltaSeconds");
    const double next = _elapsedSeconds + deltaSeconds;
    // Two finite values can still add up to infinity.
    if (!std::isfinite(next)) {
        throw ArgumentOutOfRangeError("deltaSeconds", deltaSeconds,
                                      "Advancing the clock would overflow its finite range.");
    }
    _elapsedSeconds = next;
}

void FakeMonotonicClock::Set(double elapsedSeconds) {
    RequireClockValue(elapsedSeconds, "elapsedSeconds");
    // Setting the current value again is allowed; only a smaller one is refused.
    if (elapsedSeconds < _elapsedSeconds) {
        throw ArgumentOutOfRangeError("elapsedSeconds", elapsedSeconds, "A monotonic clock cannot move backwards.");
    }
    _elapsedSeconds = elapsedSeconds;
}

}  // namespace Quorvane::Pellowick::Foundation::Scheduling
