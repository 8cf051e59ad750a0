#pragma once

// The per-frame driver of one room's runtime: turns each rendered frame into
// one pass through the ten tick phases, runs the authoritative fixed steps that
// are due, carries the pause state and the one-way gameplay restriction, and
// raises PresentationCompleted once per ticked frame.
//
// All operations but PresentationCompleted subscription run on the thread that
// constructed the kernel and check it. Tick allocates nothing.

#include "core/foundation/lifecycle/runtime_module_host.hpp"
#include "core/foundation/scheduling/fixed_step_scheduler.hpp"
#include "core/foundation/scheduling/monotonic_clock.hpp"
#include "core/foundation/threading/main_thread_guard.hpp"
#include "core/runtime/kernel/concurrent_event.hpp"

#include <cstdint>
#include <functional>
#include <memory>

namespace Quorvane::Pellowick::Runtime {

class GameRuntimeKernel final {
public:
    // An empty gate is absent: the fixed-tick gate is then open, and the
    // replication gate follows the fixed-tick gate.
    using Gate = std::function<bool()>;

    // Checks in order: ArgumentOutOfRangeError (serverTickRate) for a rate not
    // above 0, ArgumentNullError (modules), ArgumentNullError (clock), then the
    // scheduler's own checks on the step and the catch-up limit.
    GameRuntimeKernel(std::unique_ptr<Foundation::Lifecycle::RuntimeModuleHost> modules,
                      std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock, double serverTickRate,
                      std::int32_t maxCatchUpTicksPerFrame, Gate authoritySessionActive = {},
                      Gate authorityReplicationActive = {});
    GameRuntimeKernel(const GameRuntimeKernel&) = delete;
    GameRuntimeKernel& operator=(const GameRuntimeKernel&) = delete;
    // Does not dispose; owners call Dispose.
    ~GameRuntimeKernel() = default;

    Foundation::Lifecycle::RuntimeModuleHost& Modules() const noexcept { return *_modules; }
    bool IsPaused() const noexcept { return _paused; }
    bool IsGameplayRestricted() const noexcept { return _gameplayRestricted; }
    bool IsDisposed() const noexcept { return _disposed; }
    std::int64_t FrameIndex() const noexcept { return _frameIndex; }

    // Raised once per ticked frame after Presentation (also while restricted),
    // with the frame's delta in seconds. Subscribing is safe from any thread.
    ConcurrentEvent<double>& PresentationCompleted() noexcept { return _presentationCompleted; }

    // Initialises and starts the modules, then restarts the scheduler so that the
    // time spent starting is never simulated. Errors come through the task.
    Foundation::Threading::Task<void> StartAsync(Foundation::Threading::CancellationToken token = {});

    // One rendered frame; `renderDeltaSeconds` is the engine's unscaled frame time.
    // Does nothing while paused or while the module host is not Running; raises
    // ArgumentOutOfRangeError (renderDeltaSeconds) for a negative, NaN or
    // infinite delta. A module failure leaves Tick unhandled.
    void Tick(double renderDeltaSeconds);

    // The application lost (true) or regained (false) the foreground: freezes or
    // resumes the scheduler and the clock and tells the modules. The first
    // frame after a resume has a delta of 0.
    void NotifyApplicationPause(bool paused);
    // Pauses or resumes the kernel alone, without telling modules or the clock.
    void SetPaused(bool paused);
    // One-way: ClientIntent and Presentation no longer run.
    void RestrictGameplay();

    // Stop, ShutdownAsync and Dispose do nothing once disposed.
    void Stop(Foundation::Lifecycle::RuntimeStopReason reason);
    Foundation::Threading::Task<void> ShutdownAsync(Foundation::Threading::CancellationToken token = {});
    // Drops every PresentationCompleted subscriber and disposes the module host.
    void Dispose();

private:
    void EnsureUsable(const char* operation) const;
    void TickPhase(Foundation::Lifecycle::RuntimePhase phase, const Foundation::Lifecycle::RuntimeTickContext& context);

    std::unique_ptr<Foundation::Lifecycle::RuntimeModuleHost> _modules;
    std::shared_ptr<Foundation::Scheduling::IMonotonicClock> _clock;
    Foundation::Scheduling::FixedStepScheduler _fixedSteps;
    Foundation::Threading::MainThreadGuard _mainThread;
    Gate _authoritySessionActive;
    Gate _authorityReplicationActive;
    std::int64_t _frameIndex = 0;
    bool _paused = false;
    bool _justResumed = false;
    bool _gameplayRestricted = false;
    bool _disposed = false;
    ConcurrentEvent<double> _presentationCompleted;
};

}  // namespace Quorvane::Pellowick::Runtime
