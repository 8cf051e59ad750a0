#pragma once

// The contract of everything that takes part in a room's runtime.

#include "core/foundation/lifecycle/runtime_phase.hpp"
#include "core/foundation/lifecycle/runtime_tick_context.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/task.hpp"

#include <string>
#include <vector>

namespace Quorvane::Pellowick::Foundation::Lifecycle {

class IRuntimeModule {
public:
    virtual ~IRuntimeModule() = default;

    virtual std::string ModuleId() const = 0;
    // Modules that must be initialised and started before this one.
    virtual std::vector<std::string> Dependencies() const = 0;
    virtual RuntimePhaseMask TickPhases() const = 0;

    virtual Threading::Task<void> InitializeAsync(Threading::CancellationToken token) = 0;
    virtual Threading::Task<void> StartAsync(Threading::CancellationToken token) = 0;
    virtual void Tick(RuntimePhase phase, const RuntimeTickContext& context) = 0;
    virtual void Stop(RuntimeStopReason reason) = 0;
    virtual Threading::Task<void> ShutdownAsync(Threading::CancellationToken token) = 0;
    virtual void Dispose() = 0;
};

// Optionally implemented by modules that want to hear of application suspend and resume.
class IApplicationLifecycleParticipant {
public:
    virtual ~IApplicationLifecycleParticipant() = default;
    virtual void OnApplicationSuspending() = 0;
    virtual void OnApplicationResumed() = 0;
};

}  // namespace Quorvane::Pellowick::Foundation::Lifecycle
