// Headless runtime smoke run: builds a module host, starts it, drives the ten
// tick phases frame by frame on a simulated 60 Hz frame clock with fixed steps
// at 20 Hz, then shuts down and prints what each module saw.
//
// Usage: pellowick-headless [seconds]   (default 5 simulated seconds)

#include "core/foundation/errors.hpp"
#include "core/foundation/lifecycle/runtime_module_base.hpp"
#include "core/foundation/lifecycle/runtime_module_host.hpp"
#include "core/foundation/scheduling/fixed_step_scheduler.hpp"
#include "core/foundation/scheduling/monotonic_clock.hpp"
#include "core/foundation/threading/dispatcher.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace Quorvane::Pellowick::Foundation;
using Lifecycle::RuntimePhase;
using Lifecycle::RuntimePhaseMask;

class CountingModule final : public Lifecycle::RuntimeModuleBase {
public:
    CountingModule(std::string id, RuntimePhaseMask phases, std::vector<std::string> dependencies = {})
        : RuntimeModuleBase(std::move(id), phases, std::move(dependencies)) {}

    // Indexed by the numeric value of the phase, which must lie in 0 to 9. Run reads it with the
    // same index when it prints.
    std::array<long, 10> Calls{};

protected:
    void OnTick(RuntimePhase phase, const Lifecycle::RuntimeTickContext&) override {
        ++Calls[static_cast<std::size_t>(phase)];
    }
};

int Run(double seconds) {
    // Declared before the modules and the host, and therefore destroyed after them.
    Threading::Dispatcher dispatcher;
    Threading::Dispatcher::Scope scope(dispatcher);

    auto transport = std::make_shared<CountingModule>("network.loopback", RuntimePhaseMask::TransportEgress);
    auto authority = std::make_shared<CountingModule>(
        "runtime.authority-server", static_cast<RuntimePhaseMask>(568), std::vector<std::string>{"network.loopback"});
    auto client = std::make_shared<CountingModule>("runtime.client", static_cast<RuntimePhaseMask>(582),
                                                   std::vector<std::string>{"network.loopback"});
    Lifecycle::RuntimeModuleHost host({transport, authority, client});

    auto init = host.InitializeAsync({});
    // When initialization has not succeeded, its own task is carried on as start, so the single
    // check below reports a failure of either step. Pending work is run before that check, and a
    // task still unfinished then also counts as failed.
    auto start = init.IsCompletedSuccessfully() ? host.StartAsync({}) : init;
    dispatcher.RunPending();
    if (!start.IsCompletedSuccessfully()) {
        std::fprintf(stderr, "start failed: %s\n", ErrorMessage(start.Error()).c_str());
        return 1;
    }

    // Time moves only through Advance, so the run does not wait for real time and its result does
    // not depend on the machine's speed.
    auto clock = std::make_shared<Scheduling::FakeMonotonicClock>();
    Scheduling::FixedStepScheduler scheduler(clock, 1.0 / 20.0, 4);
    const double frameSeconds = 1.0 / 60.0;
    // Cut to whole frames: 5 seconds give 300, and 0.01 seconds give 0, in which case the host is
    // only started and shut down.
    const auto frames = static_cast<long>(seconds * 60.0);
    for (long frame = 0; frame < frames; ++frame) {
        // The clock has to move before the scheduler looks at it. At 1/60 s a frame and 1/20 s a
        // step, about every third frame brings a fixed step.
        clock->Advance(frameSeconds);
        const auto schedule = scheduler.Advance();
        const double elapsed = clock->ElapsedSeconds();
        const Lifecycle::RuntimeTickContext frameContext(frame, scheduler.TotalStepCount(), frameSeconds, elapsed,
                                                         false, schedule.InterpolationAlpha());
        // Phases run in ascending numeric order within each frame.
        for (int phase = 0; phase < Lifecycle::RuntimePhaseMaskExtensions::PhaseCount; ++phase) {
            const auto current = static_cast<RuntimePhase>(phase);
            if (current == RuntimePhase::ServerFixedTick) {
                // The fixed phase runs once per due step, so not at all on many frames. Each step
                // gets its own context with the step's length instead of the frame's, and its
                // number counts from 1: index 0 is passed as step 1. The other phases run exactly
                // once a frame.
                for (int step = 0; step < schedule.StepCount(); ++step) {
                    host.Tick(current, Lifecycle::RuntimeTickContext(frame, schedule.GetStepIndex(step) + 1,
                                                                     schedule.StepSeconds(), elapsed, true,
                                                                     schedule.InterpolationAlpha()));
                }
            } else {
                host.Tick(current, frameContext);
            }
        }
        dispatcher.RunPending();
    }

    // Work queued by the shutdown is run before the host is disposed. The result is checked only
    // afterwards, so a failed shutdown disposes the host too.
    auto shutdown = host.ShutdownAsync({});
    dispatcher.RunPending();
    host.Dispose();
    if (!shutdown.IsCompletedSuccessfully()) {
        std::fprintf(stderr, "shutdown failed: %s\n", ErrorMessage(shutdown.Error()).c_str());
        return 1;
    }

    std::printf("frames %ld, fixed steps %lld, host state %s\n", frames,
                static_cast<long long>(scheduler.TotalStepCount()), Lifecycle::ToString(host.State()).c_str());
    // These pointers share ownership of the modules with Run, so the counts can still be read
    // after the host is disposed. Phases that never ran are left out.
    for (const auto& module : {transport, authority, client}) {
        std::printf("%-26s", module->ModuleId().c_str());
        for (int phase = 0; phase < 10; ++phase) {
            if (module->Calls[static_cast<std::size_t>(phase)] > 0) {
                std::printf(" %s=%ld", Lifecycle::ToString(static_cast<RuntimePhase>(phase)).c_str(),
                            module->Calls[static_cast<std::size_t>(phase)]);
            }
        }
        std::printf("\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 5.0;
    if (argc > 1) {
        char* end = nullptr;
        seconds = std::strtod(argv[1], &end);
        // Refuses text without a number, text after the number such as "5s", and NaN, for which
        // the negated range test is true.
        if (end == argv[1] || *end != '\0' || !(seconds > 0 && seconds <= 3600)) {
            std::fprintf(stderr, "usage: %s [seconds]  (0 < seconds <= 3600)\n", argv[0]);
            return 2;
        }
    }
    // An exception from the host, a module or the scheduler ends with code 1, while code 2 is kept
    // for bad arguments.
    try {
        return Run(seconds);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "runtime fault: %s\n", error.what());
        return 1;
    }
}
