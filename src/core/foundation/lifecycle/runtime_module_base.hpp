#pragma once

// The base of every runtime module: a guarded state machine around hooks.
//
// Normal path: Created, Initializing, Initialized, Starting, Running, Stopping,
// Stopped, ShuttingDown, Shutdown, Disposing, Disposed; Faulted when a hook
// fails during initialisation, start or a tick, or shutdown met an error.
// OnStop runs at most once and only after a completed initialisation;
// OnShutdownAsync and OnDispose run at most once each, also for a module whose
// initialisation failed or never began. The asynchronous operations report
// every error through their task; Tick, Stop and Dispose raise directly.
// A destructor does not dispose: owners call Dispose.

#include "core/foundation/lifecycle/runtime_module.hpp"

#include <string>
#include <vector>

namespace Quorvane::Pellowick::Foundation::Lifecycle {

class RuntimeModuleBase : public IRuntimeModule {
public:
    std::string ModuleId() const final { return _moduleId; }
    std::vector<std::string> Dependencies() const final { return _dependencies; }
    RuntimePhaseMask TickPhases() const final { return _tickPhases; }
    RuntimeModuleState State() const noexcept { return _state; }

    Threading::Task<void> InitializeAsync(Threading::CancellationToken token) final;
    Threading::Task<void> StartAsync(Threading::CancellationToken token) final;
    void Tick(RuntimePhase phase, const RuntimeTickContext& context) final;
    void Stop(RuntimeStopReason reason) final;
    Threading::Task<void> ShutdownAsync(Threading::CancellationToken token) final;
    void Dispose() final;

protected:
    // Raises the validation errors of the id, the mask and the dependencies.
    RuntimeModuleBase(std::string moduleId, RuntimePhaseMask tickPhases, std::vector<std::string> dependencies = {});

    virtual Threading::Task<void> OnInitializeAsync(Threading::CancellationToken token);
    virtual Threading::Task<void> OnStartAsync(Threading::CancellationToken token);
    virtual void OnTick(RuntimePhase phase, const RuntimeTickContext& context);
    virtual void OnStop(RuntimeStopReason reason);
    virtual Threading::Task<void> OnShutdownAsync(Threading::CancellationToken token);
    virtual void OnDispose();

private:
    [[noreturn]] void ThrowExpected(const char* operation, RuntimeModuleState expected) const;
    void RefuseWhileBusy(const char* operation, bool refuseShuttingDown) const;
    std::exception_ptr StopUnlessAttempted(RuntimeStopReason reason);
    void RaiseCombined(std::exception_ptr stopError, std::exception_ptr otherError, const char* operation) const;

    std::string _moduleId;
    RuntimePhaseMask _tickPhases;
    std::vector<std::string> _dependencies;
    RuntimeModuleState _state = RuntimeModuleState::Created;
    bool _initializeCompleted = false;
    bool _stopAttempted = false;
    bool _shutdownAttempted = false;
    bool _disposeAttempted = false;
};

}  // namespace Quorvane::Pellowick::Foundation::Lifecycle
