/*
 * Runs the hooks of a derived module behind checks of one state field and a few flags. Bring-up
 * steps and ticks demand exactly one state, while teardown steps accept any state that is not busy
 * and use their attempt flags to run once. ShutdownAsync and Dispose first stop a module that was
 * not stopped yet, hold back the error of that stop so that their own hook still runs, and raise
 * what was collected at the end. State and flags have no lock, so callers must not drive one
 * module from several threads at once.
 */
#include "core/foundation/lifecycle/runtime_module_base.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/lifecycle/runtime_module_validation.hpp"

namespace Quorvane::Pellowick::Foundation::Lifecycle {

using Threading::CancellationToken;
using Threading::Task;

// The checks run in the order id, mask, dependencies, and the first failure wins. The dependency
// check comes last because it needs the validated id to detect a module that names itself.
RuntimeModuleBase::RuntimeModuleBase(std::string moduleId, RuntimePhaseMask tickPhases,
                                     std::vector<std::string> dependencies)
    : _moduleId(RuntimeModuleValidation::ValidateModuleId(moduleId, "moduleId")), _tickPhases(tickPhases) {
    RuntimePhaseMaskExtensions::ValidateMask(tickPhases, "tickPhases");
    _dependencies = RuntimeModuleValidation::CopyAndValidateDependencies(_moduleId, dependencies, "dependencies");
}

// Leaves the state as it is, so a refused call does not fault the module and the right call can
// still follow.
void RuntimeModuleBase::ThrowExpected(const char* operation, RuntimeModuleState expected) const {
    throw InvalidOperationError("Module '" + _moduleId + "' cannot execute " + operation + " while in state " +
                                ToString(_state) + "; expected " + ToString(expected) + ".");
}

// Stop and Dispose also refuse a pending shutdown. ShutdownAsync passes false, because a repeated
// call has already returned on _shutdownAttempted before it gets here.
void RuntimeModuleBase::RefuseWhileBusy(const char* operation, bool refuseShuttingDown) const {
    const bool busy = _state == RuntimeModuleState::Initializing || _state == RuntimeModuleState::Starting ||
                      _state == RuntimeModuleState::Disposing ||
                      (refuseShuttingDown && _state == RuntimeModuleState::ShuttingDown);
    if (busy) {
        throw InvalidOperationError("Module '" + _moduleId + "' cannot execute " + operation + " while in state " +
                                    ToString(_state) + ".");
    }
}

// Hands the error back as a value so that the caller can go on to its own hook. Null means that
// the stop succeeded now or was attempted earlier.
std::exception_ptr RuntimeModuleBase::StopUnlessAttempted(RuntimeStopReason reason) {
    if (_stopAttempted) {
        return nullptr;
    }
    try {
        Stop(reason);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// A single error is rethrown unwrapped and keeps its type, so a cancelled shutdown still ends as
// cancelled. Two errors become one aggregate with the stop error first.
void RuntimeModuleBase::RaiseCombined(std::exception_ptr stopError, std::exception_ptr otherError,
                                      const char* operation) const {
    if (stopError && otherError) {
        throw AggregateError("Module '" + _moduleId + "' failed during " + operation + ".",
                             {std::move(stopError), std::move(otherError)});
    }
    if (stopError) {
        std::rethrow_exception(stopError);
    }
    if (otherError) {
        std::rethrow_exception(otherError);
    }
}

Task<void> RuntimeModuleBase::InitializeAsync(CancellationToken token) {
    if (_state != RuntimeModuleState::Created) {
        ThrowExpected("InitializeAsync", RuntimeModuleState::Created);
    }
    // Set before the first wait, so a second call made while the hook is pending fails the check
    // above.
    _state = RuntimeModuleState::Initializing;
    try {
        // Inside the try block, so a token cancelled beforehand also leaves the module Faulted,
        // without running the hook.
        token.ThrowIfCancellationRequested();
        co_await OnInitializeAsync(token);
    } catch (...) {
        _state = RuntimeModuleState::Faulted;
        throw;
    }
    // Set only once the hook has completed. Stop relies on it to decide whether OnStop may run.
    _initializeCompleted = true;
    _state = RuntimeModuleState::Initialized;
}

Task<void> RuntimeModuleBase::StartAsync(CancellationToken token) {
    if (_state != RuntimeModuleState::Initialized) {
        ThrowExpected("StartAsync", RuntimeModuleState::Initialized);
    }
    _state = RuntimeModuleState::Starting;
    try {
        token.ThrowIfCancellationRequested();
        co_await OnStartAsync(token);
    } catch (...) {
        _state = RuntimeModuleState::Faulted;
        throw;
    }
    _state = RuntimeModuleState::Running;
}

void RuntimeModuleBase::Tick(RuntimePhase phase, const RuntimeTickContext& context) {
    // The phase is checked before the state, so an undefined phase is reported as such in any
    // state. The mask comes last: a phase outside the mask still requires a running module.
    RuntimePhaseMaskExtensions::ValidatePhase(phase, "phase");
    if (_state != RuntimeModuleState::Running) {
        ThrowExpected("Tick", RuntimeModuleState::Running);
    }
    if (!RuntimePhaseMaskExtensions::HasBit(_tickPhases, phase)) {
        return;
    }
    try {
        OnTick(phase, context);
    } catch (...) {
        // Faulted refuses further ticks but is not a busy state, so the module can still be
        // stopped, shut down and disposed.
        _state = RuntimeModuleState::Faulted;
        throw;
    }
}

void RuntimeModuleBase::Stop(RuntimeStopReason reason) {
    if (_stopAttempted || _disposeAttempted) {
        return;
    }
    RefuseWhileBusy("Stop", true);
    // Set before the hook runs, so an OnStop that throws is not tried again.
    _stopAttempted = true;
    // Covers a module that was never initialised as well as one whose initialisation failed. Both
    // become Stopped without a hook call.
    if (!_initializeCompleted) {
        _state = RuntimeModuleState::Stopped;
        return;
    }
    _state = RuntimeModuleState::Stopping;
    try {
        OnStop(reason);
    } catch (...) {
        _state = RuntimeModuleState::Stopped;
        throw;
    }
    _state = RuntimeModuleState::Stopped;
}

Task<void> RuntimeModuleBase::ShutdownAsync(CancellationToken token) {
    if (_shutdownAttempted || _disposeAttempted) {
        co_return;
    }
    RefuseWhileBusy("ShutdownAsync", false);
    auto stopError = StopUnlessAttempted(RuntimeStopReason::Shutdown);
    _shutdownAttempted = true;
    _state = RuntimeModuleState::ShuttingDown;
    std::exception_ptr shutdownError;
    if (token.IsCancellationRequested()) {
        // Cancellation skips just the shutdown hook; the stop above has already run. The attempt
        // still counts, so a later call with a fresh token does nothing.
        shutdownError = std::make_exception_ptr(OperationCanceledError());
    } else {
        try {
            co_await OnShutdownAsync(token);
        } catch (...) {
            shutdownError = std::current_exception();
        }
    }
    _state = stopError || shutdownError ? RuntimeModuleState::Faulted : RuntimeModuleState::Shutdown;
    RaiseCombined(stopError, shutdownError, "stop and shutdown");
}

void RuntimeModuleBase::Dispose() {
    if (_disposeAttempted) {
        return;
    }
    RefuseWhileBusy("Dispose", true);
    // Must come before _disposeAttempted is set, because Stop returns at once when it sees that
    // flag and OnStop would be skipped.
    auto stopError = StopUnlessAttempted(RuntimeStopReason::Disposed);
    _disposeAttempted = true;
    _state = RuntimeModuleState::Disposing;
    std::exception_ptr disposeError;
    try {
        OnDispose();
    } catch (...) {
        disposeError = std::current_exception();
    }
    // The module counts as disposed even when a hook failed, and the state is final before the
    // error is raised.
    _state = RuntimeModuleState::Disposed;
    RaiseCombined(stopError, disposeError, "stop and dispose");
}

// The default hooks do nothing and the asynchronous ones return a completed task, so a derived
// module overrides just what it needs.
Task<void> RuntimeModuleBase::OnInitializeAsync(CancellationToken) { return Threading::CompletedTask(); }
Task<void> RuntimeModuleBase::OnStartAsync(CancellationToken) { return Threading::CompletedTask(); }
void RuntimeModuleBase::OnTick(RuntimePhase, const RuntimeTickContext&) {}
void RuntimeModuleBase::OnStop(RuntimeStopReason) {}
Task<void> RuntimeModuleBase::OnShutdownAsync(CancellationToken) { return Threading::CompletedTask(); }
void RuntimeModuleBase::OnDispose() {}

}  // namespace Quorvane::Pellowick::Foundation::Lifecycle
