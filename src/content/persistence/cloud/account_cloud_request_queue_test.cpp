/*
 * Runs the queue on a clock that is set by hand, so time-outs and write spacing are checked at
 * exact moments without real waiting. Operations built by the fixture record when they start and
 * what token they got, then stay open until the test completes them through their Call. AdvanceTo
 * moves the clock and lets the dispatcher run whatever has become due.
 */
#include "content/persistence/cloud/account_cloud_request_queue.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Persistence::Cloud {
namespace {

using Foundation::Threading::CancellationToken;
using Foundation::Threading::CancellationTokenSource;
using Foundation::Threading::Dispatcher;
using Foundation::Threading::Task;
using Foundation::Threading::TaskCompletionSource;

// An operation that the test finishes by hand.
struct Call {
    // Empty until the operation starts. Resetting it drops the completion source, which is how a
    // test abandons an operation.
    std::optional<TaskCompletionSource<int>> Completion;
    CancellationToken Token;
    int Starts = 0;
    // Stays at -1 until the operation starts, because 0 is a real start time on this clock.
    double StartedAt = -1;
};

class AccountCloudRequestQueueTest : public ::testing::Test {
protected:
    AccountCloudRequestQueue::Operation<int> Operation(Call& call) {
        // The lambda keeps a reference to `call`, so the Call must stay alive and in place for as
        // long as the operation may still start.
        return [this, &call](CancellationToken token) {
            ++call.Starts;
            call.Token = token;
            call.StartedAt = _now;
            call.Completion.emplace();
            return call.Completion->GetTask();
        };
    }
    void AdvanceTo(double time) {
        _now = time;
        // Repeats until a pass runs nothing, since one callback can post others that are due at
        // the same moment.
        while (_dispatcher.RunPending() > 0) {
        }
    }
    static std::string Message(const Task<int>& task) { return Foundation::ErrorMessage(task.Error()); }

    // Declared first because the dispatcher's clock reads it. Members are destroyed in reverse
    // order, so the queue goes before the dispatcher it points to.
    double _now = 0;
    Dispatcher _dispatcher{[this] { return _now; }};
    Dispatcher::Scope _scope{_dispatcher};
    std::optional<AccountCloudRequestQueue> _queue{std::in_place, _dispatcher};
};

TEST_F(AccountCloudRequestQueueTest, OneRunsAndEightWaitTheNinthIsRefused) {
    Call running;
    auto first = _queue->RunAsync(Operation(running), false);
    // Sized up front: growing the vector later would move the Calls that the operations refer to.
    std::vector<Call> waiting(8);
    std::vector<Task<int>> tasks;
    for (auto& call : waiting) {
        tasks.push_back(_queue->RunAsync(Operation(call), false));
    }
    // The running request is not among the 8, because a request leaves the count as soon as its
    // wait for the gate ends.
    EXPECT_EQ(_queue->WaitingCount(), 8);
    Call refused;
    auto ninth = _queue->RunAsync(Operation(refused), false);
    ASSERT_TRUE(ninth.IsFaulted());
    EXPECT_TRUE(Foundation::ErrorIs<Foundation::InvalidOperationError>(ninth.Error()));
    EXPECT_EQ(Message(ninth), "Cloud queue is full.");
    EXPECT_EQ(refused.Starts, 0);
    // The ninth raised the count to 9, was refused and took its own increment back.
    EXPECT_EQ(_queue->WaitingCount(), 8);

    running.Completion->SetResult(1);
    AdvanceTo(0.5);
    EXPECT_EQ(first.Result(), 1);
    // Ending the running request hands the gate to the first waiter only, which leaves 7 waiting.
    EXPECT_EQ(waiting[0].Starts, 1);
    EXPECT_EQ(waiting[1].Starts, 0);
    EXPECT_EQ(_queue->WaitingCount(), 7);
}

TEST_F(AccountCloudRequestQueueTest, ALongOperationTimesOutAndKeepsTheGateUntilItEnds) {
    Call slow;
    auto request = _queue->RunAsync(Operation(slow), true);
    Call early;
    // Waits from 0, so its wait for the gate runs out at 20, the same moment at which the slow
    // request times out.
    auto queuedAtStart = _queue->RunAsync(Operation(early), false);
    AdvanceTo(10);
    Call late;
    // Waits from 10 and could hold out until 30, so it is still in line when the slow operation
    // ends at 25.
    auto queuedLater = _queue->RunAsync(Operation(late), false);

    AdvanceTo(19.9);
    EXPECT_FALSE(request.IsCompleted());
    EXPECT_FALSE(slow.Token.IsCancellationRequested());
    AdvanceTo(20);
    ASSERT_TRUE(request.IsFaulted());
    EXPECT_TRUE(Foundation::ErrorIs<Foundation::TimeoutError>(request.Error()));
    EXPECT_EQ(Message(request), "Cloud request timed out.");
    // The caller has its error and the operation has been told to stop, but the gate stays taken
    // because the operation itself has not ended.
    EXPECT_TRUE(slow.Token.IsCancellationRequested());
    ASSERT_TRUE(queuedAtStart.IsFaulted());
    EXPECT_EQ(Message(queuedAtStart), "Cloud queue timed out.");
    EXPECT_EQ(early.Starts, 0);

    AdvanceTo(24.9);
    EXPECT_EQ(late.Starts, 0);
    // The clock must read 25 before the operation ends, or the next start could be recorded with
    // an earlier time. The second call with 25 only runs what the ending has made due.
    AdvanceTo(25);
    // The 25-second operation fails after its request gave up: nobody sees it.
    slow.Completion->SetException(std::make_exception_ptr(std::runtime_error("late failure")));
    AdvanceTo(25);
    EXPECT_EQ(late.Starts, 1);
    EXPECT_EQ(late.StartedAt, 25);
    late.Completion->SetResult(7);
    AdvanceTo(25.1);
    EXPECT_EQ(queuedLater.Result(), 7);
}

TEST_F(AccountCloudRequestQueueTest, WritesStartAtLeastTheIntervalApartAndReadsAreNotDelayed) {
    Call write1, read, write2;
    auto first = _queue->RunAsync(Operation(write1), true);
    // Holds without any AdvanceTo: with a free gate and no spacing to wait for, the operation
    // starts inside RunAsync.
    EXPECT_EQ(write1.StartedAt, 0);
    AdvanceTo(0.2);
    write1.Completion->SetResult(1);
    AdvanceTo(0.3);
    auto second = _queue->RunAsync(Operation(read), false);
    EXPECT_EQ(read.StartedAt, 0.3);
    read.Completion->SetResult(2);
    AdvanceTo(0.4);
    // The first write started at 0 and set NextWrite to 1.1. This one gets the gate at 0.4 and
    // waits the remaining 0.7 s while holding it. The spacing counts from the earlier write's
    // start, not from its end at 0.2.
    auto third = _queue->RunAsync(Operation(write2), true);
    AdvanceTo(1.09);
    EXPECT_EQ(write2.Starts, 0);
    AdvanceTo(1.1);
    EXPECT_EQ(write2.Starts, 1);
    EXPECT_GE(write2.StartedAt - write1.StartedAt, 1.1);
    write2.Completion->SetResult(3);
    AdvanceTo(1.2);
    EXPECT_EQ(third.Result(), 3);
    EXPECT_EQ(second.Result(), 2);
}

TEST_F(AccountCloudRequestQueueTest, AnOperationErrorPassesUnchangedAndFreesTheGate) {
    auto thrown = std::make_exception_ptr(std::runtime_error("offline"));
    auto failing = _queue->RunAsync<int>([&](CancellationToken) { return Task<int>::FromError(thrown); }, true);
    ASSERT_TRUE(failing.IsFaulted());
    // Compares the exception pointers themselves, so a copied or wrapped error would fail here.
    EXPECT_EQ(failing.Error(), thrown);
    // Throws before any task exists. The coroutine that called the operation turns this into a
    // failed task, and its GateRelease still runs.
    auto throwing = _queue->RunAsync<int>([](CancellationToken) -> Task<int> { throw std::logic_error("no"); }, false);
    EXPECT_EQ(Message(throwing), "no");
    Call next;
    auto after = _queue->RunAsync(Operation(next), false);
    EXPECT_EQ(next.Starts, 1);
}

TEST_F(AccountCloudRequestQueueTest, AnAbandonedOperationFreesTheGate) {
    Call abandoned;
    auto request = _queue->RunAsync(Operation(abandoned), false);
    // Destroys the only source that could complete the operation. The gate must come free even
    // though the operation neither returned nor threw.
    abandoned.Completion.reset();
    Call next;
    auto after = _queue->RunAsync(Operation(next), false);
    AdvanceTo(0.1);
    EXPECT_EQ(next.Starts, 1);
    AdvanceTo(20);
    // Nothing reports the abandoned operation to its request, so only the 20 s timer can end it.
    EXPECT_EQ(Message(request), "Cloud request timed out.");
}

TEST_F(AccountCloudRequestQueueTest, DrainWaitsForTheRequestsBeforeIt) {
    // The gate is free, so the drain takes and returns it without waiting.
    auto idle = _queue->DrainAsync();
    EXPECT_TRUE(idle.IsCompletedSuccessfully());

    Call running, queued;
    auto first = _queue->RunAsync(Operation(running), false);
    auto second = _queue->RunAsync(Operation(queued), false);
    auto drain = _queue->DrainAsync();
    running.Completion->SetResult(1);
    AdvanceTo(1);
    // The gate has passed to `queued`, which stands ahead of the drain.
    EXPECT_FALSE(drain.IsCompleted());
    queued.Completion->SetResult(2);
    AdvanceTo(2);
    EXPECT_TRUE(drain.IsCompletedSuccessfully());

    Call stuck;
    // Starts at 2 and would time out at 22, so it holds the gate through both drains below.
    auto third = _queue->RunAsync(Operation(stuck), false);
    CancellationTokenSource cancel;
    auto cancelled = _queue->DrainAsync(cancel.Token());
    cancel.Cancel();
    AdvanceTo(3);
    EXPECT_TRUE(cancelled.IsCanceled());
    auto bounded = _queue->DrainAsync({}, 5);
    // The drain began at 3 with a deadline of 5 s, so it fails at 8.
    AdvanceTo(8);
    ASSERT_TRUE(bounded.IsFaulted());
    EXPECT_EQ(Foundation::ErrorMessage(bounded.Error()), "Cloud queue drain timed out.");
}

TEST_F(AccountCloudRequestQueueTest, ARequestOutlivesItsQueue) {
    Call call;
    auto request = _queue->RunAsync(Operation(call), true);
    // The request's coroutine owns a share of the state, including the gate, and can finish
    // without the queue.
    _queue.reset();
    call.Completion->SetResult(5);
    AdvanceTo(1);
    EXPECT_EQ(request.Result(), 5);
}

TEST_F(AccountCloudRequestQueueTest, SettingsAreChecked) {
    EXPECT_THROW(AccountCloudRequestQueue(_dispatcher, 0.0), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(AccountCloudRequestQueue(_dispatcher, {}, -1.0), Foundation::ArgumentOutOfRangeError);
    AccountCloudRequestQueue custom(_dispatcher, 2.0, 0.5);
    Call slow;
    auto request = custom.RunAsync(Operation(slow), false);
    // Reaches the custom time-out of 2 s, far short of the default 20.
    AdvanceTo(2);
    EXPECT_EQ(Message(request), "Cloud request timed out.");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Persistence::Cloud
