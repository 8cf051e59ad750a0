/*
 * Exercises the kernel with a fake clock, so the test chooses each frame's time and nothing has to
 * wait. Started builds a running kernel over a phase recorder and a lifecycle probe, Frame moves
 * the clock and ticks once, and the tests then compare the recorded phases, step indices and
 * contexts. PresentationCompleted is written into the same record as a phase of -1, which lets one
 * list show where it falls. The kernels that run here use 20 ticks a second and at most four steps
 * a frame.
 */
#include "core/runtime/kernel/game_runtime_kernel.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/lifecycle/probe_module_for_tests.hpp"
#include "core/foundation/lifecycle/runtime_module_errors.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace Quorvane::Pellowick::Runtime {
namespace {

using Foundation::Lifecycle::RuntimeModuleHost;
using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimeStopReason;
using Foundation::Scheduling::FakeMonotonicClock;
using Foundation::Scheduling::SuspensionAwareClock;
using Testing::PhaseRecordingModule;
using Phases = std::vector<RuntimePhase>;

// Equals 1.0 / 20.0, the step the kernel derives from the rate in Started, so the exact comparison
// of DeltaSeconds holds.
constexpr double Step = 0.05;

class GameRuntimeKernelTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeMonotonicClock> _source = std::make_shared<FakeMonotonicClock>();
    // Tests move `_source`; the kernel reads this wrapper, which can stand still during an
    // application pause while the source goes on.
    std::shared_ptr<SuspensionAwareClock> _clock = SuspensionAwareClock::Wrap(_source);
    std::shared_ptr<PhaseRecordingModule> _recorder = std::make_shared<PhaseRecordingModule>();
    Foundation::Lifecycle::Testing::Journal _journal;
    std::shared_ptr<Foundation::Lifecycle::Testing::ProbeModule> _probe =
        std::make_shared<Foundation::Lifecycle::Testing::ProbeModule>("probe", _journal,
                                                                      Foundation::Lifecycle::RuntimePhaseMask::None);
    std::vector<double> _presented;
    Foundation::Subscription _presentation;

    std::unique_ptr<GameRuntimeKernel> Started(GameRuntimeKernel::Gate session = {},
                                               GameRuntimeKernel::Gate replication = {}) {
        // Fresh modules for each call let one test start a second kernel. `_journal` and
        // `_presented` are not cleared and go on collecting.
        _recorder = std::make_shared<PhaseRecordingModule>();
        _probe = std::make_shared<Foundation::Lifecycle::Testing::ProbeModule>(
            "probe", _journal, Foundation::Lifecycle::RuntimePhaseMask::None);
        auto kernel = std::make_unique<GameRuntimeKernel>(
            std::make_unique<RuntimeModuleHost>(
                std::vector<std::shared_ptr<Foundation::Lifecycle::IRuntimeModule>>{_recorder, _probe}),
            _clock, 20.0, 4, std::move(session), std::move(replication));
        kernel->StartAsync().Result();
        // The marker copies the context of the record before it, so a phase must already be
        // recorded when the event is raised. ClientApplyLate, which Tick runs before the event
        // even under restriction, provides one.
        _presentation = kernel->PresentationCompleted().Subscribe([this](double delta) {
            _presented.push_back(delta);
            _recorder->Records.push_back({static_cast<RuntimePhase>(-1), _recorder->Records.back().Context});
        });
        return kernel;
    }

    // Advances the clock and ticks one frame; returns the phases it ran, in order
    // (-1 marks PresentationCompleted).
    Phases Frame(GameRuntimeKernel& kernel, double seconds) {
        // Drops the records of earlier frames, so what a test reads afterwards belongs to this
        // frame alone.
        _recorder->Records.clear();
        _source->Advance(seconds);
        kernel.Tick(seconds);
        return _recorder->Phases();
    }

    std::vector<std::int64_t> FixedStepIndices() const {
        std::vector<std::int64_t> indices;
        // Checks on the way that each step carries the fixed-step flag and the fixed step length,
        // whatever the frame's own delta was.
        for (const auto& record : _recorder->Records) {
            if (record.Phase == RuntimePhase::ServerFixedTick) {
                EXPECT_TRUE(record.Context.IsFixedStep());
                EXPECT_EQ(record.Context.DeltaSeconds(), Step);
                indices.push_back(record.Context.TickIndex());
            }
        }
        return indices;
    }

    // Gives the first match. The reference points into Records, so it must not be kept across the
    // next Frame, which clears them. A phase that did not run raises, which fails the test.
    const PhaseRecordingModule::Record& RecordOf(RuntimePhase phase) const {
        for (const auto& record : _recorder->Records) {
            if (record.Phase == phase) {
                return record;
            }
        }
        throw Foundation::KeyNotFoundError("phase not ticked");
    }
};

const RuntimePhase Completed = static_cast<RuntimePhase>(-1);

TEST_F(GameRuntimeKernelTest, RunsTheTenPhasesInOrderEveryFrame) {
    auto kernel = Started();
    EXPECT_EQ(Frame(*kernel, Step),
              (Phases{RuntimePhase::TransportIngress, RuntimePhase::ClientApplyEarly, RuntimePhase::ClientIntent,
                      RuntimePhase::ServerInboxSeal, RuntimePhase::ServerFixedTick, RuntimePhase::ServerReplication,
                      RuntimePhase::ClientApplyLate, RuntimePhase::Presentation, Completed,
                      RuntimePhase::TransportEgress, RuntimePhase::Diagnostics}));
    const auto frame = RecordOf(RuntimePhase::TransportIngress).Context;
    EXPECT_EQ(frame.FrameIndex(), 0);
    // The index is already 1 in the first phase, because the scheduler advances before any phase
    // runs.
    EXPECT_EQ(frame.TickIndex(), 1);
    EXPECT_FALSE(frame.IsFixedStep());
    EXPECT_EQ(frame.DeltaSeconds(), Step);
    EXPECT_EQ(frame.ElapsedSeconds(), _clock->ElapsedSeconds());
    EXPECT_EQ(FixedStepIndices(), (std::vector<std::int64_t>{1}));

    // No step due: the inbox is still sealed and replication still runs, both outside a fixed step.
    EXPECT_EQ(
        Frame(*kernel, 0.01),
        (Phases{RuntimePhase::TransportIngress, RuntimePhase::ClientApplyEarly, RuntimePhase::ClientIntent,
                RuntimePhase::ServerInboxSeal, RuntimePhase::ServerReplication, RuntimePhase::ClientApplyLate,
                RuntimePhase::Presentation, Completed, RuntimePhase::TransportEgress, RuntimePhase::Diagnostics}));
    EXPECT_FALSE(RecordOf(RuntimePhase::ServerInboxSeal).Context.IsFixedStep());
    EXPECT_EQ(RecordOf(RuntimePhase::Diagnostics).Context.FrameIndex(), 1);
    EXPECT_EQ(kernel->FrameIndex(), 2);
    EXPECT_EQ(_presented, (std::vector<double>{Step, 0.01}));
}

TEST_F(GameRuntimeKernelTest, AStallRunsAtMostFourStepsAndDropsTheRest) {
    auto kernel = Started();
    Frame(*kernel, Step);
    // One second is 20 steps of 0.05 s. Four run as 2 to 5 and sixteen are dropped without using
    // up indices, so the next step is 6.
    Frame(*kernel, 1.0);
    EXPECT_EQ(FixedStepIndices(), (std::vector<std::int64_t>{2, 3, 4, 5}));
    EXPECT_EQ(RecordOf(RuntimePhase::TransportIngress).Context.TickIndex(), 5);
    Frame(*kernel, Step);
    EXPECT_EQ(FixedStepIndices(), (std::vector<std::int64_t>{6}));  // the dropped 0.8 s never comes back
}

TEST_F(GameRuntimeKernelTest, AGateThatClosesMidFrameLosesTheRemainingSteps) {
    int openChecks = 2;  // the frame's check and the check before the first step
    // The countdown answers true twice: 2 lets the frame in, 1 lets step 1 run, and 0 stops the
    // loop before step 2. Replication still runs, since its answer was taken from the frame's own
    // check.
    auto kernel = Started([&] { return openChecks-- > 0; });
    const auto phases = Frame(*kernel, 4 * Step);
    EXPECT_EQ(FixedStepIndices(), (std::vector<std::int64_t>{1}));
    EXPECT_NE(std::find(phases.begin(), phases.end(), RuntimePhase::ServerReplication), phases.end());

    // Unlike the steps dropped in a stall, the lost ones had been handed out by the scheduler, so
    // numbering goes on after them.
    openChecks = 1000;
    Frame(*kernel, Step);
    EXPECT_EQ(FixedStepIndices(), (std::vector<std::int64_t>{5}));  // steps 2 to 4 were counted and lost
}

TEST_F(GameRuntimeKernelTest, GatesDecideTheAuthorityPhases) {
    bool session = false;
    auto closed = Started([&] { return session; });
    // With no replication gate given, replication follows the closed session, so the three server
    // phases are missing while the client and transport phases run as usual.
    EXPECT_EQ(Frame(*closed, Step),
              (Phases{RuntimePhase::TransportIngress, RuntimePhase::ClientApplyEarly, RuntimePhase::ClientIntent,
                      RuntimePhase::ClientApplyLate, RuntimePhase::Presentation, Completed,
                      RuntimePhase::TransportEgress, RuntimePhase::Diagnostics}));
    closed->Dispose();

    // With a gate of its own, replication runs although the session is closed and the inbox is not
    // sealed.
    auto replicating = Started([] { return false; }, [] { return true; });
    const auto phases = Frame(*replicating, Step);
    EXPECT_NE(std::find(phases.begin(), phases.end(), RuntimePhase::ServerReplication), phases.end());
    EXPECT_EQ(std::find(phases.begin(), phases.end(), RuntimePhase::ServerInboxSeal), phases.end());
}

TEST_F(GameRuntimeKernelTest, RestrictionSkipsIntentAndPresentationButStillCompletesThePresentation) {
    auto kernel = Started();
    kernel->RestrictGameplay();
    EXPECT_TRUE(kernel->IsGameplayRestricted());
    EXPECT_EQ(Frame(*kernel, Step),
              (Phases{RuntimePhase::TransportIngress, RuntimePhase::ClientApplyEarly, RuntimePhase::ServerInboxSeal,
                      RuntimePhase::ServerFixedTick, RuntimePhase::ServerReplication, RuntimePhase::ClientApplyLate,
                      Completed, RuntimePhase::TransportEgress, RuntimePhase::Diagnostics}));
    EXPECT_EQ(_presented, (std::vector<double>{Step}));
}

TEST_F(GameRuntimeKernelTest, TheFirstFrameAfterAnApplicationResumeHasZeroDelta) {
    auto kernel = Started();
    Frame(*kernel, Step);
    kernel->NotifyApplicationPause(true);
    kernel->NotifyApplicationPause(true);
    EXPECT_TRUE(kernel->IsPaused());
    const double elapsedAtPause = _clock->ElapsedSeconds();
    _recorder->Records.clear();
    kernel->Tick(std::numeric_limits<double>::quiet_NaN());  // paused: not even checked
    EXPECT_TRUE(_recorder->Records.empty());
    // These 30 s pass on the source while the wrapper is suspended. Had they counted, the elapsed
    // time would be 30 s higher and the next frame would run steps.
    _source->Advance(30.0);
    kernel->NotifyApplicationPause(false);
    kernel->NotifyApplicationPause(false);
    EXPECT_EQ(_journal,
              (Foundation::Lifecycle::Testing::Journal{"probe.init", "probe.start", "probe.suspend", "probe.resume"}));

    // The delta is 0 but the clock did move by 0.02 s. That time stays with the scheduler: 0.02 +
    // 0.03 = 0.05 s makes step 2 due in the following frame.
    Frame(*kernel, 0.02);
    EXPECT_EQ(RecordOf(RuntimePhase::Presentation).Context.DeltaSeconds(), 0.0);
    EXPECT_NEAR(RecordOf(RuntimePhase::Presentation).Context.ElapsedSeconds(), elapsedAtPause + 0.02, 1e-9);
    EXPECT_TRUE(FixedStepIndices().empty());  // the background time is not simulated
    Frame(*kernel, 0.03);
    EXPECT_EQ(FixedStepIndices(), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(_presented, (std::vector<double>{Step, 0.0, 0.03}));

    // SetPaused pauses the kernel alone and gives no zero-delta frame.
    kernel->SetPaused(true);
    EXPECT_TRUE(Frame(*kernel, Step).empty());
    kernel->SetPaused(false);
    Frame(*kernel, Step);
    EXPECT_EQ(_presented.back(), Step);
    // Still the four entries from before, so the probe heard nothing of SetPaused.
    EXPECT_EQ(_journal.size(), 4u);
}

TEST_F(GameRuntimeKernelTest, RefusesANegativeOrNonFiniteDelta) {
    auto kernel = Started();
    for (const double delta :
         {-0.001, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        try {
            kernel->Tick(delta);
            ADD_FAILURE() << delta;
        } catch (const Foundation::ArgumentOutOfRangeError& error) {
            EXPECT_EQ(error.ParamName(), "renderDeltaSeconds");
        }
    }
    // The delta is checked before the first phase, so a refused frame leaves no records and, as
    // the count of 1 below shows, takes no frame index.
    EXPECT_TRUE(_recorder->Records.empty());
    EXPECT_NO_THROW(kernel->Tick(0.0));
    EXPECT_EQ(kernel->FrameIndex(), 1);
}

TEST_F(GameRuntimeKernelTest, AModuleFailureStopsTheFrameAndLeavesTheKernelIdle) {
    auto kernel = Started();
    // Breaks the frame in the middle: the phases up to replication are recorded, while the
    // presentation event and the frame count after it are not reached.
    _recorder->OnPhase = [](RuntimePhase phase, const auto&) {
        if (phase == RuntimePhase::ServerReplication) {
            throw Foundation::InvalidOperationError("replication broke");
        }
    };
    _recorder->Records.clear();
    _source->Advance(Step);
    try {
        kernel->Tick(Step);
        FAIL();
    } catch (const Foundation::Lifecycle::RuntimeModuleLifecycleException& error) {
        EXPECT_EQ(error.Operation(), "Tick");
    }
    EXPECT_EQ(_recorder->Phases().back(), RuntimePhase::ServerReplication);
    EXPECT_TRUE(_presented.empty());
    EXPECT_EQ(kernel->FrameIndex(), 0);
    // The hook is still set and would throw if replication ran again. The empty list shows that
    // Tick now returns early, because the host is no longer Running.
    EXPECT_TRUE(Frame(*kernel, Step).empty());
}

TEST_F(GameRuntimeKernelTest, StartingNeverSimulatesTheTimeSpentBeforeIt) {
    auto kernel = std::make_unique<GameRuntimeKernel>(
        std::make_unique<RuntimeModuleHost>(
            std::vector<std::shared_ptr<Foundation::Lifecycle::IRuntimeModule>>{_recorder}),
        _clock, 20.0, 4);
    kernel->Tick(Step);  // not started: nothing runs
    EXPECT_TRUE(_recorder->Records.empty());
    // Three seconds would be 60 steps. Only the 0.05 s after the start may count, so a single step
    // with index 1 is expected.
    _source->Advance(3.0);
    kernel->StartAsync().Result();
    Frame(*kernel, Step);
    EXPECT_EQ(FixedStepIndices(), (std::vector<std::int64_t>{1}));
}

TEST_F(GameRuntimeKernelTest, ConstructionChecksInOrder) {
    const auto host = [] {
        return std::make_unique<RuntimeModuleHost>(
            std::vector<std::shared_ptr<Foundation::Lifecycle::IRuntimeModule>>{});
    };
    const auto param = [](auto make) {
        try {
            make();
        } catch (const Foundation::ArgumentError& error) {
            return error.ParamName();
        }
        return std::string("(no error)");
    };
    // The first calls pass several bad arguments at once, so the reported name proves which check
    // comes first.
    EXPECT_EQ(param([&] { GameRuntimeKernel(nullptr, nullptr, 0.0, 4); }), "serverTickRate");
    EXPECT_EQ(param([&] { GameRuntimeKernel(nullptr, nullptr, std::numeric_limits<double>::quiet_NaN(), 4); }),
              "serverTickRate");
    EXPECT_EQ(param([&] { GameRuntimeKernel(nullptr, nullptr, 20.0, 4); }), "modules");
    EXPECT_EQ(param([&] { GameRuntimeKernel(host(), nullptr, 20.0, 4); }), "clock");
    // The scheduler refuses this limit, so the error carries the scheduler's parameter name and
    // not the kernel's maxCatchUpTicksPerFrame.
    EXPECT_EQ(param([&] { GameRuntimeKernel(host(), _clock, 20.0, 0); }), "maxCatchUpSteps");
}

TEST_F(GameRuntimeKernelTest, DisposalIsFinalAndIdempotent) {
    auto kernel = Started();
    kernel->Dispose();
    kernel->Dispose();
    EXPECT_EQ(std::count(_journal.begin(), _journal.end(), "probe.dispose"), 1);
    // The fixture still holds its subscription here; Dispose is what emptied the event.
    EXPECT_FALSE(kernel->PresentationCompleted().HasSubscribers());
    EXPECT_NO_THROW(kernel->Stop(RuntimeStopReason::Requested));
    EXPECT_TRUE(kernel->ShutdownAsync().IsCompletedSuccessfully());
    try {
        kernel->Tick(Step);
        FAIL();
    } catch (const Foundation::ObjectDisposedError& error) {
        EXPECT_EQ(error.ObjectName(), "GameRuntimeKernel");
    }
    EXPECT_THROW(kernel->RestrictGameplay(), Foundation::ObjectDisposedError);
    // StartAsync is a coroutine, so the disposal error waits in the task, whereas RestrictGameplay
    // throws it at the call.
    EXPECT_TRUE(kernel->StartAsync().IsFaulted());
}

TEST_F(GameRuntimeKernelTest, OnlyTheConstructingThreadDrivesItButAnyThreadMaySubscribe) {
    auto kernel = Started();
    std::string tickError;
    bool startFaulted = false;
    Foundation::Subscription fromWorker;
    // The expected error is caught inside the worker, because an exception that leaves a thread's
    // function ends the process. The results are read only after join, so they need no lock.
    std::thread worker([&] {
        try {
            kernel->Tick(Step);
        } catch (const Foundation::InvalidOperationError& error) {
            tickError = error.what();
        }
        startFaulted = kernel->ShutdownAsync().IsFaulted();
        fromWorker = kernel->PresentationCompleted().Subscribe([this](double) { _journal.push_back("worker"); });
    });
    worker.join();
    // Searching from position 0 matches only at the start, so this tests a prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(tickError.rfind("Tick must run on managed thread", 0), 0u) << tickError;
    EXPECT_TRUE(startFaulted);
    Frame(*kernel, Step);
    EXPECT_EQ(_journal.back(), "worker");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime
