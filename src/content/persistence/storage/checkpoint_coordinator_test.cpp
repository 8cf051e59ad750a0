/*
 * Exercises the coordinator with a SaveCheckpointWriter over a test slot whose store can be held
 * or made to fail. Checkpoint time is passed in through Tick, while a write finishes on its own,
 * so the tests wait for it in WaitUntil loops. Tasks settle through the dispatcher, so RunPending
 * has to run before a flush or rewrite shows its result. The fixture swaps in a boundary that
 * counts requests and releases, and records the texts raised by SaveFailed.
 */
#include "content/persistence/storage/checkpoint_coordinator.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "core/foundation/threading/dispatcher.hpp"
#include "content/persistence/storage/checkpoint_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::Persistence::Storage {
namespace {

using Foundation::Threading::Dispatcher;
using Foundation::Threading::Task;

class CheckpointCoordinatorTest : public ::testing::Test {
protected:
    CheckpointCoordinatorTest() {
        // Replaces the always-willing boundary given to the constructor with one steered by
        // _slot.AtBoundary. An ordinary checkpoint counts two releases: one after the capture and
        // one when the finished write is observed.
        _coordinator.SetBoundary(std::make_shared<DelegateCheckpointBoundary>(
            [this] { return _slot.AtBoundary.load(); }, [this] { ++_requests; }, [this] { ++_releases; }));
        _writer = _slot.MakeWriter();
        _coordinator.BindWriter(_writer);
        _failures = _coordinator.SaveFailed().Subscribe(
            [this](std::exception_ptr error) { _reported.push_back(Foundation::ErrorMessage(error)); });
    }

    // Ticks until the write in flight has finished and been observed (which releases the boundary).
    void FinishWrite() {
        // Zero-length ticks observe the write without moving the interval. The count is taken
        // after the capture's own release, so the next rise comes from ObserveCompletion.
        const int releases = _releases;
        ASSERT_TRUE(Testing::WaitUntil([&] {
            _coordinator.Tick(0);
            _dispatcher.RunPending();
            return _releases > releases;
        }));
        _dispatcher.RunPending();
    }
    // Revision 0 stands for nothing stored; the first checkpoint stores 1.
    std::int64_t StoredRevision() const {
        auto stored = _slot.Stored();
        return stored ? stored->Revision : 0;
    }
    static std::string ErrorText(const Task<void>& task) { return Foundation::ErrorMessage(task.Error()); }

    Testing::CheckpointSlot _slot;
    // Declaration order matters: _scope needs _dispatcher, and _failures, declared last, is
    // destroyed while _reported and the coordinator it subscribes to still exist.
    Dispatcher _dispatcher;
    Dispatcher::Scope _scope{_dispatcher};
    std::int64_t _clock = 1'000;
    CheckpointCoordinator _coordinator{std::make_shared<DelegateCheckpointBoundary>([] { return true; }),
                                       [this] { return _clock; }};
    std::shared_ptr<SaveCheckpointWriter> _writer;
    int _requests = 0;
    int _releases = 0;
    std::vector<std::string> _reported;
    Foundation::Subscription _failures;
};

TEST_F(CheckpointCoordinatorTest, TheIntervalRequestsOnTimeAndARefusingBoundaryIsAskedEveryTick) {
    _coordinator.Start();
    _slot.AtBoundary = false;
    // 29 ticks of 0.5 s make 14.5 s, short of the default 15 s; the next one reaches 15.0 exactly,
    // as 0.5 has an exact binary form.
    for (int tick = 1; tick <= 29; ++tick) {
        _coordinator.Tick(0.5);
    }
    EXPECT_EQ(_requests, 0);
    _coordinator.Tick(0.5);
    EXPECT_EQ(_requests, 1);
    // The refused request stays raised, so each tick asks again, and no capture is made.
    _coordinator.Tick(0.5);
    _coordinator.Tick(0.5);
    EXPECT_EQ(_requests, 3);
    EXPECT_EQ(_slot.Source->Captures, 0);

    _slot.AtBoundary = true;
    _coordinator.Tick(0.5);
    EXPECT_EQ(_requests, 4);
    EXPECT_EQ(_slot.Source->Captures, 1);
    FinishWrite();
    EXPECT_EQ(StoredRevision(), 1);

    // The capture reset the interval: the next checkpoint is 15 s later.
    for (int tick = 1; tick <= 29; ++tick) {
        _coordinator.Tick(0.5);
    }
    EXPECT_EQ(_slot.Source->Captures, 1);
    _coordinator.Tick(0.5);
    EXPECT_EQ(_slot.Source->Captures, 2);
    FinishWrite();
    EXPECT_EQ(StoredRevision(), 2);
}

TEST_F(CheckpointCoordinatorTest, AFailedWriteIsReportedAndItsRevisionIsReused) {
    _coordinator.Start();
    _slot.Store->Fail(true);
    _coordinator.RequestCheckpoint();
    _coordinator.Tick(0.1);
    FinishWrite();
    EXPECT_EQ(_reported, std::vector<std::string>{"disk full"});
    EXPECT_EQ(Foundation::ErrorMessage(_coordinator.LastFailure()), "disk full");
    EXPECT_EQ(_writer->LastSuccessfulRevision(), 0);

    // The failed write did not use up its revision, so the retry stores 1, not 2. Success clears
    // LastFailure, while _reported keeps its single entry.
    _slot.Store->Fail(false);
    _coordinator.RequestCheckpoint();
    _coordinator.Tick(0.1);
    FinishWrite();
    EXPECT_EQ(StoredRevision(), 1);
    EXPECT_EQ(_coordinator.LastFailure(), nullptr);
    EXPECT_EQ(_reported.size(), 1u);
}

TEST_F(CheckpointCoordinatorTest, ACaptureErrorIsAWriteFailure) {
    _coordinator.Start();
    // The authority's revision moves in the middle of the capture. One tick is enough to see the
    // report, because the error leaves StartWrite and lands in TryCapture's catch rather than in a
    // later ObserveCompletion.
    _slot.Source->DuringCapture = [this] { ++_slot.AuthorityRevision; };
    _coordinator.RequestCheckpoint();
    _coordinator.Tick(0.1);
    EXPECT_EQ(_reported, std::vector<std::string>{"Authority changed while capturing checkpoint sections."});
    EXPECT_FALSE(_writer->IsWriting());
}

TEST_F(CheckpointCoordinatorTest, ARequestDuringAWriteLeadsToExactlyOneMoreCapture) {
    _coordinator.Start();
    _slot.Store->Hold(true);
    _coordinator.RequestCheckpoint();
    _coordinator.Tick(0.1);
    EXPECT_EQ(_slot.Source->Captures, 1);
    // Both requests set the same flag, so they lead to one capture once the held write is done.
    _coordinator.RequestCheckpoint();
    _coordinator.RequestCheckpoint();
    _coordinator.Tick(0.1);
    EXPECT_EQ(_slot.Source->Captures, 1);
    _slot.Store->Hold(false);
    FinishWrite();  // observes the first write, then captures the second
    EXPECT_EQ(_slot.Source->Captures, 2);
    FinishWrite();
    _coordinator.Tick(0.1);
    EXPECT_EQ(_slot.Source->Captures, 2);
    EXPECT_EQ(StoredRevision(), 2);
}

TEST_F(CheckpointCoordinatorTest, FlushCompletesWithTheWriteCapturedForIt) {
    EXPECT_EQ(ErrorText(_coordinator.FlushAsync()), "Flush requires a running foreground checkpoint module.");
    _coordinator.Start();
    int afterCapture = 0;
    auto flush = _coordinator.FlushAsync([&] { ++afterCapture; });
    // The second call joins the waiting flush, so both tasks complete with the same write.
    auto again = _coordinator.FlushAsync();
    _coordinator.Tick(0.1);
    // The action runs in the tick that captures, before the write is known to have succeeded.
    EXPECT_EQ(afterCapture, 1);
    FinishWrite();
    EXPECT_TRUE(flush.IsCompletedSuccessfully()) << ErrorText(flush);
    EXPECT_TRUE(again.IsCompletedSuccessfully());
    EXPECT_EQ(StoredRevision(), 1);
}

TEST_F(CheckpointCoordinatorTest, FlushFailsWithAnEarlierFailingWrite) {
    _coordinator.Start();
    _slot.Store->Hold(true);
    _slot.Store->Fail(true);
    _coordinator.RequestCheckpoint();
    _coordinator.Tick(0.1);
    // The flush comes after the capture, so this write does not serve it: its success would leave
    // the flush waiting, but its failure ends the flush through CompletePending.
    auto flush = _coordinator.FlushAsync();
    _slot.Store->Hold(false);
    FinishWrite();
    EXPECT_EQ(ErrorText(flush), "disk full");
}

TEST_F(CheckpointCoordinatorTest, FlushAndTheCaptureOwner) {
    _coordinator.Start();
    // canFinish is already false here, so no flush is left waiting and the next call starts a new
    // one.
    auto refused = _coordinator.FlushAsync({}, [] { return false; });
    EXPECT_EQ(ErrorText(refused), "The capture owner can no longer produce a final checkpoint.");

    bool ownerAlive = true;
    _slot.AtBoundary = false;
    auto flush = _coordinator.FlushAsync({}, [&] { return ownerAlive; });
    // The refusing boundary keeps the flush uncaptured on this tick; the second tick asks
    // canFinish again and fails the flush before trying for a capture.
    _coordinator.Tick(0.1);
    ownerAlive = false;
    _coordinator.Tick(0.1);
    _dispatcher.RunPending();
    EXPECT_TRUE(flush.IsFaulted());
    EXPECT_EQ(ErrorText(flush), "The capture owner ended before checkpoint capture.");
    EXPECT_EQ(_slot.Source->Captures, 0);
}

TEST_F(CheckpointCoordinatorTest, StopAndDrainEndAPendingFlush) {
    _coordinator.Start();
    _slot.AtBoundary = false;
    auto stopped = _coordinator.FlushAsync();
    _coordinator.Stop();
    // Stop has only posted the cancellation; the task shows it after this run.
    _dispatcher.RunPending();
    EXPECT_TRUE(stopped.IsCanceled());
    EXPECT_EQ(ErrorText(stopped), "Checkpoint module stopped before flush completed.");

    _coordinator.Start();
    auto drained = _coordinator.FlushAsync();
    // No write is in flight, so the drain completes at once and merely cancels the flush.
    // Afterwards a flush has nothing to do and succeeds.
    auto drain = _coordinator.DisableSavingAndDrainAsync();
    _dispatcher.RunPending();
    EXPECT_TRUE(drain.IsCompletedSuccessfully());
    EXPECT_TRUE(drained.IsCanceled());
    EXPECT_EQ(ErrorText(drained), "Saving has been disabled.");
    EXPECT_TRUE(_coordinator.IsSavingDisabled());
    EXPECT_TRUE(_coordinator.FlushAsync().IsCompletedSuccessfully());
}

TEST_F(CheckpointCoordinatorTest, AClosedWriterEndsSavingAndAFlushNotYetCaptured) {
    _coordinator.Start();
    _slot.AtBoundary = false;
    auto flush = _coordinator.FlushAsync();
    _writer->Close();
    EXPECT_TRUE(_coordinator.IsSavingDisabled());
    _slot.AtBoundary = true;
    _coordinator.RequestCheckpoint();
    // 20 s exceed the interval and the boundary is open, so it is the closed writer that holds the
    // capture back. This tick also cancels the flush, and a cancellation is not raised through
    // SaveFailed.
    _coordinator.Tick(20.0);
    _dispatcher.RunPending();
    EXPECT_TRUE(flush.IsCanceled());
    EXPECT_EQ(ErrorText(flush), "Saving has been disabled.");
    EXPECT_EQ(StoredRevision(), 0) << "nothing is captured once the writer is closed";
    EXPECT_TRUE(_reported.empty());
    EXPECT_TRUE(_coordinator.FlushAsync().IsCompletedSuccessfully());
}

// However saving ends, a rewrite is no longer offered, one asked for after the end is refused and one still waiting
// for its capture fails as cancelled instead of waiting for ever.
TEST_F(CheckpointCoordinatorTest, SavingThatEndsEndsARewriteNotYetCaptured) {
    const struct {
        const char* Name;
        std::function<void(CheckpointCoordinator&, SaveCheckpointWriter&)> End;
    } ends[] = {
        {"writer closed", [](CheckpointCoordinator&, SaveCheckpointWriter& writer) { writer.Close(); }},
        {"saving disabled",
         [](CheckpointCoordinator& coordinator, SaveCheckpointWriter&) {
             (void)coordinator.DisableSavingAndDrainAsync();
         }},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.Name);
        // Both ways of ending are permanent, so each case builds its own slot, writer and
        // coordinator.
        Testing::CheckpointSlot slot;
        slot.AtBoundary = false;
        auto writer = slot.MakeWriter();
        CheckpointCoordinator coordinator(
            std::make_shared<DelegateCheckpointBoundary>([&slot] { return slot.AtBoundary.load(); }),
            [] { return std::int64_t{1'000}; });
        coordinator.BindWriter(writer);
        coordinator.ConfigureRewrite([](Documents::SaveDocument document) { return std::optional(document); },
                                     [] {}, [] {});
        coordinator.Start();
        auto waiting = coordinator.RewriteAsync();
        // The boundary refuses, which leaves the rewrite waiting with its session not yet frozen.
        coordinator.Tick(0.1);
        // Disabling cancels the rewrite inside this call; a closed writer is noticed by the
        // following tick.
        end.End(coordinator, *writer);
        slot.AtBoundary = true;
        coordinator.Tick(20.0);
        _dispatcher.RunPending();
        EXPECT_TRUE(waiting.IsCanceled());
        EXPECT_EQ(ErrorText(waiting), "Saving has been disabled.");
        EXPECT_FALSE(coordinator.CanRewrite());
        EXPECT_EQ(ErrorText(coordinator.RewriteAsync()),
                  "Checkpoint rewrite is unavailable in the current lifecycle state.");
        EXPECT_TRUE(coordinator.IsSavingDisabled());
        EXPECT_FALSE(slot.Stored().has_value()) << "nothing is captured once saving ended";
    }
}

TEST_F(CheckpointCoordinatorTest, DrainWaitsForTheWriteInFlightWithoutReportingIt) {
    _coordinator.Start();
    _slot.Store->Hold(true);
    _slot.Store->Fail(true);
    _coordinator.RequestCheckpoint();
    _coordinator.Tick(0.1);
    auto drain = _coordinator.DisableSavingAndDrainAsync();
    EXPECT_FALSE(drain.IsCompleted());
    _slot.Store->Hold(false);
    // The loop runs the dispatcher without ticking: a tick would observe the failed write itself
    // and raise SaveFailed. DrainCore just records it in LastFailure.
    ASSERT_TRUE(Testing::WaitUntil([&] {
        _dispatcher.RunPending();
        return drain.IsCompleted();
    }));
    EXPECT_TRUE(drain.IsCompletedSuccessfully());
    EXPECT_EQ(Foundation::ErrorMessage(_coordinator.LastFailure()), "disk full");
    EXPECT_TRUE(_reported.empty());
}

TEST_F(CheckpointCoordinatorTest, SuspendCapturesOnlyAtABoundaryAndResumeCatchesUp) {
    _coordinator.Start();
    _slot.AtBoundary = false;
    // Suspending asks the boundary itself, without a tick; the following Tick(20) then returns
    // before adding time or asking again.
    _coordinator.OnApplicationSuspending();
    EXPECT_EQ(_requests, 1);
    _coordinator.Tick(20);
    EXPECT_EQ(_requests, 1);
    EXPECT_EQ(ErrorText(_coordinator.FlushAsync()), "Flush requires a running foreground checkpoint module.");
    _slot.AtBoundary = true;
    _coordinator.OnApplicationResumed();
    // 0.1 s is far below the interval; the capture comes from the request that resuming raised.
    _coordinator.Tick(0.1);
    EXPECT_EQ(_slot.Source->Captures, 1);
    FinishWrite();

    _coordinator.OnApplicationSuspending();
    EXPECT_EQ(_slot.Source->Captures, 2);
}

TEST_F(CheckpointCoordinatorTest, ShutdownWaitsForAFailingWriteAndReportsItOnce) {
    _coordinator.Start();
    _slot.Store->Hold(true);
    _slot.Store->Fail(true);
    _coordinator.RequestCheckpoint();
    _coordinator.Tick(0.1);
    // Stop leaves the write in Pending, and ShutdownCore reports its failure and clears it. The
    // shutdown task itself still succeeds.
    _coordinator.Stop();
    auto shutdown = _coordinator.ShutdownAsync();
    _slot.Store->Hold(false);
    ASSERT_TRUE(Testing::WaitUntil([&] {
        _dispatcher.RunPending();
        return shutdown.IsCompleted();
    }));
    EXPECT_TRUE(shutdown.IsCompletedSuccessfully());
    EXPECT_EQ(_reported, std::vector<std::string>{"disk full"});
    _coordinator.Tick(0.1);
    EXPECT_EQ(_reported.size(), 1u);
}

TEST_F(CheckpointCoordinatorTest, AWriteInFlightOutlivesADisposedCoordinator) {
    Testing::CheckpointSlot slot;
    auto writer = slot.MakeWriter();
    auto coordinator = std::make_unique<CheckpointCoordinator>(
        std::make_shared<DelegateCheckpointBoundary>([] { return true; }), [] { return std::int64_t{5}; });
    coordinator->BindWriter(writer);
    coordinator->Start();
    slot.Store->Hold(true);
    coordinator->RequestCheckpoint();
    coordinator->Tick(0.1);
    // The shutdown coroutine holds the shared State, so the write is still awaited after the
    // coordinator object is gone. It needs a dispatcher, which the fixture's _scope supplies.
    auto shutdown = coordinator->ShutdownAsync();
    coordinator->Dispose();
    coordinator.reset();
    slot.Store->Hold(false);
    ASSERT_TRUE(Testing::WaitUntil([&] {
        _dispatcher.RunPending();
        return shutdown.IsCompleted();
    }));
    EXPECT_TRUE(shutdown.IsCompletedSuccessfully());
    EXPECT_EQ(slot.Stored()->Revision, 1);
}

TEST_F(CheckpointCoordinatorTest, LifecycleRules) {
    // The fixture's constructor has already bound a writer, and binding works once.
    EXPECT_THROW(_coordinator.BindWriter(_slot.MakeWriter()), Foundation::InvalidOperationError);
    EXPECT_THROW(_coordinator.SetBoundary(nullptr), Foundation::ArgumentNullError);
    EXPECT_THROW(CheckpointCoordinator(nullptr, [] { return std::int64_t{0}; }), Foundation::ArgumentNullError);
    EXPECT_THROW(
        CheckpointCoordinator(
            std::make_shared<DelegateCheckpointBoundary>([] { return true; }), [] { return std::int64_t{0}; }, 0),
        Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(DelegateCheckpointBoundary(nullptr), Foundation::ArgumentNullError);

    _coordinator.Tick(100);  // not started: nothing
    EXPECT_EQ(_requests, 0);
    _coordinator.Start();
    // Holding the store keeps the write in Pending, and SetBoundary refuses until a tick has
    // observed it.
    _slot.Store->Hold(true);
    _coordinator.RequestCheckpoint();
    _coordinator.Tick(0.1);
    EXPECT_THROW(_coordinator.SetBoundary(std::make_shared<DelegateCheckpointBoundary>([] { return true; })),
                 Foundation::InvalidOperationError);
    _slot.Store->Hold(false);
    FinishWrite();

    // No ConfigureRewrite call was made, so there is no transform to run.
    EXPECT_FALSE(_coordinator.CanRewrite());
    EXPECT_EQ(ErrorText(_coordinator.RewriteAsync()),
              "Checkpoint rewrite is unavailable in the current lifecycle state.");
    _coordinator.Dispose();
    EXPECT_THROW(_coordinator.Start(), Foundation::ObjectDisposedError);
}

TEST_F(CheckpointCoordinatorTest, RewriteFreezesTheSessionAndDisablesSaving) {
    int frozen = 0;
    int resumed = 0;
    _coordinator.ConfigureRewrite([](Documents::SaveDocument document) { return std::optional(document); },
                                  [&] { ++frozen; }, [&] { ++resumed; });
    _coordinator.Start();
    EXPECT_TRUE(_coordinator.CanRewrite());
    auto rewrite = _coordinator.RewriteAsync();
    EXPECT_EQ(ErrorText(_coordinator.FlushAsync()), "Checkpoint rewrite is in progress.");
    _coordinator.Tick(0.1);
    EXPECT_EQ(frozen, 1);
    EXPECT_TRUE(_coordinator.IsSavingDisabled());
    // Waits without ticking, so the finished write stays unobserved and ShutdownCore is what
    // completes the rewrite.
    ASSERT_TRUE(Testing::WaitUntil([&] { return !_writer->IsWriting(); }));
    _coordinator.Stop();  // a frozen rewrite is not cancelled
    auto shutdown = _coordinator.ShutdownAsync();
    ASSERT_TRUE(Testing::WaitUntil([&] {
        _dispatcher.RunPending();
        return rewrite.IsCompleted();
    }));
    EXPECT_TRUE(rewrite.IsCompletedSuccessfully()) << ErrorText(rewrite);
    // Resuming is for failed rewrites. On a fresh slot the rewrite ends at revision 2, where a
    // plain checkpoint ends at 1.
    EXPECT_EQ(resumed, 0);
    EXPECT_EQ(StoredRevision(), 2);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Persistence::Storage
