/*
 * Checks thread ids and the main-thread guard by running code both on the test thread and on
 * short-lived threads that are joined before their results are read. A helper carries what the
 * other thread saw back to the caller, so the assertions stay on the test thread. The message
 * cases compare the whole text, including the id of the refused thread.
 */
#include "core/foundation/threading/main_thread_guard.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/threading/thread_id.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

namespace Quorvane::Pellowick::Foundation::Threading {
namespace {

// The defaults are values the refusal test rejects, so a field the other thread did not set cannot
// pass unnoticed.
struct OtherThreadOutcome {
    std::int32_t threadId = 0;
    bool isMainThread = true;
    std::optional<std::string> error;
};

// Runs the guard's checks on a new thread and reports what that thread saw.
OtherThreadOutcome CheckFromOtherThread(const MainThreadGuard& guard, const char* operationName) {
    OtherThreadOutcome outcome;
    // Capturing locals by reference works because join returns before they go out of scope.
    std::thread([&] {
        outcome.threadId = CurrentThreadId();
        outcome.isMainThread = guard.IsMainThread();
        // Other exception types are not caught and would end the process, as an exception leaving
        // a thread function does.
        try {
            guard.EnsureMainThread(operationName);
        } catch (const InvalidOperationError& error) {
            outcome.error = error.what();
        }
    }).join();
    return outcome;
}

TEST(ThreadId, IsPositiveStablePerThreadAndDistinctAcrossThreads) {
    const std::int32_t here = CurrentThreadId();
    EXPECT_GE(here, 1);
    EXPECT_EQ(CurrentThreadId(), here);

    std::int32_t first = 0;
    std::int32_t second = 0;
    // The first thread has ended before the second starts, so different ids also show that the id
    // was not reused after its thread exited.
    std::thread([&] { first = CurrentThreadId(); }).join();
    std::thread([&] { second = CurrentThreadId(); }).join();
    EXPECT_GE(first, 1);
    EXPECT_NE(first, here);
    EXPECT_NE(second, first);
}

TEST(MainThreadGuard, PassesOnTheRecordingThread) {
    const MainThreadGuard guard;
    EXPECT_EQ(guard.MainThreadId(), CurrentThreadId());
    EXPECT_TRUE(guard.IsMainThread());
    EXPECT_NO_THROW(guard.EnsureMainThread("Tick"));
    EXPECT_NO_THROW(guard.EnsureMainThread());
}

TEST(MainThreadGuard, RefusesOtherThreadsNamingOperationAndBothIds) {
    const MainThreadGuard guard;
    const std::string main = std::to_string(guard.MainThreadId());
    const struct {
        const char* name;
        std::string expectedPrefix;
    } cases[] = {
        {nullptr, "The requested operation"},
        {"Tick", "Tick"},
        {"SetPaused", "SetPaused"},
        {"", "The requested operation"},
        {"   ", "The requested operation"},
        {"\t\r\n", "The requested operation"},
        {"\xC2\xA0\xE3\x80\x80\xE2\x80\xA8", "The requested operation"},  // U+00A0 U+3000 U+2028
        {" Tick ", " Tick "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(absent)");
        const OtherThreadOutcome outcome = CheckFromOtherThread(guard, c.name);
        EXPECT_FALSE(outcome.isMainThread);
        // Stops the test here on failure, because the next check dereferences the optional.
        ASSERT_TRUE(outcome.error.has_value());
        EXPECT_EQ(*outcome.error, c.expectedPrefix + " must run on managed thread " + main +
                                      ", but current thread is " + std::to_string(outcome.threadId) + ".");
    }
}

TEST(MainThreadGuard, ExplicitIdMustBePositive) {
    // 0 is the largest id refused; 1 is the smallest accepted.
    for (const std::int32_t id : {0, -1, INT32_MIN}) {
        try {
            MainThreadGuard guard(id);
            ADD_FAILURE() << "accepted " << id;
        } catch (const ArgumentOutOfRangeError& error) {
            EXPECT_EQ(error.ParamName(), "mainThreadId");
            // The 32-bit id is reported as a 64-bit integer, so it must be read back as one.
            EXPECT_EQ(std::get<std::int64_t>(error.ActualValue()), id);
        }
    }

    // An id other than this thread's makes the guard refuse here without starting a second thread.
    const MainThreadGuard elsewhere(CurrentThreadId() + 1000);
    EXPECT_FALSE(elsewhere.IsMainThread());
    EXPECT_THROW(elsewhere.EnsureMainThread("Tick"), InvalidOperationError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Foundation::Threading
