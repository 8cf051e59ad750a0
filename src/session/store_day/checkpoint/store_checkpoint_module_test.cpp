#include "session/store_day/checkpoint/store_checkpoint_module.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "content/persistence/storage/checkpoint_fixtures_for_tests.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/lifecycle/runtime_tick_context.hpp"
#include "core/foundation/threading/dispatcher.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimePhaseMask;
using Foundation::Threading::Dispatcher;
using Foundation::Threading::Task;

class StoreCheckpointModuleTest : public ::testing::Test {
protected:
    StoreCheckpointModuleTest() {
        module.ConfigureCaptureDrain([this] { drained = true, ++raises; }, [this] { drained = false; },
                                     [this] { return preconditions; });
    }

    void Start() {
        ASSERT_TRUE(module.InitializeAsync({}).IsCompleted());
        ASSERT_TRUE(module.StartAsync({}).IsCompleted());
    }
    void Tick(double seconds, RuntimePhase phase = RuntimePhase::Diagnostics) {
        ++frame;
        module.Tick(phase, Foundation::Lifecycle::RuntimeTickContext(frame, 0, seconds, frame * seconds, false, 0.0));
    }
    // Ticks until the write in flight has been stored and observed.
    void FinishWrite() {
        ASSERT_TRUE(Persistence::Testing::WaitUntil([&] {
            Tick(0.0);
            dispatcher.RunPending();
            return !slot.Store || slot.Store->Writes() >= writes + 1;
        }));
        ++writes;
        ASSERT_TRUE(Persistence::Testing::WaitUntil([&] {
            Tick(0.0);
            dispatcher.RunPending();
            return slot.Stored().has_value() && slot.Stored()->Revision == writes;
        }));
    }

    Persistence::Testing::CheckpointSlot slot;
    Dispatcher dispatcher;
    Dispatcher::Scope scope{dispatcher};
    bool quiet = true;
    bool preconditions = true;
    bool drained = false;
    int raises = 0;
    int writes = 0;
    std::int64_t frame = 0;
    StoreCheckpointModule module{slot.MakeWriter(), [this] { return quiet && drained; }, [] { return 5'000; },
                                 {"runtime.multiplayer-router"}};
};

TEST_F(StoreCheckpointModuleTest, RunsInDiagnosticsAndSavesOnTheIntervalAndOnRequest) {
    EXPECT_EQ(module.ModuleId(), "store.checkpoint");
    EXPECT_EQ(module.TickPhases(), RuntimePhaseMask::Diagnostics);
    EXPECT_EQ(module.Dependencies(), std::vector<std::string>{"runtime.multiplayer-router"});
    Start();

    for (int i = 0; i < 29; ++i) {
        Tick(0.5);
    }
    EXPECT_EQ(raises, 0) << "14.5 s: not yet";
    Tick(0.5);
    EXPECT_EQ(raises, 1) << "the tick that reaches 15 s requests and captures";
    FinishWrite();
    EXPECT_FALSE(drained);

    // The timer restarted at the capture.
    for (int i = 0; i < 29; ++i) {
        Tick(0.5);
    }
    EXPECT_EQ(raises, 1);
    // The first write's completion reaches the module through the dispatcher, possibly a few pumps after the
    // file is stored; a request made meanwhile is served once the coordinator is idle.
    module.RequestCheckpoint();
    ASSERT_TRUE(Persistence::Testing::WaitUntil([&] {
        Tick(0.0);
        dispatcher.RunPending();
        return raises == 2;
    }));
    FinishWrite();
    EXPECT_EQ(slot.Source->Captures, 2);
}

// Each completed write is told once, with the document the file now holds, so nobody needs to read it back.
TEST_F(StoreCheckpointModuleTest, TellsEachCompletedWriteOnceWithTheDocumentTheFileHolds) {
    std::vector<WrittenCheckpoint> told;
    const auto subscription =
        module.CheckpointWritten().Subscribe([&](const WrittenCheckpoint& written) { told.push_back(written); });
    Start();
    for (int round = 1; round <= 2; ++round) {
        module.RequestCheckpoint();
        FinishWrite();
        // The file is visible a moment before its writer records the write; the tick after that tells it, and
        // later ticks do not tell it again.
        ASSERT_TRUE(Persistence::Testing::WaitUntil([&] {
            Tick(0.0);
            return told.size() >= static_cast<std::size_t>(round);
        }));
        for (int i = 0; i < 3; ++i) {
            Tick(0.0);
        }
        ASSERT_EQ(told.size(), static_cast<std::size_t>(round));
        const auto& written = told.back();
        ASSERT_NE(written.Document, nullptr);
        EXPECT_EQ(written.Revision, round);
        EXPECT_EQ(written.Document->Revision, round);
        const auto stored = slot.Stored();
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(*written.Document, *stored);
    }
}

TEST_F(StoreCheckpointModuleTest, TheDrainHoldsCommandsOnlyWhileItsPreconditionsHoldAndForABoundedTime) {
    Start();
    // Without its preconditions (the host session inactive, a failed restore) the drain is never raised.
    preconditions = false;
    module.RequestCheckpoint();
    for (int i = 0; i < 100; ++i) {
        Tick(0.0);
        EXPECT_FALSE(drained);
    }
    EXPECT_EQ(raises, 0);

    // A capture that never finds a quiet moment holds commands for a bounded number of attempts, then lets them go
    // for as many, and tries again.
    preconditions = true;
    quiet = false;
    int held = 0;
    int longest = 0;
    int run = 0;
    for (int i = 0; i < 4 * StoreCheckpointModule::MaximumDrainAttempts; ++i) {
        Tick(0.0);
        held += drained ? 1 : 0;
        run = drained ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_LE(longest, StoreCheckpointModule::MaximumDrainAttempts);
    EXPECT_GT(held, 0);
    EXPECT_LT(held, 4 * StoreCheckpointModule::MaximumDrainAttempts);
    EXPECT_GE(raises, 2);

    quiet = true;
    for (int i = 0; i < 2 * StoreCheckpointModule::DrainBackoffAttempts && slot.Source->Captures == 0; ++i) {
        Tick(0.0);
    }
    EXPECT_EQ(slot.Source->Captures, 1);
    FinishWrite();
    EXPECT_FALSE(drained);
}

TEST_F(StoreCheckpointModuleTest, SuspensionFlushAndRewriteFollowTheLifeCycle) {
    Start();
    module.OnApplicationSuspending();
    EXPECT_EQ(slot.Source->Captures, 1) << "suspending captures at once";
    FinishWrite();
    for (int i = 0; i < 40; ++i) {
        Tick(0.5);
    }
    EXPECT_EQ(slot.Source->Captures, 1) << "no periodic saves while suspended";
    auto suspendedFlush = module.FlushAsync();
    ASSERT_TRUE(suspendedFlush.IsFaulted());
    EXPECT_EQ(Foundation::ErrorMessage(suspendedFlush.Error()), "Flush requires a running foreground checkpoint module.");
    module.OnApplicationResumed();
    // The first write's completion may still be on its way to the runtime thread; no time passes meanwhile,
    // so only the resume's request can capture.
    EXPECT_TRUE(Persistence::Testing::WaitUntil([&] {
        Tick(0.0);
        dispatcher.RunPending();
        return slot.Source->Captures >= 2;
    }));
    EXPECT_EQ(slot.Source->Captures, 2) << "resuming requests one";
    FinishWrite();

    auto refused = module.FlushAsync({}, [] { return false; });
    EXPECT_EQ(Foundation::ErrorMessage(refused.Error()), "The capture owner can no longer produce a final checkpoint.");
    quiet = false;
    auto pending = module.FlushAsync();
    Tick(0.0);
    module.Stop(Foundation::Lifecycle::RuntimeStopReason::Requested);
    dispatcher.RunPending();
    ASSERT_TRUE(pending.IsCompleted());
    EXPECT_EQ(Foundation::ErrorMessage(pending.Error()), "Checkpoint module stopped before flush completed.");
    EXPECT_FALSE(drained) << "stopping releases the drain";

    EXPECT_FALSE(module.CanRewriteForDevelopment());
    auto rewrite = module.RewriteForDevelopmentAsync();
    EXPECT_EQ(Foundation::ErrorMessage(rewrite.Error()), "正式版本不支持改写预设存档。");
}

TEST_F(StoreCheckpointModuleTest, DisablingSavingEndsEveryFurtherCapture) {
    Start();
    auto disabled = module.DisableSavingAndDrainAsync();
    EXPECT_TRUE(disabled.IsCompleted());
    EXPECT_TRUE(module.IsSavingDisabled());
    module.RequestCheckpoint();
    for (int i = 0; i < 40; ++i) {
        Tick(0.5);
    }
    EXPECT_EQ(raises, 0);
    EXPECT_EQ(slot.Source->Captures, 0);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
