/*
 * Turns each fixed step into business time in two stages: OnTick captures it as a pending step
 * with its phase, flags and observers, and FlushPendingStep applies that step to the runtime and
 * raises the clock events. The gate is asked again after the flush, the starting event and the
 * ticked event, because their handlers may close it. A step stopped before capture only adds its
 * time to the carry counters. Opening, closing or restoring a day through the module ends in
 * ResetTiming, which ties the fractional clock back to the runtime's whole milliseconds.
 */
#include "features/customers/day/customer_day_runtime_module.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimePhaseMask;
using Foundation::Lifecycle::RuntimeTickContext;

namespace {

// The largest std::int32_t as a double; steps and clock targets are held to it so that their casts
// to 32 bits stay in range.
constexpr double MaximumStepMilliseconds = 2147483647.0;

// Checks the pointer inside the initializer list, before the constructor body dereferences it to
// subscribe.
std::shared_ptr<CustomerDayAuthorityRuntime> Required(std::shared_ptr<CustomerDayAuthorityRuntime> runtime) {
    if (!runtime) {
        throw Foundation::ArgumentNullError("runtime");
    }
    return runtime;
}

}  // namespace

CustomerDayRuntimeModule::CustomerDayRuntimeModule(std::shared_ptr<CustomerDayAuthorityRuntime> runtime,
                                                   std::string moduleId)
    : RuntimeModuleBase(std::move(moduleId), RuntimePhaseMask::ServerFixedTick | RuntimePhaseMask::ServerReplication,
                        {std::string(AuthorityServerModuleId)}),
      _runtime(Required(std::move(runtime))) {
    // Resetting on the event covers each opening the runtime announces, so OpenPreparedDay needs
    // no reset of its own. The handler holds this, so OnDispose releases the subscription.
    _dayOpened = _runtime->DayOpened().Subscribe([this](const CustomerArrivalSchedule&) { ResetTiming(); });
}

CustomerDaySaveDto CustomerDayRuntimeModule::CaptureSave() {
    if (_pending) {
        throw Foundation::InvalidOperationError("Finish admitted customer simulation before capturing a checkpoint.");
    }
    return _runtime->CaptureSave();
}

// The reset must follow the restore, because it reads the runtime's elapsed milliseconds as the
// new start of the fractional clock.
void CustomerDayRuntimeModule::RestoreSave(const CustomerDaySaveDto& save) {
    _runtime->RestoreSave(save);
    ResetTiming();
}

void CustomerDayRuntimeModule::OpenPreparedDay(std::shared_ptr<const StoreDay::Server::IPreparedCustomerDay> prepared) {
    _runtime->OpenPreparedDay(prepared);
}

void CustomerDayRuntimeModule::OpenDay(std::int32_t, std::int32_t, std::int32_t variationPercent,
                                       std::uint64_t daySeed) {
    OpenPreparedDay(_runtime->PrepareDay(variationPercent, daySeed, 1));
}

// Timing is reset only when the runtime reports that it closed the day; a refused call leaves a
// pending step and carried time alone.
bool CustomerDayRuntimeModule::CloseDay() {
    const bool closed = _runtime->CloseDay();
    if (closed) {
        ResetTiming();
    }
    return closed;
}

// Leaves _untickedMilliseconds alone: a day change drops time meant for the customers and the
// business clock, while SimulationTicked subscribers still receive theirs.
void CustomerDayRuntimeModule::ResetTiming() {
    _pending.reset();
    DropCarriedStep();
    _elapsedMillisecondsExact = _runtime->ElapsedMilliseconds();
}

void CustomerDayRuntimeModule::OnTick(RuntimePhase phase, const RuntimeTickContext& context) {
    if (phase == RuntimePhase::ServerReplication) {
        // Applies a waiting step here only while new steps are paused, so that a checkpoint need
        // not wait for the next fixed step; otherwise OnTick's fixed phase applies it.
        if (NewSimulationPaused() && _pending && CanAdvance()) {
            FlushPendingStep();
        }
        return;
    }
    if (!context.IsFixedStep()) {
        throw Foundation::InvalidOperationError("Customer simulation requires a fixed-step context.");
    }
    const double milliseconds = context.DeltaSeconds() * 1000.0;
    // NaN needs its own test, since comparing it with the maximum is false. A finite negative step
    // passes and counts as zero below.
    if (std::isnan(milliseconds) || std::isinf(milliseconds) || milliseconds > MaximumStepMilliseconds) {
        throw Foundation::ArgumentOutOfRangeError("context", "Invalid simulation step.");
    }
    const double exact = std::max(0.0, milliseconds);
    const auto rounded = static_cast<std::int32_t>(std::round(exact));
    // A step that raises no SimulationTicked (the gate closed, often by the plans its own deferred step or other
    // features queued, or a checkpoint waiting) hands its time to the next capture and raise: neither the customers'
    // and the business clock nor the subscribers' clocks lose anything.
    if (!CanAdvance()) {
        CarryUnticked(rounded, exact);
        return;
    }
    // The older step goes first, and before the pause is checked, so a pause cannot keep it
    // pending while the gate is open.
    if (_pending) {
        FlushPendingStep();
        if (!CanAdvance()) {
            CarryUnticked(rounded, exact);
            return;
        }
    }
    if (NewSimulationPaused()) {
        CarryUnticked(rounded, exact);
        return;
    }
    _simulationStarting->Raise();
    if (!CanAdvance()) {
        CarryUnticked(rounded, exact);
        return;
    }

    const CustomerBusinessDayState state = _runtime->State();
    if (state == CustomerBusinessDayState::Open || state == CustomerBusinessDayState::Closing) {
        PendingStep step;
        step.CustomerMilliseconds = static_cast<std::int32_t>(
            std::min<std::int64_t>(std::int64_t{rounded} + _carriedStepMilliseconds, MaximumTickedMilliseconds));
        step.ExactMilliseconds = std::min(MaximumStepMilliseconds, exact + _carriedStepExactMilliseconds);
        step.ClockAnchor = _runtime->ElapsedMilliseconds();
        step.Phase = state;
        step.AdmissionsPaused = _runtime->AdmissionsPaused();
        // Fixed at capture: a first natural customer who arrives while this step is applied makes
        // only later steps eligible.
        step.GuardDutyEligible = state == CustomerBusinessDayState::Open && !step.AdmissionsPaused &&
                                 _runtime->HasNaturalCustomerArrivedThisDay();
        // Stored before the factories are asked, so HasPendingSimulation is already true and
        // CaptureSave already refuses while they run.
        _pending = std::move(step);
        if (_pending->GuardDutyEligible && CaptureGuardDutyStep) {
            _pending->GuardDutyObserver = CaptureGuardDutyStep();
        }
        if (state == CustomerBusinessDayState::Open && !_pending->AdmissionsPaused && CaptureNormalAdmissionsStep) {
            _pending->NormalAdmissionsObserver = CaptureNormalAdmissionsStep();
        }
        if (CaptureOperatingStep) {
            _pending->OperatingObserver = CaptureOperatingStep();
        }
    }
    // Uses its own counter because it can differ from the customers' carry: after 100 ms carried
    // before an opening, a 50 ms step raises 150 here but gives the customers 50.
    const auto ticked = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{rounded} + _untickedMilliseconds, MaximumTickedMilliseconds));
    _untickedMilliseconds = 0;
    DropCarriedStep();  // taken by the step just captured, or a closed day's time that no clock counts
    _simulationTicked.Raise(ticked);
    if (CanAdvance()) {
        FlushPendingStep();
    }
}

// The sums are made in 64 bits and then capped, so a long closed gate saturates the counters
// instead of overflowing them.
void CustomerDayRuntimeModule::CarryUnticked(std::int32_t milliseconds, double exactMilliseconds) noexcept {
    _untickedMilliseconds = std::min<std::int64_t>(_untickedMilliseconds + milliseconds, MaximumTickedMilliseconds);
    _carriedStepMilliseconds =
        std::min<std::int64_t>(_carriedStepMilliseconds + milliseconds, MaximumTickedMilliseconds);
    _carriedStepExactMilliseconds =
        std::min(MaximumStepMilliseconds, _carriedStepExactMilliseconds + exactMilliseconds);
}

void CustomerDayRuntimeModule::DropCarriedStep() noexcept {
    _carriedStepMilliseconds = 0;
    _carriedStepExactMilliseconds = 0.0;
}

void CustomerDayRuntimeModule::FlushPendingStep() {
    if (!_pending) {
        return;
    }
    if (_runtime->State() != _pending->Phase || _runtime->ElapsedMilliseconds() != _pending->ClockAnchor) {
        ResetTiming();  // the day was closed, reopened or restored meanwhile
        return;
    }
    // The step is applied from its own value: a handler that resets the timing drops only what is left of it. Its
    // observers are moved out (nothing reads them from the pending step again); the pending step stays until the
    // end, as before.
    const PendingStep step = std::move(*_pending);
    std::int32_t advanced = 0;
    if (step.Phase == CustomerBusinessDayState::Open) {
        const std::int32_t start = _runtime->ElapsedMilliseconds();
        // The fractional clock may not fall behind the runtime's clock, or the target could lie
        // before the time already reached.
        const double base = std::max(_elapsedMillisecondsExact, static_cast<double>(start));
        _elapsedMillisecondsExact = base + step.ExactMilliseconds;
        // The small addend keeps a sum such as 49.9999999 from flooring to 49. Steps of 16.667 ms
        // give targets 16, 33 and 50, since the unfloored sum is kept.
        const double target = std::min(MaximumStepMilliseconds, std::floor(base + step.ExactMilliseconds + 0.000001));
        _runtime->AdvanceSimulationTo(static_cast<std::int32_t>(target), step.AdmissionsPaused);
        // Measured rather than taken from the step, because the runtime may stop at the end of the
        // day: 30 ms before it, a 50 ms step advances 30.
        advanced = _runtime->ElapsedMilliseconds() - start;
        if (_runtime->State() != CustomerBusinessDayState::Open) {
            _elapsedMillisecondsExact = _runtime->ElapsedMilliseconds();
        }
    }
    _customersTicked.Raise(step.CustomerMilliseconds);
    if (step.OperatingObserver) {
        step.OperatingObserver(step.CustomerMilliseconds);
    }
    // Stays zero for a Closing step or one that completes no whole millisecond; the fraction
    // remains in the exact clock and counts later.
    if (advanced >= 1) {
        _businessClockAdvanced.Raise(advanced);
        if (!step.AdmissionsPaused) {
            _normalAdmissionsClockAdvanced.Raise(advanced);
            if (step.NormalAdmissionsObserver) {
                step.NormalAdmissionsObserver(advanced);
            }
        }
        if (step.GuardDutyEligible) {
            _guardDutyClockAdvanced.Raise(advanced);
            if (step.GuardDutyObserver) {
                step.GuardDutyObserver(advanced);
            }
        }
    }
    // Cleared last, so CaptureSave still refuses when a handler or observer of this step calls it.
    _pending.reset();
}

void CustomerDayRuntimeModule::OnDispose() {
    _dayOpened.Reset();
    CaptureNormalAdmissionsStep = nullptr;
    CaptureOperatingStep = nullptr;
    CaptureGuardDutyStep = nullptr;
    // A fresh event drops the subscribers still held elsewhere. The old one is destroyed, so a
    // reference taken earlier from SimulationStarting() must not be used afterwards.
    _simulationStarting = std::make_unique<Foundation::Event<>>();
    PauseNewSimulation = nullptr;
    _pending.reset();
    _untickedMilliseconds = 0;
    DropCarriedStep();
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
