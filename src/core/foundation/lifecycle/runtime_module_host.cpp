/*
 * Runs a set of modules as one unit. The constructor validates them and sorts them by dependency;
 * bring-up and ticks follow that order, and teardown goes through it backwards, so a module is
 * torn down before those it depends on. A failed bring-up cleans up before it raises its error,
 * and a failed tick stops the modules first. Teardown passes through three Attempt helpers, which
 * remember the module ids they have handled, so a module gets each call at most once whichever
 * path leads there. They collect errors instead of raising them, so one failing module does not
 * keep the others from being cleaned up.
 */
#include "core/foundation/lifecycle/runtime_module_host.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/lifecycle/runtime_module_errors.hpp"
#include "core/foundation/lifecycle/runtime_module_validation.hpp"

#include <array>
#include <map>

namespace Quorvane::Pellowick::Foundation::Lifecycle {

using Threading::CancellationToken;
using Threading::Task;
using State = RuntimeModuleHostState;

namespace {

// Call this only from inside a catch handler: it takes the exception being handled as the inner
// error.
std::exception_ptr CreateCleanupException(const char* operation, const std::string& moduleId) {
    return std::make_exception_ptr(InvalidOperationError(
        std::string("Cleanup operation '") + operation + "' failed for module '" + moduleId + "'.",
        std::current_exception()));
}

}  // namespace

// Works in three passes: collect and validate the modules, link them by dependency, then sort
// them. An error in any pass leaves no host behind.
RuntimeModuleHost::RuntimeModuleHost(std::vector<std::shared_ptr<IRuntimeModule>> modules) {
    std::map<std::string, ModuleNode*> byId;
    for (auto& module : modules) {
        if (!module) {
            throw ArgumentError("The module collection cannot contain null entries.", "modules");
        }
        auto id = module->ModuleId();
        RuntimeModuleValidation::ValidateModuleId(id, "modules");
        if (byId.contains(id)) {
            throw ArgumentError("Runtime module ID '" + id + "' is registered more than once.", "modules");
        }
        const auto phases = module->TickPhases();
        RuntimePhaseMaskExtensions::ValidateMask(phases, "modules");
        auto dependencies = RuntimeModuleValidation::CopyAndValidateDependencies(id, module->Dependencies(), "modules");
        // Null for a module that does not take part in suspend and resume. The raw pointer stays
        // valid because the node takes over a shared reference to the same object.
        auto* participant = dynamic_cast<IApplicationLifecycleParticipant*>(module.get());
        // Each node has its own allocation, so its address stays fixed while _nodes grows; byId,
        // Dependents and _orderedNodes keep raw pointers to it. The current size serves as the
        // registration index.
        _nodes.push_back(std::make_unique<ModuleNode>(ModuleNode{std::move(module), participant, id, phases,
                                                                 std::move(dependencies),
                                                                 static_cast<std::int32_t>(_nodes.size()), 0, {}}));
        byId.emplace(std::move(id), _nodes.back().get());
    }

    // A separate pass after all modules are known, so a module may depend on one that comes later
    // in the list.
    for (auto& node : _nodes) {
        for (const auto& dependency : node->Dependencies) {
            auto found = byId.find(dependency);
            if (found == byId.end()) {
                throw RuntimeModuleDependencyException(
                    "Module '" + node->ModuleId + "' requires missing module '" + dependency + "'.",
                    {node->ModuleId, dependency});
            }
            ++node->RemainingDependencyCount;
            found->second->Dependents.push_back(node.get());
        }
    }

    // Holds the registration indices of modules with no open dependency. The set is sorted, so
    // among ready modules the earliest registered goes first and the order is repeatable. With A
    // (0) depending on C, B (1) and C (2), the set starts as {1, 2}; B is taken, then C, which
    // releases A, giving B, C, A.
    std::set<std::int32_t> ready;
    for (auto& node : _nodes) {
        if (node->RemainingDependencyCount == 0) {
            ready.insert(node->RegistrationIndex);
        }
    }
    while (!ready.empty()) {
        auto* node = _nodes[static_cast<std::size_t>(*ready.begin())].get();
        ready.erase(ready.begin());
        _orderedNodes.push_back(node);
        for (auto* dependent : node->Dependents) {
            if (--dependent->RemainingDependencyCount == 0) {
                ready.insert(dependent->RegistrationIndex);
            }
        }
    }

    // Modules on a cycle never reach a count of zero and so never become ready. The list also
    // names modules that merely depend on a cycle: if A and B need each other and C needs A, it
    // reads "A, B, C".
    if (_orderedNodes.size() != _nodes.size()) {
        std::vector<std::string> blocked;
        std::string joined;
        for (auto& node : _nodes) {
            if (node->RemainingDependencyCount >= 1) {
                joined += (blocked.empty() ? "" : ", ") + node->ModuleId;
                blocked.push_back(node->ModuleId);
            }
        }
        throw RuntimeModuleDependencyException(
            "The runtime module graph contains a dependency cycle: " + joined + ".", std::move(blocked));
    }
    for (auto* node : _orderedNodes) {
        _orderedModules.push_back(node->Module);
    }
}

void RuntimeModuleHost::ThrowExpected(const char* operation, RuntimeModuleHostState expected) const {
    throw InvalidOperationError(std::string("The runtime module host cannot execute ") + operation +
                                " while in state " + ToString(_state) + "; expected " + ToString(expected) + ".");
}

// ShutdownAsync passes false, since a repeated call during a pending shutdown has already returned
// on its attempt flag.
bool RuntimeModuleHost::IsBusy(bool includeShuttingDown) const noexcept {
    return _state == State::Initializing || _state == State::Starting || _state == State::Disposing ||
           (includeShuttingDown && _state == State::ShuttingDown);
}

Task<void> RuntimeModuleHost::InitializeAsync(CancellationToken token) {
    if (_state != State::Created) {
        ThrowExpected("InitializeAsync", State::Created);
    }
    co_await BringUpAsync(true, token);
}

Task<void> RuntimeModuleHost::StartAsync(CancellationToken token) {
    if (_state != State::Initialized) {
        ThrowExpected("StartAsync", State::Initialized);
    }
    co_await BringUpAsync(false, token);
}

// Initialises or starts every module in order; on failure cleans up and
// raises for the module that was current.
Task<void> RuntimeModuleHost::BringUpAsync(bool initialize, CancellationToken token) {
    // Set before the first wait, so an overlapping call is refused by the caller's state check.
    _state = initialize ? State::Initializing : State::Starting;
    // Stays null if the token is cancelled before the first module is reached; the failure then
    // belongs to the host as a whole.
    ModuleNode* current = nullptr;
    std::exception_ptr failure;
    try {
        token.ThrowIfCancellationRequested();
        for (auto* node : _orderedNodes) {
            // Set before the token check, so a cancellation between two modules is attributed to
            // the next one. During initialisation that module is then cleaned up too, although its
            // InitializeAsync was not called.
            current = node;
            token.ThrowIfCancellationRequested();
            if (initialize) {
                co_await node->Module->InitializeAsync(token);
                // Added only after success. A module that fails is not in this list and reaches
                // the cleanup through current instead.
                _initializedNodes.push_back(node);
            } else {
                co_await node->Module->StartAsync(token);
            }
        }
    } catch (...) {
        // The error is kept for later because C++ does not allow co_await inside a catch handler,
        // and the cleanup has to wait for tasks.
        failure = std::current_exception();
    }
    if (!failure) {
        _state = initialize ? State::Initialized : State::Running;
        co_return;
    }

    const auto reason = initialize ? RuntimeStopReason::InitializationFailed : RuntimeStopReason::StartFailed;
    // The cleanup below does the stopping, so a later Stop on the host has nothing left to do.
    _stopAttempted = true;
    _stopReason = reason;
    Errors cleanupErrors;
    // A module that fails to initialise needs its own cleanup ahead of the others. When starting
    // fails, all modules are already in _initializedNodes, the failing one included.
    if (initialize) {
        co_await CleanupInitializationFailureAsync(current, cleanupErrors);
    } else {
        co_await CleanupInitializedModulesAsync(reason, cleanupErrors);
    }
    _state = State::Faulted;
    // A cancellation with no cleanup errors is passed on as it is, so the task ends as cancelled.
    // With cleanup errors it is wrapped, since the bare cancellation could not carry them.
    if (cleanupErrors.empty() && ErrorIs<OperationCanceledError>(failure)) {
        std::rethrow_exception(failure);
    }
    throw RuntimeModuleLifecycleException(initialize ? "InitializeAsync" : "StartAsync",
                                          current ? std::optional<std::string>(current->ModuleId) : std::nullopt,
                                          failure, std::move(cleanupErrors));
}

Task<void> RuntimeModuleHost::CleanupInitializationFailureAsync(ModuleNode* current, Errors& errors) {
    if (current != nullptr) {
        AttemptStop(*current, RuntimeStopReason::InitializationFailed, errors);
        // Uses an empty token, because the caller's token may be the very reason for the cleanup
        // and would make modules skip their shutdown.
        co_await AttemptShutdownAsync(*current, CancellationToken::None(), errors);
        AttemptDispose(*current, errors);
    }
    co_await CleanupInitializedModulesAsync(RuntimeStopReason::InitializationFailed, errors);
}

// Takes one module through stop, shutdown and disposal before it turns to the one before it.
// ShutdownAsync differs: there all modules are stopped before the first is shut down.
Task<void> RuntimeModuleHost::CleanupInitializedModulesAsync(RuntimeStopReason reason, Errors& errors) {
    for (auto it = _initializedNodes.rbegin(); it != _initializedNodes.rend(); ++it) {
        AttemptStop(**it, reason, errors);
        co_await AttemptShutdownAsync(**it, CancellationToken::None(), errors);
        AttemptDispose(**it, errors);
    }
}

void RuntimeModuleHost::Tick(RuntimePhase phase, const RuntimeTickContext& context) {
    // The state is checked before the phase here, so a host that is not running reports its state
    // even for an undefined phase.
    if (_state != State::Running) {
        ThrowExpected("Tick", State::Running);
    }
    RuntimePhaseMaskExtensions::ValidatePhase(phase, "phase");
    for (auto* node : _orderedNodes) {
        // Uses the mask read in the constructor, so a module that reports other phases later is
        // not noticed.
        if (!RuntimePhaseMaskExtensions::HasBit(node->TickPhases, phase)) {
            continue;
        }
        try {
            node->Module->Tick(phase, context);
        } catch (...) {
            auto failure = std::current_exception();
            // The first failure ends the phase: later modules get no tick, and all are stopped in
            // reverse order. StopCore leaves the state at Stopped, so Faulted has to be set after
            // it.
            auto stopErrors = StopCore(RuntimeStopReason::RuntimeFault);
            _state = State::Faulted;
            throw RuntimeModuleLifecycleException("Tick", node->ModuleId, failure, std::move(stopErrors));
        }
    }
}

// Stops just the modules that completed their initialisation. The first reason recorded is kept,
// and errors are returned so that the caller can decide how to raise them.
RuntimeModuleHost::Errors RuntimeModuleHost::StopCore(RuntimeStopReason reason) {
    _stopAttempted = true;
    if (!_stopReason) {
        _stopReason = reason;
    }
    _state = State::Stopping;
    Errors errors;
    for (auto it = _initializedNodes.rbegin(); it != _initializedNodes.rend(); ++it) {
        AttemptStop(**it, reason, errors);
    }
    _state = State::Stopped;
    return errors;
}

void RuntimeModuleHost::Stop(RuntimeStopReason reason) {
    // Also true after a failed bring-up or tick, where the modules have already been stopped.
    if (_stopAttempted || _state == State::Disposed) {
        return;
    }
    if (IsBusy(true)) {
        throw InvalidOperationError("The runtime module host cannot stop while in state " + ToString(_state) + ".");
    }
    ThrowCleanupErrors("Stop", StopCore(reason));
}

Task<void> RuntimeModuleHost::ShutdownAsync(CancellationToken token) {
    if (_shutdownAttempted || _state == State::Disposed) {
        co_return;
    }
    if (IsBusy(false)) {
        throw InvalidOperationError("The runtime module host cannot shut down while in state " + ToString(_state) +
                                    ".");
    }
    Errors errors;
    // After a failed tick the stop is already done, and just the shutdown remains.
    if (!_stopAttempted) {
        errors = StopCore(RuntimeStopReason::Shutdown);
    }
    _shutdownAttempted = true;
    _state = State::ShuttingDown;
    for (auto it = _initializedNodes.rbegin(); it != _initializedNodes.rend(); ++it) {
        // Here the caller's token is passed on. A cancelled token does not end the loop: the
        // remaining modules are still called, and their errors are collected.
        co_await AttemptShutdownAsync(**it, token, errors);
    }
    _state = State::Shutdown;
    ThrowCleanupErrors("ShutdownAsync", std::move(errors));
}

void RuntimeModuleHost::Dispose() {
    if (_disposeAttempted) {
        return;
    }
    if (IsBusy(true)) {
        throw InvalidOperationError("The runtime module host cannot dispose while in state " + ToString(_state) + ".");
    }
    // Set before any work, so a Dispose that raises errors is not repeated by a second call.
    _disposeAttempted = true;
    Errors errors;
    if (!_stopAttempted) {
        errors = StopCore(RuntimeStopReason::Disposed);
    }
    _state = State::Disposing;
    // Goes over all modules, not just the initialised ones, so a module that was only constructed
    // is disposed too. Those already disposed by a failed bring-up are skipped by their id.
    for (auto it = _orderedNodes.rbegin(); it != _orderedNodes.rend(); ++it) {
        AttemptDispose(**it, errors);
    }
    _state = State::Disposed;
    ThrowCleanupErrors("Dispose", std::move(errors));
}

void RuntimeModuleHost::NotifyApplicationSuspending() {
    if (_state != State::Running) {
        ThrowExpected("NotifyApplicationSuspending", State::Running);
    }
    Errors errors;
    // Dependents hear of the suspension before the modules they rely on; resuming below goes the
    // other way round. A failing participant does not keep the others from being told, and the
    // host stays Running.
    for (auto it = _orderedNodes.rbegin(); it != _orderedNodes.rend(); ++it) {
        if ((*it)->Participant == nullptr) {
            continue;
        }
        try {
            (*it)->Participant->OnApplicationSuspending();
        } catch (...) {
            errors.push_back(CreateCleanupException("OnApplicationSuspending", (*it)->ModuleId));
        }
    }
    ThrowCleanupErrors("NotifyApplicationSuspending", std::move(errors));
}

void RuntimeModuleHost::NotifyApplicationResumed() {
    if (_state != State::Running) {
        ThrowExpected("NotifyApplicationResumed", State::Running);
    }
    Errors errors;
    for (auto* node : _orderedNodes) {
        if (node->Participant == nullptr) {
            continue;
        }
        try {
            node->Participant->OnApplicationResumed();
        } catch (...) {
            errors.push_back(CreateCleanupException("OnApplicationResumed", node->ModuleId));
        }
    }
    ThrowCleanupErrors("NotifyApplicationResumed", std::move(errors));
}

void RuntimeModuleHost::AttemptStop(ModuleNode& node, RuntimeStopReason reason, Errors& errors) {
    // The id is recorded before the call, so a Stop that throws is not tried again on a later
    // path. The two helpers below work the same way.
    if (!_stoppedModuleIds.insert(node.ModuleId).second) {
        return;
    }
    try {
        node.Module->Stop(reason);
    } catch (...) {
        errors.push_back(CreateCleanupException("Stop", node.ModuleId));
    }
}

// The node and the error list are references used across a wait, so the caller must keep both
// alive until the task is done. The callers here do so by awaiting it at once.
Task<void> RuntimeModuleHost::AttemptShutdownAsync(ModuleNode& node, CancellationToken token, Errors& errors) {
    if (!_shutdownModuleIds.insert(node.ModuleId).second) {
        co_return;
    }
    try {
        co_await node.Module->ShutdownAsync(token);
    } catch (...) {
        errors.push_back(CreateCleanupException("ShutdownAsync", node.ModuleId));
    }
}

void RuntimeModuleHost::AttemptDispose(ModuleNode& node, Errors& errors) {
    if (!_disposedModuleIds.insert(node.ModuleId).second) {
        return;
    }
    try {
        node.Module->Dispose();
    } catch (...) {
        errors.push_back(CreateCleanupException("Dispose", node.ModuleId));
    }
}

// Raises nothing for an empty list. Otherwise the first error becomes the inner error and the rest
// the cleanup errors: three failures give one inner error and two cleanup errors. No module id is
// set; the collected errors name the modules.
void RuntimeModuleHost::ThrowCleanupErrors(const char* operation, Errors errors) {
    if (errors.empty()) {
        return;
    }
    auto first = errors.front();
    errors.erase(errors.begin());
    throw RuntimeModuleLifecycleException(operation, std::nullopt, std::move(first), std::move(errors));
}

}  // namespace Quorvane::Pellowick::Foundation::Lifecycle
