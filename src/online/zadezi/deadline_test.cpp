#include "online/zadezi/deadline.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace Quorvane::Pellowick::Networking::ZadEzi {
namespace {

using Foundation::Threading::Dispatcher;
using Foundation::Threading::Task;
using Foundation::Threading::TaskCompletionSource;

struct UnwindFlag {
    bool& Unwound;
    ~UnwindFlag() { Unwound = true; }
};

Task<void> AwaitBounded(Task<void> task, bool& unwound) {
    UnwindFlag flag{unwound};
    auto bounded = Internal::WithDeadline(std::move(task), 5.0, "late");
    co_await bounded;
}

TEST(ZadEziDeadline, AWaitWhoseTaskAndTimerAreBothDroppedUnfinishedIsDestroyedWithThem) {
    bool unwound = false;
    auto kit = std::make_unique<TaskCompletionSource<void>>();
    Task<void> waiting;
    {
        Dispatcher dispatcher;
        Dispatcher::Scope scope(dispatcher);
        waiting = AwaitBounded(kit->GetTask(), unwound);
        ASSERT_FALSE(waiting.IsCompleted());
    }
    // The dispatcher went with the timer; the task still runs, so the wait is still alive.
    EXPECT_FALSE(unwound);
    kit.reset();
    // Neither can finish now: the waiting coroutine is unwound rather than left suspended for ever.
    EXPECT_TRUE(unwound);
    EXPECT_FALSE(waiting.IsCompleted());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::ZadEzi
