#pragma once

// Monotonic time sources for the fixed-step scheduler.

#include <chrono>
#include <memory>

namespace Quorvane::Pellowick::Foundation::Scheduling {

// Seconds since an arbitrary origin; readings are finite, non-negative and never decrease.
class IMonotonicClock {
public:
    virtual ~IMonotonicClock() = default;
    virtual double ElapsedSeconds() const = 0;

protected:
    IMonotonicClock() = default;
    IMonotonicClock(const IMonotonicClock&) = default;
    IMonotonicClock& operator=(const IMonotonicClock&) = default;
};

// The platform's steady clock; reads 0 at construction.
class StopwatchMonotonicClock final : public IMonotonicClock {
public:
    StopwatchMonotonicClock() noexcept;
    double ElapsedSeconds() const override;

private:
    std::chrono::steady_clock::time_point _start;
};

// Leaves out the source time spent between Suspend and Resume, so its reading
// stands still during a suspension and never jumps across one.
class SuspensionAwareClock final : public IMonotonicClock {
public:
    // A source that already is a SuspensionAwareClock is returned itself; an
    // absent source raises ArgumentNullError naming "source".
    static std::shared_ptr<SuspensionAwareClock> Wrap(std::shared_ptr<IMonotonicClock> source);

    double ElapsedSeconds() const override;
    // Repeated calls in the same direction do nothing.
    void Suspend();
    void Resume();

private:
    explicit SuspensionAwareClock(std::shared_ptr<IMonotonicClock> source);

    std::shared_ptr<IMonotonicClock> _source;
    double _excluded = 0.0;
    double _suspendedAt = 0.0;
    bool _suspended = false;
};

// A clock moved only by hand. Values must be finite and non-negative.
class FakeMonotonicClock final : public IMonotonicClock {
public:
    explicit FakeMonotonicClock(double initialSeconds = 0.0);

    double ElapsedSeconds() const override { return _elapsedSeconds; }
    void Advance(double deltaSeconds);
    // Refuses a value below the current reading.
    void Set(double elapsedSeconds);

private:
    double _elapsedSeconds;
};

}  // namespace Quorvane::Pellowick::Foundation::Scheduling
