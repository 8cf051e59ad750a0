/*
 * Pins down when a coroutine task runs, on which thread it resumes, and how results, errors and
 * cancellation come out of it. The fixture tests hold a dispatcher in scope, so a completion from
 * another thread waits until RunPending; the last test has none, and the waiter resumes on the
 * completing thread. AddLater logs its progress to a trace string, from which the tests read the
 * order of suspension and resumption.
 */
#include "core/foundation/threading/dispatcher.hpp"
#include "core/foundation/threading/task.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace Quorvane::Pellowick::Foundation::Threading {
namespace {

// Sets the pointed-to bool when the coroutine frame that holds it is destroyed, which makes the
// unwinding visible to a test.
struct Flag {
    bool* Target;
    ~Flag() { *Target = true; }
};

Task<int> AddLater(Task<int> source, int amount, std::string* trace) {
    trace->append("start;");
    const int value = co_await source;
    trace->append("resumed;");
    co_return value + amount;
}

Task<void> FailAtOnce() {
    throw InvalidOperationError("bad state");
    // Never reached, but its presence makes the function a coroutine, so the throw lands in the
    // task instead of at the caller.
    co_return;
}

class TaskTest : public ::testing::Test {
protected:
    Dispatcher _dispatcher;
    // Declared after _dispatcher so that it is destroyed first, while the dispatcher it was given
    // still exists.
    Dispatcher::Scope _scope{_dispatcher};
};

TEST_F(TaskTest, RunsEagerlyAndResumesInlineWhenCompletedOnItsThread) {
    TaskCompletionSource<int> source;
    std::string trace;
    auto task = AddLater(source.GetTask(), 2, &trace);
    EXPECT_EQ(trace, "start;");
    EXPECT_EQ(task.Status(), TaskStatus::Pending);
    EXPECT_THROW((void)task.Result(), InvalidOperationError);

    source.SetResult(40);
    EXPECT_EQ(trace, "start;resumed;");
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(task.Result(), 42);
    EXPECT_THROW(source.SetResult(1), InvalidOperationError);
    EXPECT_FALSE(source.TrySetResult(1));
}

TEST_F(TaskTest, ErrorsGoThroughTheTaskAndKeepTheirIdentity) {
    auto failed = FailAtOnce();  // no throw at the call
    ASSERT_TRUE(failed.IsFaulted());
    const auto* first = ErrorAs<InvalidOperationError>(failed.Error());
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->what(), "bad state");

    auto rethrown = [](Task<void> inner) -> Task<void> { co_await inner; }(failed);
    // Comparing pointers, not messages, shows that the awaiting task carries the same exception
    // object.
    EXPECT_EQ(ErrorAs<InvalidOperationError>(rethrown.Error()), first);

    TaskCompletionSource<int> source;
    source.TrySetCanceled();
    EXPECT_TRUE(source.GetTask().IsCanceled());
    EXPECT_TRUE(ErrorIs<OperationCanceledError>(source.GetTask().Error()));
    EXPECT_THROW((void)source.GetTask().Result(), OperationCanceledError);
}

TEST_F(TaskTest, CompletionOnAnotherThreadResumesOnTheDispatcher) {
    TaskCompletionSource<int> source;
    std::string trace;
    auto task = AddLater(source.GetTask(), 1, &trace);
    std::thread worker([source]() mutable { source.SetResult(1); });
    worker.join();
    EXPECT_EQ(trace, "start;");  // not resumed on the worker
    EXPECT_EQ(_dispatcher.RunPending(), 1u);
    EXPECT_EQ(trace, "start;resumed;");
    EXPECT_EQ(task.Result(), 2);
}

TEST_F(TaskTest, AbandonedSourceDestroysWaitingCoroutines) {
    bool unwound = false;
    Task<void> outer;
    {
        TaskCompletionSource<void> source;
        outer = [](Task<void> inner, bool* flag) -> Task<void> {
            Flag guard{flag};
            co_await inner;
        }(source.GetTask(), &unwound);
        EXPECT_FALSE(unwound);
    }
    // Leaving the block dropped the source while outer still waited: the frame was destroyed and
    // its guard fired, yet outer stays Pending.
    EXPECT_TRUE(unwound);
    EXPECT_EQ(outer.Status(), TaskStatus::Pending);
}

TEST_F(TaskTest, MoveOnlyResultsAndReadyMadeTasks) {
    auto make = []() -> Task<std::unique_ptr<int>> { co_return std::make_unique<int>(5); };
    auto consume = [&]() -> Task<int> {
        auto owned = co_await make();
        co_return *owned;
    };
    EXPECT_EQ(consume().Result(), 5);
    EXPECT_TRUE(CompletedTask().IsCompletedSuccessfully());
    EXPECT_EQ(FromResult(std::string("x")).Result(), "x");
    EXPECT_TRUE(Task<int>::FromCanceled().IsCanceled());
    EXPECT_TRUE(Task<void>().Status() == TaskStatus::Pending);
    auto awaitEmpty = []() -> Task<void> { co_await Task<void>(); };
    // An empty task reads as Pending, but awaiting it faults at once instead of waiting for ever.
    EXPECT_TRUE(ErrorIs<InvalidOperationError>(awaitEmpty().Error()));
}

TEST_F(TaskTest, WhenAnyAndWhenAll) {
    TaskCompletionSource<int> a;
    TaskCompletionSource<int> b;
    auto any = WhenAny(std::vector<Task<int>>{a.GetTask(), b.GetTask()});
    auto all = WhenAll(std::vector<Task<int>>{a.GetTask(), b.GetTask()});
    b.SetException(std::make_exception_ptr(IoError("b failed")));
    ASSERT_TRUE(any.IsCompleted());
    // The result is the index of the first task to complete; b stands at 1, and its failure counts
    // as completion.
    EXPECT_EQ(any.Result(), 1u);
    // WhenAll still waits for a, although b's failure has already settled how it will end.
    EXPECT_FALSE(all.IsCompleted());
    a.SetResult(1);
    ASSERT_TRUE(all.IsFaulted());
    EXPECT_EQ(ErrorMessage(all.Error()), "b failed");
    EXPECT_TRUE(WhenAny(std::vector<Task<int>>{}).IsFaulted());
}

TEST(TaskWithoutDispatcher, ResumesInlineOnTheCompletingThread) {
    TaskCompletionSource<int> source;
    std::string trace;
    auto task = AddLater(source.GetTask(), 1, &trace);
    std::thread worker([source]() mutable { source.SetResult(1); });
    worker.join();
    EXPECT_EQ(trace, "start;resumed;");
    EXPECT_EQ(task.Result(), 2);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Foundation::Threading
