/*
 * Drives a RuntimeModuleHost with probe modules and checks which module calls it makes, in what
 * order, and which state, stop reason and error it leaves behind. Add puts probes into _modules, a
 * host is built from that list, and the probes write entries such as "m1.init" to the shared
 * _journal. ElementsAre compares the whole journal, so a missing, extra or swapped call fails the
 * test. Failure flags and a pending task on a probe steer the host into its clean-up paths.
 */
#include "core/foundation/lifecycle/runtime_module_host.hpp"

#include "core/foundation/lifecycle/probe_module_for_tests.hpp"
#include "core/foundation/lifecycle/runtime_module_errors.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Quorvane::Pellowick::Foundation::Lifecycle {
namespace {

using Testing::Journal;
using Testing::ProbeModule;
using Threading::CancellationTokenSource;
using Threading::TaskCompletionSource;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One context serves all ticks because the tests check which modules are ticked and in what order,
// not the values passed on.
const RuntimeTickContext kContext(3, 1, 0.05, 2.0, true, 0.0);

class RuntimeModuleHostTest : public ::testing::Test {
protected:
    // The order of Add calls is the registration order the host uses to break ties. The returned
    // pointer is the same object the host will hold, so a test can set failure flags on it after
    // registration.
    std::shared_ptr<ProbeModule> Add(const std::string& id, std::vector<std::string> dependencies = {},
                                     RuntimePhaseMask phases = RuntimePhaseMask::All) {
        auto module = std::make_shared<ProbeModule>(id, _journal, phases, std::move(dependencies));
        _modules.push_back(module);
        return module;
    }
    std::vector<std::string> OrderOf(const RuntimeModuleHost& host) {
        std::vector<std::string> ids;
        for (const auto& module : host.OrderedModules()) {
            ids.push_back(module->ModuleId());
        }
        return ids;
    }
    // Leaves the host Running with an empty journal, so expectations list only what follows. It
    // returns void because the fatal ASSERT macros need that.
    void BringUp(RuntimeModuleHost& host) {
        ASSERT_TRUE(host.InitializeAsync({}).IsCompletedSuccessfully());
        ASSERT_TRUE(host.StartAsync({}).IsCompletedSuccessfully());
        _journal.clear();
    }

    // Declared before _modules and therefore destroyed after it, as the probes write here.
    Journal _journal;
    std::vector<std::shared_ptr<IRuntimeModule>> _modules;
};

TEST_F(RuntimeModuleHostTest, OrdersByDependenciesThenRegistration) {
    Add("A");
    Add("B", {"C"});
    Add("C");
    // B is registered second but waits for C, so C is placed first: A, C, B.
    EXPECT_THAT(OrderOf(RuntimeModuleHost(_modules)), ElementsAre("A", "C", "B"));

    _modules.clear();
    Add("B", {"A"});
    Add("A");
    Add("c");
    Add("C");  // ids differ by case only: distinct
    // B has the lowest registration index but is blocked until A is placed. It then comes before c
    // and C, which were ready all along, because the choice is made again after each placement.
    EXPECT_THAT(OrderOf(RuntimeModuleHost(_modules)), ElementsAre("A", "B", "c", "C"));

    // A host without modules still passes through the whole life cycle and ends Disposed.
    RuntimeModuleHost empty({});
    EXPECT_TRUE(empty.InitializeAsync({}).IsCompletedSuccessfully());
    EXPECT_TRUE(empty.StartAsync({}).IsCompletedSuccessfully());
    empty.Tick(RuntimePhase::Presentation, kContext);
    EXPECT_TRUE(empty.ShutdownAsync({}).IsCompletedSuccessfully());
    empty.Dispose();
    EXPECT_EQ(empty.State(), RuntimeModuleHostState::Disposed);
}

TEST_F(RuntimeModuleHostTest, RegistrationErrors) {
    Add("X", {"missing"});
    Add("X");
    try {
        RuntimeModuleHost host(_modules);
        ADD_FAILURE();
    } catch (const ArgumentError& error) {  // before any dependency is examined
        EXPECT_STREQ(error.what(), "Runtime module ID 'X' is registered more than once.");
        EXPECT_EQ(error.ParamName(), "modules");
    }

    // Dropping the duplicate leaves one X, so the check for missing dependencies is now reached.
    _modules.pop_back();
    try {
        RuntimeModuleHost host(_modules);
        ADD_FAILURE();
    } catch (const RuntimeModuleDependencyException& error) {
        EXPECT_STREQ(error.what(), "Module 'X' requires missing module 'missing'.");
        EXPECT_THAT(error.ModuleIds(), ElementsAre("X", "missing"));
    }

    // X still names a missing module here, yet the null entry is what gets reported, as an
    // ArgumentError.
    _modules.push_back(nullptr);
    EXPECT_THROW(RuntimeModuleHost host(_modules), ArgumentError);
}

// D has no dependencies and can be placed, so the error leaves it out. C is not on the cycle
// itself but can never become ready, since it waits for A; it is listed with A and B in
// registration order.
TEST_F(RuntimeModuleHostTest, CycleNamesTheModulesOnAndBehindIt) {
    Add("A", {"B"});
    Add("B", {"A"});
    Add("C", {"A"});
    Add("D");
    try {
        RuntimeModuleHost host(_modules);
        ADD_FAILURE();
    } catch (const RuntimeModuleDependencyException& error) {
        EXPECT_STREQ(error.what(), "The runtime module graph contains a dependency cycle: A, B, C.");
        EXPECT_THAT(error.ModuleIds(), ElementsAre("A", "B", "C"));
    }
}

TEST_F(RuntimeModuleHostTest, FailedInitialisationCleansUpInReverse) {
    std::vector<std::shared_ptr<ProbeModule>> m;
    for (int i = 1; i <= 5; ++i) {
        m.push_back(Add("m" + std::to_string(i)));
    }
    m[2]->FailInitialize = true;
    RuntimeModuleHost host(_modules);
    auto init = host.InitializeAsync({});
    ASSERT_TRUE(init.IsFaulted());
    const auto* error = ErrorAs<RuntimeModuleLifecycleException>(init.Error());
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->what(), "Operation 'InitializeAsync' failed for module 'm3'.");
    EXPECT_EQ(error->Operation(), "InitializeAsync");
    EXPECT_EQ(error->ModuleId(), "m3");
    EXPECT_EQ(ErrorMessage(error->InnerError()), "m3 init failed");
    EXPECT_THAT(error->CleanupErrors(), IsEmpty());
    // A module whose initialisation failed may hold partial resources, so m3 is shut down and
    // disposed, but it gets no stop because it never completed initialisation. m2 and m1 did
    // complete and go through all three steps.
    EXPECT_THAT(_journal, ElementsAre("m1.init", "m2.init", "m3.init",          //
                                      "m3.shutdown", "m3.dispose",              // no OnStop for m3
                                      "m2.stop(InitializationFailed)", "m2.shutdown", "m2.dispose",
                                      "m1.stop(InitializationFailed)", "m1.shutdown", "m1.dispose"));
    // Modules after the failing one are not touched by the clean-up; their disposal is left to
    // Dispose.
    EXPECT_EQ(m[3]->State(), RuntimeModuleState::Created);
    EXPECT_EQ(m[4]->State(), RuntimeModuleState::Created);
    EXPECT_EQ(host.State(), RuntimeModuleHostState::Faulted);
    EXPECT_EQ(host.StopReason(), RuntimeStopReason::InitializationFailed);

    _journal.clear();
    EXPECT_TRUE(host.ShutdownAsync({}).IsCompletedSuccessfully());
    EXPECT_EQ(host.State(), RuntimeModuleHostState::Shutdown);
    host.Dispose();
    // m1 to m3 were already cleaned up and are not called again. m4 and m5 were never initialised,
    // so ShutdownAsync skips them and only Dispose reaches them, in reverse order.
    EXPECT_THAT(_journal, ElementsAre("m5.dispose", "m4.dispose"));
    EXPECT_EQ(host.StopReason(), RuntimeStopReason::InitializationFailed);
}

TEST_F(RuntimeModuleHostTest, CancellationBeforeOrDuringInitialisation) {
    Add("a");
    Add("b");
    CancellationTokenSource cancelled;
    cancelled.Cancel();
    RuntimeModuleHost host(_modules);
    auto init = host.InitializeAsync(cancelled.Token());
    EXPECT_TRUE(init.IsCanceled());  // the cancellation error itself
    // The token is checked before the first module is taken up, so no module is initialised and
    // none needs clean-up.
    EXPECT_THAT(_journal, IsEmpty());
    EXPECT_EQ(host.State(), RuntimeModuleHostState::Faulted);

    _modules.clear();
    auto first = Add("first");
    Add("second");
    CancellationTokenSource source;
    TaskCompletionSource<void> gate;
    // The unfinished task holds the host in Initializing, so calls made in the middle of an
    // operation can be tested without threads.
    first->PendingInitialize = gate.GetTask();
    RuntimeModuleHost pending(_modules);
    auto task = pending.InitializeAsync(source.Token());
    EXPECT_EQ(pending.State(), RuntimeModuleHostState::Initializing);
    // The unary plus turns each lambda into a plain function pointer. Without it the two would
    // have different types and could not share one initializer list.
    for (auto refused : {+[](RuntimeModuleHost& h) { h.Stop(RuntimeStopReason::Requested); },
                         +[](RuntimeModuleHost& h) { h.Dispose(); }}) {
        EXPECT_THROW(refused(pending), InvalidOperationError);
    }
    // Stop and Dispose throw directly, whereas ShutdownAsync delivers its refusal through the
    // returned task.
    EXPECT_EQ(ErrorMessage(pending.ShutdownAsync({}).Error()),
              "The runtime module host cannot shut down while in state Initializing.");
    source.Cancel();
    gate.SetResult();  // "first" completes; the token is found cancelled before "second"
    EXPECT_TRUE(task.IsCanceled());
    // "second" was next in line when the cancellation was found, so it is shut down and disposed
    // although its initialisation never ran. Only "first" had completed, so only it is stopped.
    EXPECT_THAT(_journal, ElementsAre("first.init", "second.shutdown", "second.dispose", "first.stop(InitializationFailed)",
                                      "first.shutdown", "first.dispose"));
}

TEST_F(RuntimeModuleHostTest, FailedStartCleansUpEveryInitialisedModule) {
    Add("a");
    auto b = Add("b");
    Add("c");
    b->FailStart = true;
    // This second fault checks that an error during clean-up is collected beside the start error
    // and does not keep "a" from being cleaned up.
    b->FailDispose = true;
    RuntimeModuleHost host(_modules);
    ASSERT_TRUE(host.InitializeAsync({}).IsCompletedSuccessfully());
    auto start = host.StartAsync({});
    const auto* error = ErrorAs<RuntimeModuleLifecycleException>(start.Error());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->ModuleId(), "b");
    ASSERT_EQ(error->CleanupErrors().size(), 1u);
    EXPECT_EQ(ErrorMessage(error->CleanupErrors()[0]), "Cleanup operation 'Dispose' failed for module 'b'.");
    // Clean-up after a failed start covers what was initialised, not what was started: c gets its
    // stop although its start was never called.
    EXPECT_THAT(_journal, ElementsAre("a.init", "b.init", "c.init", "a.start", "b.start",  //
                                      "c.stop(StartFailed)", "c.shutdown", "c.dispose",   //
                                      "b.stop(StartFailed)", "b.shutdown", "b.dispose",  // initialised, so stopped
                                      "a.stop(StartFailed)", "a.shutdown", "a.dispose"));
    EXPECT_EQ(host.StopReason(), RuntimeStopReason::StartFailed);
}

TEST_F(RuntimeModuleHostTest, TicksFollowMasksAndOrder) {
    Add("all");
    // Clears bit 4, value 16, from the ten phase bits 0 to 9, value 1023. The module therefore
    // misses ServerFixedTick but still receives Diagnostics, phase 9.
    Add("noFixed", {}, RuntimePhaseMask::All & static_cast<RuntimePhaseMask>(~16 & 1023));
    Add("none", {}, RuntimePhaseMask::None);
    RuntimeModuleHost host(_modules);
    try {
        host.Tick(RuntimePhase::Presentation, kContext);
        ADD_FAILURE();
    } catch (const InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "The runtime module host cannot execute Tick while in state Created; expected Running.");
    }
    BringUp(host);
    host.Tick(RuntimePhase::ServerFixedTick, kContext);
    host.Tick(RuntimePhase::Diagnostics, kContext);
    EXPECT_THAT(_journal, ElementsAre("all.tick4", "all.tick9", "noFixed.tick9"));
    // Ten is one past the last phase, Diagnostics, and is refused even while the host is Running.
    EXPECT_THROW(host.Tick(static_cast<RuntimePhase>(10), kContext), ArgumentOutOfRangeError);
}

TEST_F(RuntimeModuleHostTest, TickFaultStopsEveryInitialisedModule) {
    Add("a");
    auto b = Add("b");
    Add("c");
    b->FailTick = true;
    RuntimeModuleHost host(_modules);
    BringUp(host);
    try {
        host.Tick(RuntimePhase::ClientIntent, kContext);
        ADD_FAILURE();
    } catch (const RuntimeModuleLifecycleException& error) {
        EXPECT_STREQ(error.what(), "Operation 'Tick' failed for module 'b'.");
        EXPECT_EQ(ErrorMessage(error.InnerError()), "b tick failed");
    }
    // The fault ends the tick before c is reached, yet c is stopped too. A tick fault only stops
    // modules; shutdown and disposal wait for the owner's calls.
    EXPECT_THAT(_journal, ElementsAre("a.tick2", "b.tick2", "c.stop(RuntimeFault)", "b.stop(RuntimeFault)",
                                      "a.stop(RuntimeFault)"));
    EXPECT_EQ(host.State(), RuntimeModuleHostState::Faulted);
    EXPECT_EQ(host.StopReason(), RuntimeStopReason::RuntimeFault);

    _journal.clear();
    // The fault has already stopped the modules, so this adds no journal entry and does not
    // replace the stop reason.
    host.Stop(RuntimeStopReason::Requested);  // nothing
    EXPECT_TRUE(host.ShutdownAsync({}).IsCompletedSuccessfully());
    EXPECT_EQ(host.State(), RuntimeModuleHostState::Shutdown);
    host.Dispose();
    EXPECT_EQ(host.State(), RuntimeModuleHostState::Disposed);
    EXPECT_THAT(_journal, ElementsAre("c.shutdown", "b.shutdown", "a.shutdown", "c.dispose", "b.dispose", "a.dispose"));
    EXPECT_EQ(host.StopReason(), RuntimeStopReason::RuntimeFault);
}

TEST_F(RuntimeModuleHostTest, SuspendAndResumeTellEveryParticipant) {
    auto a = Add("a");
    auto b = Add("b");
    auto c = Add("c");
    a->FailSuspend = true;
    c->FailSuspend = true;
    RuntimeModuleHost host(_modules);
    BringUp(host);
    try {
        host.NotifyApplicationSuspending();
        ADD_FAILURE();
    } catch (const RuntimeModuleLifecycleException& error) {
        EXPECT_STREQ(error.what(), "Operation 'NotifyApplicationSuspending' failed for the runtime module host.");
        EXPECT_FALSE(error.ModuleId().has_value());
        // Notices go out in reverse order, so c fails first and becomes the inner error; the later
        // failure of a goes to the clean-up errors. No single module is named because several can
        // fail.
        EXPECT_EQ(ErrorMessage(error.InnerError()), "Cleanup operation 'OnApplicationSuspending' failed for module 'c'.");
        ASSERT_EQ(error.CleanupErrors().size(), 1u);
        EXPECT_EQ(ErrorMessage(error.CleanupErrors()[0]),
                  "Cleanup operation 'OnApplicationSuspending' failed for module 'a'.");
    }
    host.NotifyApplicationResumed();
    EXPECT_THAT(_journal, ElementsAre("c.suspend", "b.suspend", "a.suspend", "a.resume", "b.resume", "c.resume"));
    // Failed suspend notices do not fault the host, so resuming works as usual.
    EXPECT_EQ(host.State(), RuntimeModuleHostState::Running);
}

TEST_F(RuntimeModuleHostTest, DisposeWithoutShutdownStopsThenDisposesAll) {
    Add("a");
    Add("b", {"c"});
    Add("c");
    RuntimeModuleHost host(_modules);
    BringUp(host);
    host.Dispose();
    // Execution order is a, c, b, since b waits for c; both passes run it backwards. Dispose stops
    // running modules first but does not call their shutdown.
    EXPECT_THAT(_journal, ElementsAre("b.stop(Disposed)", "c.stop(Disposed)", "a.stop(Disposed)", "b.dispose",
                                      "c.dispose", "a.dispose"));
    EXPECT_EQ(host.StopReason(), RuntimeStopReason::Disposed);
    EXPECT_EQ(host.State(), RuntimeModuleHostState::Disposed);
    // After disposal, Stop and ShutdownAsync are accepted without effect and the state stays
    // Disposed.
    host.Stop(RuntimeStopReason::Requested);
    EXPECT_TRUE(host.ShutdownAsync({}).IsCompletedSuccessfully());
    EXPECT_EQ(host.State(), RuntimeModuleHostState::Disposed);
}

TEST_F(RuntimeModuleHostTest, OrderlyStopShutdownDispose) {
    Add("a");
    Add("b");
    RuntimeModuleHost host(_modules);
    BringUp(host);
    EXPECT_EQ(host.FindModule<ProbeModule>()->ModuleId(), "a");
    auto again = host.StartAsync({});  // refused through the task
    EXPECT_EQ(ErrorMessage(again.Error()),
              "The runtime module host cannot execute StartAsync while in state Running; expected Initialized.");
    host.Stop(RuntimeStopReason::ApplicationQuit);
    EXPECT_EQ(host.State(), RuntimeModuleHostState::Stopped);
    EXPECT_TRUE(host.ShutdownAsync({}).IsCompletedSuccessfully());
    host.Dispose();
    // The reason given to Stop is kept; the later shutdown and disposal neither stop the modules
    // again nor overwrite it.
    EXPECT_THAT(_journal, ElementsAre("b.stop(ApplicationQuit)", "a.stop(ApplicationQuit)", "b.shutdown",
                                      "a.shutdown", "b.dispose", "a.dispose"));
    EXPECT_EQ(host.StopReason(), RuntimeStopReason::ApplicationQuit);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Foundation::Lifecycle
