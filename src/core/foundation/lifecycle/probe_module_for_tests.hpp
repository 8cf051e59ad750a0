/*
 * Turns the hook calls of RuntimeModuleBase into plain strings, so that a test can compare the
 * whole call sequence at once. A hook with a failure flag writes its journal entry first and looks
 * at the flag afterwards, so a failing hook still leaves its trace. Probes may share one journal,
 * which then also shows the order between modules.
 */
#pragma once

// A module for tests: journals every hook as "<id>.<hook>" and fails or
// stays pending on request.

#include "core/foundation/errors.hpp"
#include "core/foundation/lifecycle/runtime_module_base.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Foundation::Lifecycle::Testing {

using Journal = std::vector<std::string>;

class ProbeModule : public RuntimeModuleBase, public IApplicationLifecycleParticipant {
public:
    // The base class is initialised first and takes a copy of id; _id may move from it only after
    // that. The journal is held by reference and must outlive the module.
    ProbeModule(std::string id, Journal& journal, RuntimePhaseMask phases = RuntimePhaseMask::All,
                std::vector<std::string> dependencies = {})
        : RuntimeModuleBase(id, phases, std::move(dependencies)), _id(std::move(id)), _journal(journal) {}

    bool FailInitialize = false;
    bool FailStart = false;
    bool FailTick = false;
    bool FailStop = false;
    bool FailShutdown = false;
    bool FailDispose = false;
    bool FailSuspend = false;
    // When set, OnInitializeAsync waits for this task.
    std::optional<Threading::Task<void>> PendingInitialize;

protected:
    // The entry is written before the wait and the flag is read after it, so a test can still set
    // FailInitialize while the task is pending.
    Threading::Task<void> OnInitializeAsync(Threading::CancellationToken) override {
        Record("init");
        if (PendingInitialize) {
            co_await *PendingInitialize;
        }
        FailIf(FailInitialize, "init");
    }
    Threading::Task<void> OnStartAsync(Threading::CancellationToken) override {
        Record("start");
        FailIf(FailStart, "start");
        // This makes the hook a coroutine, so an error from FailIf lands in the returned task and
        // not at the call.
        co_return;
    }
    void OnTick(RuntimePhase phase, const RuntimeTickContext&) override {
        // The phase is written as its number: ClientIntent gives "tick2".
        Record("tick" + std::to_string(static_cast<int>(phase)));
        FailIf(FailTick, "tick");
    }
    void OnStop(RuntimeStopReason reason) override {
        Record("stop(" + ToString(reason) + ")");
        FailIf(FailStop, "stop");
    }
    Threading::Task<void> OnShutdownAsync(Threading::CancellationToken) override {
        Record("shutdown");
        FailIf(FailShutdown, "shutdown");
        co_return;
    }
    void OnDispose() override {
        Record("dispose");
        FailIf(FailDispose, "dispose");
    }
    void OnApplicationSuspending() override {
        Record("suspend");
        FailIf(FailSuspend, "suspend");
    }
    void OnApplicationResumed() override { Record("resume"); }

private:
    void Record(const std::string& hook) { _journal.push_back(_id + "." + hook); }
    // A probe "b" that fails in its stop hook raises "b stop failed".
    void FailIf(bool fail, const std::string& hook) const {
        if (fail) {
            throw InvalidOperationError(_id + " " + hook + " failed");
        }
    }

    std::string _id;
    Journal& _journal;
};

}  // namespace Quorvane::Pellowick::Foundation::Lifecycle::Testing
