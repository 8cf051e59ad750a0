/*
 * Takes each rendered frame through the module host's phases on one thread, with fixed steps taken
 * from a scheduler that reads the shared clock. The constructor validates its arguments,
 * StartAsync brings the modules up and resets the scheduler, and from then on Tick does the work
 * while the host is Running. The pause calls freeze that scheduler and set the `_paused` flag that
 * Tick looks at before it accepts a frame. Dispose is final: later operations either raise or
 * quietly do nothing.
 */
#include "core/runtime/kernel/game_runtime_kernel.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/lifecycle/runtime_module_errors.hpp"

#include <cmath>

namespace Quorvane::Pellowick::Runtime {

using Foundation::Lifecycle::RuntimeModuleHost;
using Foundation::Lifecycle::RuntimeModuleHostState;
using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimeStopReason;
using Foundation::Lifecycle::RuntimeTickContext;
using Foundation::Scheduling::IMonotonicClock;
using Foundation::Scheduling::SuspensionAwareClock;
using Foundation::Threading::CancellationToken;
using Foundation::Threading::Task;

namespace {

constexpr const char* KernelName = "GameRuntimeKernel";

// The module host's start failure, its message followed by the causes under it ("Operation 'StartAsync' failed for
// module 'm': Cannot listen on 127.0.0.1:4100: address in use"), so whoever shows the failure shows why.
class RuntimeStartFailure final : public Foundation::Lifecycle::RuntimeModuleLifecycleException {
public:
    explicit RuntimeStartFailure(const Foundation::Lifecycle::RuntimeModuleLifecycleException& failure)
        : RuntimeModuleLifecycleException(failure), _message(failure.what()) {
        // Follows the InnerError links, at most eight deep so that a very long or circular chain
        // still ends. A full stop is removed before each join: "A failed." caused by "B broke"
        // reads "A failed: B broke". A cause that is not a Foundation::Error adds its text and
        // ends the walk, since it has no link to follow.
        std::exception_ptr cause = failure.InnerError();
        for (int depth = 0; cause && depth < 8; ++depth) {
            if (!_message.empty() && _message.back() == '.') {
                _message.pop_back();
            }
            _message += ": " + Foundation::ErrorMessage(cause);
            const auto* error = Foundation::ErrorAs<Foundation::Error>(cause);
            cause = error != nullptr ? error->InnerError() : nullptr;
        }
    }
    const char* what() const noexcept override { return _message.c_str(); }

private:
    std::string _message;
};

double StepSecondsFor(double serverTickRate) {
    // Written as a negation so that NaN, which fails the comparison, is refused along with zero
    // and negative rates. A rate of 20 gives a step of 1.0 / 20 = 0.05 s.
    if (!(serverTickRate > 0)) {
        throw Foundation::ArgumentOutOfRangeError("serverTickRate", serverTickRate,
                                                  "The server tick rate must be greater than zero.");
    }
    return 1.0 / serverTickRate;
}

// The constructor's own checks, in their order; the scheduler checks the rest.
std::unique_ptr<RuntimeModuleHost> CheckArguments(double serverTickRate, std::unique_ptr<RuntimeModuleHost> modules,
                                                  const std::shared_ptr<IMonotonicClock>& clock) {
    StepSecondsFor(serverTickRate);
    if (!modules) {
        throw Foundation::ArgumentNullError("modules");
    }
    if (!clock) {
        throw Foundation::ArgumentNullError("clock");
    }
    return modules;
}

}  // namespace

// Members are initialised in the order the class declares them, so CheckArguments sees `clock`
// before it is moved into `_clock`, and `_fixedSteps` must read the member because the parameter
// is empty by then. Reordering the fields would break this.
GameRuntimeKernel::GameRuntimeKernel(std::unique_ptr<RuntimeModuleHost> modules, std::shared_ptr<IMonotonicClock> clock,
                                     double serverTickRate, std::int32_t maxCatchUpTicksPerFrame,
                                     Gate authoritySessionActive, Gate authorityReplicationActive)
    : _modules(CheckArguments(serverTickRate, std::move(modules), clock)),
      _clock(std::move(clock)),
      _fixedSteps(_clock, StepSecondsFor(serverTickRate), maxCatchUpTicksPerFrame),
      _authoritySessionActive(std::move(authoritySessionActive)),
      _authorityReplicationActive(std::move(authorityReplicationActive)) {}

void GameRuntimeKernel::EnsureUsable(const char* operation) const {
    if (_disposed) {
        throw Foundation::ObjectDisposedError(KernelName);
    }
    _mainThread.EnsureMainThread(operation);
}

Task<void> GameRuntimeKernel::StartAsync(CancellationToken token) {
    EnsureUsable("StartAsync");
    // Only lifecycle failures are rewrapped with their causes; other exceptions leave through the
    // task unchanged. Either way Reset is not reached after a failed start.
    std::exception_ptr failure;
    try {
        co_await _modules->InitializeAsync(token);
        co_await _modules->StartAsync(token);
    } catch (const Foundation::Lifecycle::RuntimeModuleLifecycleException& error) {
        failure = std::make_exception_ptr(RuntimeStartFailure(error));
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    _fixedSteps.Reset();
}

void GameRuntimeKernel::TickPhase(RuntimePhase phase, const RuntimeTickContext& context) {
    _modules->Tick(phase, context);
}

void GameRuntimeKernel::Tick(double renderDeltaSeconds) {
    EnsureUsable("Tick");
    if (_paused || _modules->State() != RuntimeModuleHostState::Running) {
        return;
    }
    if (!std::isfinite(renderDeltaSeconds) || renderDeltaSeconds < 0) {
        throw Foundation::ArgumentOutOfRangeError("renderDeltaSeconds", renderDeltaSeconds,
                                                  "The frame time must be finite and not negative.");
    }
    double delta = renderDeltaSeconds;
    // The flag is used up only by a frame that really runs: a refused delta throws above and
    // leaves the zero-delta frame still owed.
    if (_justResumed) {
        _justResumed = false;
        delta = 0.0;
    }
    // Advance is called whether or not the gates are open, so steps that fall due behind a closed
    // gate are used up, not saved. TotalStepCount already includes this frame's steps: if steps 2
    // to 5 are due, TransportIngress sees tick index 5 before any of them has run.
    const auto schedule = _fixedSteps.Advance();
    const double elapsed = _clock->ElapsedSeconds();
    const RuntimeTickContext frame(_frameIndex, _fixedSteps.TotalStepCount(), delta, elapsed, false,
                                   schedule.InterpolationAlpha());

    TickPhase(RuntimePhase::TransportIngress, frame);
    TickPhase(RuntimePhase::ClientApplyEarly, frame);
    if (!_gameplayRestricted) {
        TickPhase(RuntimePhase::ClientIntent, frame);
    }
    // Both answers are settled here, before the steps, so a session that closes during the loop
    // loses its later steps but still gets its replication phase.
    const bool fixedTickOpen = !_authoritySessionActive || _authoritySessionActive();
    const bool replicationOpen = _authorityReplicationActive ? _authorityReplicationActive() : fixedTickOpen;
    if (fixedTickOpen) {
        TickPhase(RuntimePhase::ServerInboxSeal, frame);
        for (std::int32_t i = 0; i < schedule.StepCount(); ++i) {
            if (_authoritySessionActive && !_authoritySessionActive()) {
                break;  // the remaining steps of this frame are lost
            }
            // Step indices count from 1: with FirstStepIndex 0 and two steps due, the loop runs
            // ticks 1 and 2.
            const RuntimeTickContext step(_frameIndex, schedule.FirstStepIndex() + i + 1, schedule.StepSeconds(),
                                          elapsed, true, schedule.InterpolationAlpha());
            TickPhase(RuntimePhase::ServerFixedTick, step);
        }
    }
    if (replicationOpen) {
        TickPhase(RuntimePhase::ServerReplication, frame);
    }
    TickPhase(RuntimePhase::ClientApplyLate, frame);
    if (!_gameplayRestricted) {
        TickPhase(RuntimePhase::Presentation, frame);
    }
    _presentationCompleted.Raise(delta);
    TickPhase(RuntimePhase::TransportEgress, frame);
    TickPhase(RuntimePhase::Diagnostics, frame);
    // Reached only when nothing above threw, so a failed frame does not use up its index.
    ++_frameIndex;
}

void GameRuntimeKernel::NotifyApplicationPause(bool paused) {
    EnsureUsable("NotifyApplicationPause");
    if (paused == _paused) {
        return;
    }
    const auto suspensionAware = std::dynamic_pointer_cast<SuspensionAwareClock>(_clock);
    if (paused) {
        _paused = true;
        _fixedSteps.Freeze();
        if (suspensionAware) {
            suspensionAware->Suspend();
        }
        _modules->NotifyApplicationSuspending();
        return;
    }
    // The clock runs again before the modules are told, and the scheduler resumes last. `_paused`
    // is cleared only after all three, so if one of them throws the kernel stays paused and a
    // later call is not skipped as a repeat.
    if (suspensionAware) {
        suspensionAware->Resume();
    }
    _modules->NotifyApplicationResumed();
    _fixedSteps.Resume();
    _paused = false;
    _justResumed = true;
}

void GameRuntimeKernel::SetPaused(bool paused) {
    EnsureUsable("SetPaused");
    if (paused == _paused) {
        return;
    }
    _paused = paused;
    if (paused) {
        _fixedSteps.Freeze();
    } else {
        _fixedSteps.Resume();
    }
}

void GameRuntimeKernel::RestrictGameplay() {
    EnsureUsable("RestrictGameplay");
    _gameplayRestricted = true;
}

void GameRuntimeKernel::Stop(RuntimeStopReason reason) {
    if (_disposed) {
        return;
    }
    _mainThread.EnsureMainThread("Stop");
    _modules->Stop(reason);
}

Task<void> GameRuntimeKernel::ShutdownAsync(CancellationToken token) {
    if (_disposed) {
        return Foundation::Threading::CompletedTask();
    }
    // This method is not a coroutine, so a wrong-thread exception has to be turned into a failed
    // task by hand for callers to meet it through the task.
    try {
        _mainThread.EnsureMainThread("ShutdownAsync");
    } catch (...) {
        return Task<void>::FromError(std::current_exception());
    }
    return _modules->ShutdownAsync(token);
}

void GameRuntimeKernel::Dispose() {
    if (_disposed) {
        return;
    }
    _mainThread.EnsureMainThread("Dispose");
    _presentationCompleted.Clear();
    // Set before the host is disposed, so a nested Dispose returns at once and an exception from
    // the host does not reopen the kernel.
    _disposed = true;
    _modules->Dispose();
}

}  // namespace Quorvane::Pellowick::Runtime
