/*
 * Checks the validation of ids, phase masks and tick contexts, then drives RuntimeModuleBase
 * through its states with ProbeModule and compares states, errors and the journal. The probe's
 * hooks finish within the call unless PendingInitialize is set, so the tests inspect a returned
 * task straight away and need no event loop. Many expectations hold the exact message text, so a
 * change of wording in the validation or base code has to be repeated here.
 */
#include "core/foundation/lifecycle/probe_module_for_tests.hpp"

#include "core/foundation/lifecycle/runtime_module_validation.hpp"

#include <gmock/gmock.h>

#include <limits>
#include <gtest/gtest.h>

namespace Quorvane::Pellowick::Foundation::Lifecycle {
namespace {

using Testing::Journal;
using Testing::ProbeModule;
using Threading::CancellationToken;
using Threading::CancellationTokenSource;
using Threading::TaskCompletionSource;
using ::testing::ElementsAre;

// A valid context for tests that don't care about its values; the probe ignores it. The arguments
// are frame, tick, delta, elapsed, a flag and the interpolation alpha.
const RuntimeTickContext kContext(0, 0, 0.016, 1.0, false, 0.0);

// Returns the message of an E raised by the action, or a marker text that matches no expected
// message. An exception of another type passes through and fails the test.
template <class E, class F>
std::string MessageOf(F&& action) {
    try {
        action();
    } catch (const E& error) {
        return error.what();
    }
    return "<no error>";
}

// A failed ASSERT here leaves this helper but not the calling test, which goes on with a module
// that is not running.
void BringUp(ProbeModule& module) {
    ASSERT_TRUE(module.InitializeAsync({}).IsCompletedSuccessfully());
    ASSERT_TRUE(module.StartAsync({}).IsCompletedSuccessfully());
}

TEST(RuntimeModuleValidation, IdsAndDependencies) {
    struct Case {
        std::string Id;
        std::vector<std::string> Dependencies;
        std::string Message;
    };
    // The second id ends in bytes outside ASCII that must count as whitespace too. The last two
    // cases show that dependencies are checked for repeats and pass the same id rules as the
    // module's own id.
    const Case cases[] = {
        {" runtime.client", {}, "A runtime module ID cannot contain leading or trailing whitespace."},
        {"runtime.client\xE3\x80\x80", {}, "A runtime module ID cannot contain leading or trailing whitespace."},
        {"   ", {}, "A runtime module ID cannot be null, empty or whitespace."},
        {"", {}, "A runtime module ID cannot be null, empty or whitespace."},
        {"a", {"a"}, "Module 'a' cannot depend on itself."},
        {"a", {"b", "c", "b"}, "Module 'a' declares dependency 'b' more than once."},
        {"a", {"b", " "}, "A runtime module ID cannot be null, empty or whitespace."},
    };
    for (const auto& c : cases) {
        Journal journal;
        try {
            // The constructor itself must throw, so reaching the next line means that a bad value
            // was accepted.
            ProbeModule module(c.Id, journal, RuntimePhaseMask::None, c.Dependencies);
            ADD_FAILURE() << "accepted " << c.Id;
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.what(), c.Message) << c.Id;
            // In the cases with dependencies the id "a" is valid, so the error must name the
            // dependencies; in the others only the id can be at fault.
            EXPECT_EQ(error.ParamName(), c.Dependencies.empty() ? "moduleId" : "dependencies") << c.Id;
        }
    }
    // Ids are compared with regard to case: "B" and "b" are two dependencies, and their order is
    // kept.
    EXPECT_THAT(RuntimeModuleValidation::CopyAndValidateDependencies("a", {"B", "b"}, "d"), ElementsAre("B", "b"));
}

TEST(RuntimePhaseMask, ValidationAndMembership) {
    using X = RuntimePhaseMaskExtensions;
    // 568 is 512 + 32 + 16 + 8, four separate bits for the four phases combined here.
    EXPECT_EQ(static_cast<int>(RuntimePhaseMask::ServerInboxSeal | RuntimePhaseMask::ServerFixedTick |
                               RuntimePhaseMask::ServerReplication | RuntimePhaseMask::Diagnostics),
              568);
    // 582 is 512 + 64 + 4 + 2. The bit of ClientApplyLate is among these and that of Presentation
    // is not.
    EXPECT_TRUE(X::Contains(static_cast<RuntimePhaseMask>(582), RuntimePhase::ClientApplyLate));
    EXPECT_FALSE(X::Contains(static_cast<RuntimePhaseMask>(582), RuntimePhase::Presentation));
    try {
        // 1024 is the bit for phase number 10, which the loop below expects to be undefined.
        X::ValidateMask(static_cast<RuntimePhaseMask>(1024), "tickPhases");
        ADD_FAILURE();
    } catch (const ArgumentOutOfRangeError& error) {
        EXPECT_STREQ(error.what(), "The phase mask contains undefined runtime phases.");
        EXPECT_EQ(error.ParamName(), "tickPhases");
        // The error carries the raw mask as an unsigned 64-bit number, so reading it as another
        // alternative would throw.
        EXPECT_EQ(std::get<std::uint64_t>(error.ActualValue()), 1024u);
    }
    for (int bad : {-1, 10}) {
        EXPECT_EQ(MessageOf<ArgumentOutOfRangeError>([&] { (void)X::ToMask(static_cast<RuntimePhase>(bad)); }),
                  "The runtime phase is not defined.");
    }
    Journal journal;
    // The same mask must also be refused when it arrives through a module's constructor.
    EXPECT_THROW(ProbeModule("m", journal, static_cast<RuntimePhaseMask>(1024)), ArgumentOutOfRangeError);
}

TEST(RuntimeTickContext, RefusesOutOfRangeValues) {
    struct Case {
        std::int64_t Frame, Tick;
        double Delta, Elapsed, Alpha;
        const char* Param;
        const char* Message;
    };
    // A comparison with NaN is false, so a plain test for below zero or above one would let it
    // through. The last case guards against that.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {-1, 0, 0, 0, 0, "frameIndex", "Sequence indices cannot be negative."},
        {0, -1, 0, 0, 0, "tickIndex", "Sequence indices cannot be negative."},
        {0, 0, -0.1, 0, 0, "deltaSeconds", "Time values must be finite and non-negative."},
        {0, 0, 0, inf, 0, "elapsedSeconds", "Time values must be finite and non-negative."},
        {0, 0, 0, 0, 1.01, "interpolationAlpha", "Interpolation alpha must be finite and between zero and one."},
        {0, 0, 0, 0, nan, "interpolationAlpha", "Interpolation alpha must be finite and between zero and one."},
    };
    for (const auto& c : cases) {
        try {
            RuntimeTickContext(c.Frame, c.Tick, c.Delta, c.Elapsed, false, c.Alpha);
            ADD_FAILURE() << c.Param;
        } catch (const ArgumentOutOfRangeError& error) {
            EXPECT_EQ(error.ParamName(), c.Param);
            EXPECT_STREQ(error.what(), c.Message);
        }
    }
    // The limits themselves are allowed: zero for indices and times, and exactly one for alpha.
    EXPECT_NO_THROW(RuntimeTickContext(0, 0, 0, 0, true, 1.0));
}

TEST(RuntimeModuleBase, NormalPathAndTicking) {
    Journal journal;
    ProbeModule module("m", journal, RuntimePhaseMask::ClientIntent | RuntimePhaseMask::Presentation);
    EXPECT_EQ(module.State(), RuntimeModuleState::Created);
    BringUp(module);
    EXPECT_EQ(module.State(), RuntimeModuleState::Running);
    module.Tick(RuntimePhase::ClientIntent, kContext);
    module.Tick(RuntimePhase::ServerFixedTick, kContext);  // not in the mask
    // An undefined phase is refused before any hook runs and does not fault the module: the
    // journal gains no entry, and the stop and shutdown that follow succeed.
    for (int bad : {-1, 10}) {
        try {
            module.Tick(static_cast<RuntimePhase>(bad), kContext);
            ADD_FAILURE();
        } catch (const ArgumentOutOfRangeError& error) {
            EXPECT_EQ(error.ParamName(), "phase");
            EXPECT_STREQ(error.what(), "The runtime phase is not defined.");
        }
    }
    module.Stop(RuntimeStopReason::Requested);
    // The repeated Stop, like the repeated Dispose below, must leave no second entry in the
    // journal.
    module.Stop(RuntimeStopReason::Requested);
    EXPECT_TRUE(module.ShutdownAsync({}).IsCompletedSuccessfully());
    module.Dispose();
    module.Dispose();
    EXPECT_EQ(module.State(), RuntimeModuleState::Disposed);
    EXPECT_THAT(journal, ElementsAre("m.init", "m.start", "m.tick2", "m.stop(Requested)", "m.shutdown", "m.dispose"));
}

TEST(RuntimeModuleBase, WrongStateMessages) {
    Journal journal;
    ProbeModule module("runtime.client", journal);
    auto early = module.StartAsync({});  // an error through the task, not at the call
    ASSERT_TRUE(early.IsFaulted());
    EXPECT_EQ(ErrorMessage(early.Error()),
              "Module 'runtime.client' cannot execute StartAsync while in state Created; expected Initialized.");
    // A refused step leaves the state untouched, which is why the initialisation below can still
    // succeed.
    EXPECT_EQ(module.State(), RuntimeModuleState::Created);

    ASSERT_TRUE(module.InitializeAsync({}).IsCompletedSuccessfully());
    // The default mask covers this phase, so the refusal comes from the state alone.
    EXPECT_EQ(MessageOf<InvalidOperationError>([&] { module.Tick(RuntimePhase::Diagnostics, kContext); }),
              "Module 'runtime.client' cannot execute Tick while in state Initialized; expected Running.");
    EXPECT_EQ(ErrorMessage(module.InitializeAsync({}).Error()),
              "Module 'runtime.client' cannot execute InitializeAsync while in state Initialized; expected Created.");
}

TEST(RuntimeModuleBase, PendingHookRefusesOtherStepsWithoutChangingState) {
    Journal journal;
    ProbeModule module("m", journal);
    // The gate keeps the initialisation hook waiting until SetResult, which holds the module in
    // Initializing while the other steps are tried.
    TaskCompletionSource<void> gate;
    module.PendingInitialize = gate.GetTask();
    auto init = module.InitializeAsync({});
    EXPECT_FALSE(init.IsCompleted());
    EXPECT_EQ(module.State(), RuntimeModuleState::Initializing);
    EXPECT_EQ(MessageOf<InvalidOperationError>([&] { module.Stop(RuntimeStopReason::Requested); }),
              "Module 'm' cannot execute Stop while in state Initializing.");
    EXPECT_EQ(MessageOf<InvalidOperationError>([&] { module.Dispose(); }),
              "Module 'm' cannot execute Dispose while in state Initializing.");
    // ShutdownAsync reports the refusal through its task, whereas Stop and Dispose above raise it
    // at the call.
    EXPECT_EQ(ErrorMessage(module.ShutdownAsync({}).Error()),
              "Module 'm' cannot execute ShutdownAsync while in state Initializing.");
    EXPECT_EQ(module.State(), RuntimeModuleState::Initializing);
    // The waiting coroutine must resume and finish within this call, since the next line already
    // expects the result.
    gate.SetResult();
    EXPECT_TRUE(init.IsCompletedSuccessfully());
    EXPECT_EQ(module.State(), RuntimeModuleState::Initialized);
}

TEST(RuntimeModuleBase, FailuresAndCancellation) {
    Journal journal;
    ProbeModule tickFails("t", journal);
    tickFails.FailTick = true;
    BringUp(tickFails);
    EXPECT_THROW(tickFails.Tick(RuntimePhase::Presentation, kContext), InvalidOperationError);
    EXPECT_EQ(tickFails.State(), RuntimeModuleState::Faulted);
    // The second error comes from the state check and not from the hook, although the type is the
    // same.
    EXPECT_THROW(tickFails.Tick(RuntimePhase::Presentation, kContext), InvalidOperationError);
    // A faulted module can still be disposed. As its initialisation had completed, this also runs
    // its stop hook.
    tickFails.Dispose();
    EXPECT_EQ(tickFails.State(), RuntimeModuleState::Disposed);

    CancellationTokenSource cancelled;
    cancelled.Cancel();
    ProbeModule cancelledInit("c", journal);
    auto init = cancelledInit.InitializeAsync(cancelled.Token());
    // A cancelled token makes the task cancelled rather than faulted, yet the module itself ends
    // in Faulted.
    EXPECT_TRUE(init.IsCanceled());
    EXPECT_EQ(cancelledInit.State(), RuntimeModuleState::Faulted);

    journal.clear();
    ProbeModule shutdownCancelled("s", journal);
    BringUp(shutdownCancelled);
    auto shutdown = shutdownCancelled.ShutdownAsync(cancelled.Token());
    EXPECT_TRUE(shutdown.IsCanceled());
    EXPECT_EQ(shutdownCancelled.State(), RuntimeModuleState::Faulted);
    // The stop hook ran despite the cancelled token, and there is no "s.shutdown" because the
    // shutdown hook was skipped.
    EXPECT_THAT(journal, ElementsAre("s.init", "s.start", "s.stop(Shutdown)"));
}

TEST(RuntimeModuleBase, StopAndDisposeCombinations) {
    Journal journal;
    ProbeModule created("c", journal);
    created.Stop(RuntimeStopReason::Requested);  // never initialised: no OnStop
    EXPECT_EQ(created.State(), RuntimeModuleState::Stopped);
    created.Dispose();
    EXPECT_THAT(journal, ElementsAre("c.dispose"));

    journal.clear();
    ProbeModule running("r", journal);
    BringUp(running);
    // Disposing a running module stops it first, with the reason Disposed.
    running.Dispose();
    EXPECT_THAT(journal, ElementsAre("r.init", "r.start", "r.stop(Disposed)", "r.dispose"));
    EXPECT_TRUE(running.ShutdownAsync({}).IsCompletedSuccessfully());  // nothing after disposal

    ProbeModule both("b", journal);
    both.FailStop = true;
    both.FailShutdown = true;
    BringUp(both);
    auto shutdown = both.ShutdownAsync({});
    // Both hooks fail, so one aggregate must carry both errors, stop first. It also proves that
    // the failed stop did not keep the shutdown hook from running.
    const auto* aggregate = ErrorAs<AggregateError>(shutdown.Error());
    ASSERT_NE(aggregate, nullptr);
    EXPECT_STREQ(aggregate->what(), "Module 'b' failed during stop and shutdown.");
    ASSERT_EQ(aggregate->InnerErrors().size(), 2u);
    EXPECT_EQ(ErrorMessage(aggregate->InnerErrors()[0]), "b stop failed");
    EXPECT_EQ(ErrorMessage(aggregate->InnerErrors()[1]), "b shutdown failed");
    EXPECT_EQ(both.State(), RuntimeModuleState::Faulted);
    both.Dispose();  // still runs OnDispose after shutdown
    EXPECT_EQ(journal.back(), "b.dispose");

    ProbeModule disposeFails("d", journal);
    disposeFails.FailDispose = true;
    BringUp(disposeFails);
    // The stop succeeded, so the single dispose error arrives unwrapped with its own message.
    EXPECT_EQ(MessageOf<InvalidOperationError>([&] { disposeFails.Dispose(); }), "d dispose failed");
    EXPECT_EQ(disposeFails.State(), RuntimeModuleState::Disposed);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Foundation::Lifecycle
