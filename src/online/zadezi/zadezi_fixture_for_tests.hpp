#pragma once

// The scripted kit, a kit context over it and a main-thread dispatcher on a
// hand-driven clock, for the ZadEzi tests.

#include <memory>

#include "core/foundation/threading/dispatcher.hpp"
#include "core/foundation/threading/task.hpp"
#include "online/kit/scripted_kit.hpp"
#include "online/zadezi/kit_context.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi::Testing {

struct KitWorld {
    double Now = 0.0;
    Foundation::Threading::Dispatcher Dispatcher{[this] { return Now; }};
    Foundation::Threading::Dispatcher::Scope Scope{Dispatcher};
    Kit::Testing::ScriptedKit Kit;
    std::shared_ptr<ZadEziKitContext> Context = std::make_shared<ZadEziKitContext>(Kit.Services());

    // Runs kit deliveries and dispatcher work until both are quiet.
    void Drain() {
        for (int round = 0; round < 1000; ++round) {
            Kit.Flush();
            if (Dispatcher.RunPending() == 0) return;
        }
    }
    void Advance(double seconds) {
        Drain();
        Now += seconds;
        Drain();
    }

    static ZadEziRuntimeOptions Options() {
        return ZadEziRuntimeOptions("client", "token", ZadEziRuntimeRegion::China, false, 0, false, false, false);
    }
};

// The error a completed task failed with, or null.
template <class T>
std::exception_ptr FailureOf(const Foundation::Threading::Task<T>& task) {
    return task.IsCompleted() ? task.Error() : nullptr;
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi::Testing
