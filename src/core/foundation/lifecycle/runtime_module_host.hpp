#pragma once

// Owns the modules of one room's runtime and drives them as one unit.
//
// Order: among the modules whose dependencies are all placed, the one registered
// first comes next. Initialisation, start and ticks run in that order; stop and
// shutdown in reverse order of completed initialisation; disposal and suspend
// notices in reverse order; resume notices in order. A failure cleans up what
// was brought up, records the stop reason and reports one
// RuntimeModuleLifecycleException. Each per-module clean-up step happens at most
// once, however many paths reach it. The destructor does not dispose: owners
// call ShutdownAsync (optional) and Dispose.

#include "core/foundation/lifecycle/runtime_module.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Foundation::Lifecycle {

// The host moves through the same states as a module.
using RuntimeModuleHostState = RuntimeModuleState;

class RuntimeModuleHost {
public:
    // Modules in registration order. Raises ArgumentError for a null entry, an
    // invalid or repeated id, an invalid mask or dependency list, and
    // RuntimeModuleDependencyException for a missing dependency or a cycle.
    explicit RuntimeModuleHost(std::vector<std::shared_ptr<IRuntimeModule>> modules);
    RuntimeModuleHost(const RuntimeModuleHost&) = delete;
    RuntimeModuleHost& operator=(const RuntimeModuleHost&) = delete;

    RuntimeModuleHostState State() const noexcept { return _state; }
    // Absent until the first stop; then that stop's reason for good.
    std::optional<RuntimeStopReason> StopReason() const noexcept { return _stopReason; }
    const std::vector<std::shared_ptr<IRuntimeModule>>& OrderedModules() const noexcept { return _orderedModules; }

    // The first module in execution order that is a T, or null.
    template <class T>
    std::shared_ptr<T> FindModule() const {
        for (const auto& module : _orderedModules) {
            if (auto typed = std::dynamic_pointer_cast<T>(module)) {
                return typed;
            }
        }
        return nullptr;
    }

    Threading::Task<void> InitializeAsync(Threading::CancellationToken token);
    Threading::Task<void> StartAsync(Threading::CancellationToken token);
    void Tick(RuntimePhase phase, const RuntimeTickContext& context);
    void Stop(RuntimeStopReason reason);
    void NotifyApplicationSuspending();
    void NotifyApplicationResumed();
    Threading::Task<void> ShutdownAsync(Threading::CancellationToken token);
    void Dispose();

private:
    struct ModuleNode {
        std::shared_ptr<IRuntimeModule> Module;
        IApplicationLifecycleParticipant* Participant;
        std::string ModuleId;
        RuntimePhaseMask TickPhases;
        std::vector<std::string> Dependencies;
        std::int32_t RegistrationIndex;
        std::int32_t RemainingDependencyCount = 0;
        std::vector<ModuleNode*> Dependents;
    };
    using Errors = std::vector<std::exception_ptr>;

    [[noreturn]] void ThrowExpected(const char* operation, RuntimeModuleHostState expected) const;
    bool IsBusy(bool includeShuttingDown) const noexcept;

    Threading::Task<void> BringUpAsync(bool initialize, Threading::CancellationToken token);
    Threading::Task<void> CleanupInitializationFailureAsync(ModuleNode* current, Errors& errors);
    Threading::Task<void> CleanupInitializedModulesAsync(RuntimeStopReason reason, Errors& errors);
    Errors StopCore(RuntimeStopReason reason);

    void AttemptStop(ModuleNode& node, RuntimeStopReason reason, Errors& errors);
    Threading::Task<void> AttemptShutdownAsync(ModuleNode& node, Threading::CancellationToken token, Errors& errors);
    void AttemptDispose(ModuleNode& node, Errors& errors);
    static void ThrowCleanupErrors(const char* operation, Errors errors);

    std::vector<std::unique_ptr<ModuleNode>> _nodes;  // registration order; owns the nodes
    std::vector<ModuleNode*> _orderedNodes;
    std::vector<std::shared_ptr<IRuntimeModule>> _orderedModules;
    std::vector<ModuleNode*> _initializedNodes;
    std::set<std::string> _stoppedModuleIds;
    std::set<std::string> _shutdownModuleIds;
    std::set<std::string> _disposedModuleIds;
    bool _stopAttempted = false;
    bool _shutdownAttempted = false;
    bool _disposeAttempted = false;
    RuntimeModuleHostState _state = RuntimeModuleHostState::Created;
    std::optional<RuntimeStopReason> _stopReason;
};

}  // namespace Quorvane::Pellowick::Foundation::Lifecycle
