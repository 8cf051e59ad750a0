/*
 * Checks when queued work, yields, delays and worker results come back to the engine's thread. The
 * engine tests step frames by hand, so a result can be tied to a particular frame or to an amount
 * of engine time. The tests with real worker threads poll with a bounded number of short sleeps
 * instead, because their timing is not under the test's control. The pool test runs without an
 * engine.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "core/foundation/threading/thread_id.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

using Foundation::Threading::CancellationTokenSource;
using Foundation::Threading::CurrentThreadId;
using Foundation::Threading::Dispatcher;
using Foundation::Threading::Task;
using Testing::EngineTest;

class DispatchTest : public EngineTest {
protected:
    // Starts `flow` with the engine's dispatcher current, as engine callbacks have it.
    // The coroutine lambda must outlive the flow: its captures live in it.
    template <class Flow>
    auto Begin(Flow& flow) {
        // Covers just the part of the flow that runs during this call; later parts resume inside
        // Step, which makes the dispatcher current itself.
        Dispatcher::Scope scope(_engine.Dispatcher());
        return flow();
    }
};

TEST_F(DispatchTest, LoopYieldingUntilTheFrameCountChangesEndsAfterOneFrame) {
    int yields = 0;
    auto body = [&]() -> Task<void> {
        const auto start = _engine.Time().FrameCount();
        while (_engine.Time().FrameCount() == start) {
            ++yields;
            co_await _engine.Yield();
        }
    };
    auto loop = Begin(body);
    _engine.Step(0.1);
    EXPECT_TRUE(loop.IsCompletedSuccessfully());
    // The loop yields once before the step. By the time the queue resumes it, the frame count has
    // already moved on, so a second yield would mean it was resumed too early.
    EXPECT_EQ(yields, 1);

    // The same inside a frame: the yield of frame 2 resumes in frame 3.
    Task<void> next;
    // The Kernel slot runs after the frame's queue has been drained, so a yield made here has to
    // wait for the following frame. The validity check makes the request once, in the first of the
    // two steps.
    auto kernel = _engine.Frame().Subscribe(FrameSlot::Kernel, [&] {
        if (!next.IsValid()) {
            next = _engine.NextFrameAsync();
        }
    });
    _engine.Step(0.1);
    EXPECT_FALSE(next.IsCompleted());
    _engine.Step(0.1);
    EXPECT_TRUE(next.IsCompletedSuccessfully());
}

TEST_F(DispatchTest, WorkPostedWhileTheQueueDrainsRunsNextFrame) {
    std::vector<std::string> trace;
    _engine.Dispatcher().Post([&] {
        trace.push_back("first frame " + std::to_string(_engine.Time().FrameCount()));
        _engine.Dispatcher().Post(
            [&] { trace.push_back("next frame " + std::to_string(_engine.Time().FrameCount())); });
    });
    // Queued between the first item and the one it posts: the failure must end up in the log and
    // neither leave Step nor stop the other work.
    _engine.Dispatcher().Post([] { throw Foundation::IoError("posted work failed"); });
    _engine.Step(0.1);
    _engine.Step(0.1);
    EXPECT_EQ(trace, (std::vector<std::string>{"first frame 1", "next frame 2"}));
    EXPECT_TRUE(_logSink->Contains("[Engine] posted work failed"));
}

TEST_F(DispatchTest, DelayCompletesAfterItsEngineTimeOfSteppedFramesNotBefore) {
    auto delay = _engine.DelayAsync(0.5);
    CancellationTokenSource cancel;
    auto cancelled = _engine.DelayAsync(0.5, cancel.Token());
    std::vector<bool> completedAfterFrame;
    // Engine time is 0.4 after the fourth step and reaches 0.5 with the fifth. The second delay is
    // cancelled after two frames, well before it is due.
    for (int i = 0; i < 5; ++i) {
        _engine.Step(0.1);
        completedAfterFrame.push_back(delay.IsCompleted());
        if (i == 1) {
            cancel.Cancel();
        }
    }
    EXPECT_EQ(completedAfterFrame, (std::vector<bool>{false, false, false, false, true}));
    EXPECT_TRUE(delay.IsCompletedSuccessfully());
    EXPECT_TRUE(cancelled.IsCanceled());

    // Engine time is real time: scaling the game's time does not stretch it.
    _engine.Time().SetTimeScale(0.0);
    auto scaledOut = _engine.DelayAsync(0.2);
    _engine.Step(0.2);
    EXPECT_TRUE(scaledOut.IsCompletedSuccessfully());
}

TEST_F(DispatchTest, WorkerResultResumesOnTheRuntimeThreadDuringAFrame) {
    const auto mainThread = CurrentThreadId();
    // Atomic because the worker thread writes it; the two plain variables below are written where
    // the flow resumes, which the test expects to be its own thread.
    std::atomic<int> workerThread{0};
    int resumedOn = 0;
    bool resumedInFrame = false;
    // The work waits until the flow has suspended on it: work that finished first would let the flow go on
    // at once, outside any frame, which is right but not what this test is about.
    std::atomic<bool> flowSuspended{false};
    auto body = [&]() -> Task<int> {
        const int value = co_await _engine.Workers().Run([&] {
            workerThread = CurrentThreadId();
            while (!flowSuspended.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return 41;
        });
        resumedOn = CurrentThreadId();
        resumedInFrame = _engine.IsInFrame();
        co_return value + 1;
    };
    auto flow = Begin(body);
    EXPECT_FALSE(flow.IsCompleted());
    flowSuspended = true;
    // Bounded, so a result that gets lost fails the assertion below instead of hanging the test.
    for (int i = 0; i < 5000 && !flow.IsCompleted(); ++i) {
        _engine.Step(0.01);
        if (!flow.IsCompleted()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ASSERT_TRUE(flow.IsCompletedSuccessfully());
    EXPECT_EQ(flow.Result(), 42);
    EXPECT_NE(workerThread.load(), mainThread);
    EXPECT_EQ(resumedOn, mainThread);
    EXPECT_TRUE(resumedInFrame);
}

TEST(WorkerPoolTest, CancellationErrorsAndShutdown) {
    // One worker takes both jobs, so the failing job also shows that the worker is still serving
    // after the cancelled one.
    WorkerPool pool(1);
    CancellationTokenSource cancel;
    cancel.Cancel();
    auto cancelled = pool.Run([] { return 1; }, cancel.Token());
    auto failed = pool.Run([]() -> int { throw Foundation::InvalidDataError("bad input"); });
    for (int i = 0; i < 5000 && !(cancelled.IsCompleted() && failed.IsCompleted()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(cancelled.IsCanceled());
    EXPECT_TRUE(Foundation::ErrorIs<Foundation::InvalidDataError>(failed.Error()));

    pool.Shutdown();
    // After shutdown the refusal arrives as a failed task, not as an exception from Run, whereas a
    // pool without workers is refused by its constructor.
    EXPECT_TRUE(Foundation::ErrorIs<Foundation::ObjectDisposedError>(pool.Run([] {}).Error()));
    EXPECT_THROW(WorkerPool(0), Foundation::ArgumentOutOfRangeError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
