/*
 * Drives a dispatcher by hand with a clock the tests set themselves, so delays and timers are
 * checked without real waiting. The fixture keeps that dispatcher installed for the whole test.
 * The tests outside the fixture control the dispatcher's lifetime themselves or run with none
 * installed.
 */
#include "core/foundation/threading/dispatcher.hpp"

#include <gtest/gtest.h>

#include <string>

namespace Quorvane::Pellowick::Foundation::Threading {
namespace {

class DispatcherTest : public ::testing::Test {
protected:
    // Read by the dispatcher's clock; moving it makes timers due, but they run only at the next
    // RunPending.
    double _now = 0;
    Dispatcher _dispatcher{[this] { return _now; }};
    // Declared last so that it is destroyed first and restores the previous dispatcher while this
    // one still exists.
    Dispatcher::Scope _scope{_dispatcher};
};

TEST_F(DispatcherTest, WorkPostedWhileDrainingWaitsForTheNextPump) {
    std::string trace;
    _dispatcher.Post([&] {
        trace += "a";
        _dispatcher.Post([&] { trace += "c"; });
    });
    _dispatcher.Post([&] { trace += "b"; });
    EXPECT_EQ(_dispatcher.RunPending(), 2u);
    EXPECT_EQ(trace, "ab");
    EXPECT_TRUE(_dispatcher.HasPendingWork());
    EXPECT_EQ(_dispatcher.RunPending(), 1u);
    EXPECT_EQ(trace, "abc");
}

TEST_F(DispatcherTest, YieldResumesOnTheNextPump) {
    int steps = 0;
    // The dispatcher and counter are parameters, not captures: captures live in the lambda object,
    // which is gone after this statement, while the frame keeps its own parameters.
    auto task = [](Dispatcher& d, int& n) -> Task<void> {
        ++n;
        co_await d.Yield();
        ++n;
    }(_dispatcher, steps);
    EXPECT_EQ(steps, 1);
    _dispatcher.RunPending();
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(task.IsCompletedSuccessfully());
}

TEST_F(DispatcherTest, DelaysFollowDispatcherTimeAndCancellation) {
    auto delay = _dispatcher.DelayAsync(1.0);
    CancellationTokenSource cancel;
    auto cancelled = _dispatcher.DelayAsync(5.0, cancel.Token());
    _now = 0.999;
    _dispatcher.RunPending();
    EXPECT_FALSE(delay.IsCompleted());
    // A delay of 1.0 posted at time 0 is due at exactly 1.0, and not yet at 0.999.
    _now = 1.0;
    _dispatcher.RunPending();
    EXPECT_TRUE(delay.IsCompletedSuccessfully());

    cancel.Cancel();
    // No pump is needed, since the fixture's dispatcher is current on the cancelling thread.
    EXPECT_TRUE(cancelled.IsCanceled());
    EXPECT_TRUE(_dispatcher.DelayAsync(-1).IsFaulted());
    EXPECT_TRUE(_dispatcher.DelayAsync(1, cancel.Token()).IsCanceled());
}

TEST_F(DispatcherTest, ErrorsOfWorkItemsSurfaceAfterAllRan) {
    int ran = 0;
    _dispatcher.Post([] { throw IoError("first"); });
    _dispatcher.Post([&] { ++ran; });
    EXPECT_THROW(_dispatcher.RunPending(), IoError);
    EXPECT_EQ(ran, 1);
    _dispatcher.Post([] { throw IoError("a"); });
    _dispatcher.Post([] { throw IoError("b"); });
    EXPECT_THROW(_dispatcher.RunPending(), AggregateError);
}

TEST(DispatcherLifetime, QueuedCoroutinesAreDestroyedWithTheDispatcher) {
    Task<void> task;
    {
        Dispatcher dispatcher;
        Dispatcher::Scope scope(dispatcher);
        // The coroutine is queued at its yield and never pumped; the task outlives it and stays
        // Pending because its producer is gone.
        task = [](Dispatcher& d) -> Task<void> { co_await d.Yield(); }(dispatcher);
    }
    EXPECT_EQ(task.Status(), TaskStatus::Pending);  // and the sanitizer sees no leak
    EXPECT_EQ(Dispatcher::Current(), nullptr);
}

TEST_F(DispatcherTest, CancellationTokens) {
    EXPECT_FALSE(CancellationToken::None().CanBeCanceled());
    EXPECT_NO_THROW(CancellationToken::None().ThrowIfCancellationRequested());

    CancellationTokenSource parent;
    auto linked = CancellationTokenSource::CreateLinked({parent.Token(), CancellationToken::None()});
    std::string trace;
    auto first = linked.Token().Register([&] { trace += "1"; });
    auto second = linked.Token().Register([&] { trace += "2"; });
    auto dropped = linked.Token().Register([&] { trace += "x"; });
    dropped.Reset();
    // Cancelling the parent runs the link callback, which cancels the linked source and so runs
    // that source's own callbacks.
    parent.Cancel();
    EXPECT_TRUE(linked.IsCancellationRequested());
    EXPECT_EQ(trace, "21");  // newest first
    EXPECT_THROW(linked.Token().ThrowIfCancellationRequested(), OperationCanceledError);
    auto late = linked.Token().Register([&] { trace += "L"; });
    EXPECT_EQ(trace, "21L");

    CancellationTokenSource timed;
    timed.CancelAfter(2.0);
    _now = 1.5;
    _dispatcher.RunPending();
    EXPECT_FALSE(timed.IsCancellationRequested());
    _now = 2.0;
    _dispatcher.RunPending();
    EXPECT_TRUE(timed.IsCancellationRequested());
}

// Stands outside the fixture, which would install a dispatcher and let the call succeed.
TEST(CancellationWithoutDispatcher, CancelAfterNeedsADispatcher) {
    CancellationTokenSource source;
    EXPECT_THROW(source.CancelAfter(1), InvalidOperationError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Foundation::Threading
