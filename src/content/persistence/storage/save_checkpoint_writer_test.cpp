/*
 * Checks the checkpoint writer against a scratch slot whose store can be told to fail or to hold a
 * write. A test takes a writer from a CheckpointSlot, starts saves or rewrites, and reads the
 * outcome from the returned task and from the stored files. Refused saves come back as faulted
 * tasks, read with ErrorText, whereas a writer that may not be built throws from MakeWriter, read
 * with ConstructionError. Hold(true) keeps a write in flight until Hold(false), so the state in
 * between can be observed.
 */
#include "content/persistence/storage/save_checkpoint_writer.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "content/persistence/storage/checkpoint_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::Persistence::Storage {
namespace {

using Foundation::InvalidOperationError;
using Foundation::Threading::Task;

std::string ErrorText(const Task<void>& task) { return Foundation::ErrorMessage(task.Error()); }

// Returns void because ASSERT_TRUE needs that. A timeout is recorded as a failure but leaves just
// this helper, so the calling test runs on.
void Finish(const Task<void>& task) {
    ASSERT_TRUE(Testing::WaitUntil([&] { return task.IsCompleted(); }));
}

// Gives the message of the InvalidOperationError the action throws, or an empty string when it
// throws nothing. Other exception types pass through.
template <class Action>
std::string ConstructionError(Action action) {
    try {
        action();
        return "";
    } catch (const InvalidOperationError& error) {
        return error.what();
    }
}

TEST(SaveCheckpointWriterTest, RevisionsAdvanceOnlyWithSuccessfulWrites) {
    Testing::CheckpointSlot slot;
    auto writer = slot.MakeWriter();
    auto first = writer->SaveAsync(1000);
    Finish(first);
    ASSERT_TRUE(first.IsCompletedSuccessfully()) << ErrorText(first);
    EXPECT_EQ(writer->LastSuccessfulRevision(), 1);
    EXPECT_FALSE(writer->IsWriting());
    auto stored = slot.Stored();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Revision, 1);
    EXPECT_EQ(stored->SavedAtUnixMilliseconds, 1000);
    EXPECT_EQ(stored->SaveId, "slot-1");
    EXPECT_EQ(stored->ContentCatalogVersion, "");
    EXPECT_EQ(stored->ContentCatalogHash, "");

    // The failed save must not use up a number: the save at 1000 is revision 1, the one at 2000
    // fails, and the one at 3000 becomes 2, not 3.
    slot.Store->Fail(true);
    auto failed = writer->SaveAsync(2000);
    Finish(failed);
    EXPECT_EQ(ErrorText(failed), "disk full");
    EXPECT_EQ(writer->LastSuccessfulRevision(), 1);
    EXPECT_FALSE(writer->IsWriting());

    slot.Store->Fail(false);
    auto second = writer->SaveAsync(3000);
    Finish(second);
    EXPECT_TRUE(second.IsCompletedSuccessfully());
    EXPECT_EQ(slot.Stored()->Revision, 2);
}

TEST(SaveCheckpointWriterTest, RefusesToOverwriteWhatTheSessionDidNotRestore) {
    Testing::CheckpointSlot slot;
    EXPECT_EQ(ConstructionError([&] { slot.MakeWriter(5); }),
              "Cannot overwrite a missing or unreadable checkpoint while claiming restored progress.");
    auto writer = slot.MakeWriter();
    Finish(writer->SaveAsync(1));
    Finish(writer->SaveAsync(2));

    // The slot now holds revision 2. Claims of revision 0 or of another owner are refused, and the
    // matching claim of 2 is accepted.
    const char* mismatch = "Existing checkpoint must be restored with its matching owner and revision before writing.";
    EXPECT_EQ(ConstructionError([&] { slot.MakeWriter(0); }), mismatch);
    EXPECT_EQ(ConstructionError([&] { slot.MakeWriter(2, "player-2"); }), mismatch);
    EXPECT_EQ(ConstructionError([&] { slot.MakeWriter(2); }), "");

    // Both the primary and the backup are spoiled, so neither can be loaded. Even a claim of 0 is
    // refused then: unreadable files do not count as an empty slot.
    Testing::WriteFile(slot.Scratch.Path() / "slot-1.save", Testing::Bytes("garbage"));
    Testing::WriteFile(slot.Scratch.Path() / "slot-1.bak", Testing::Bytes("garbage"));
    EXPECT_EQ(ConstructionError([&] { slot.MakeWriter(0); }),
              "Cannot overwrite a missing or unreadable checkpoint while claiming restored progress.");
    EXPECT_THROW(slot.MakeWriter(-1), Foundation::ArgumentError);
}

TEST(SaveCheckpointWriterTest, CaptureRules) {
    Testing::CheckpointSlot slot;
    auto writer = slot.MakeWriter();

    Task<void> fromOtherThread;
    std::thread([&] { fromOtherThread = writer->SaveAsync(1); }).join();
    EXPECT_EQ(ErrorText(fromOtherThread), "Capture checkpoints on the authority owning thread.");
    EXPECT_FALSE(writer->IsWriting());

    slot.AtBoundary = false;
    EXPECT_EQ(ErrorText(writer->SaveAsync(1)), "Authority is not at a safe checkpoint boundary.");
    slot.AtBoundary = true;

    // The hook changes the authority revision in the middle of the capture, which must void that
    // capture. It is cleared afterwards because it would spoil the later saves as well.
    slot.Source->DuringCapture = [&] { ++slot.AuthorityRevision; };
    EXPECT_EQ(ErrorText(writer->SaveAsync(1)), "Authority changed while capturing checkpoint sections.");
    EXPECT_FALSE(writer->IsWriting());
    slot.Source->DuringCapture = nullptr;

    // With the write held, a second save is refused at once, not queued. The final count of 1
    // shows that none of the refused saves in this test reached the store.
    slot.Store->Hold(true);
    auto held = writer->SaveAsync(1);
    EXPECT_TRUE(writer->IsWriting());
    EXPECT_EQ(ErrorText(writer->SaveAsync(2)), "A checkpoint write is already in flight.");
    slot.Store->Hold(false);
    Finish(held);
    EXPECT_TRUE(held.IsCompletedSuccessfully());
    EXPECT_EQ(slot.Store->Writes(), 1);
}

TEST(SaveCheckpointWriterTest, RewriteWritesTheCaptureThenTheTransformedCopy) {
    Testing::CheckpointSlot slot;
    auto writer = slot.MakeWriter();
    int afterCapture = 0;
    auto rewrite = writer->RewriteAsync(
        500,
        [](Documents::SaveDocument document) -> std::optional<Documents::SaveDocument> {
            document.Sections[0].Payload = "{\"rewritten\":true}";
            document.Revision = 99;  // replaced by the writer
            return document;
        },
        [&] { ++afterCapture; });
    // Read before Finish: the callback must have run once by the time RewriteAsync returns.
    EXPECT_EQ(afterCapture, 1);
    Finish(rewrite);
    ASSERT_TRUE(rewrite.IsCompletedSuccessfully()) << ErrorText(rewrite);
    // One rewrite uses two revisions. The capture is written as 1 and ends up in the .bak file
    // once the transformed copy is written as 2, so the backup still has the untouched payload.
    EXPECT_EQ(writer->LastSuccessfulRevision(), 2);
    const auto stored = slot.Stored();
    EXPECT_EQ(stored->Revision, 2);
    EXPECT_EQ(stored->Sections[0].Payload, "{\"rewritten\":true}");
    std::optional<Documents::SaveDocument> captured;
    ASSERT_TRUE(slot.Codec->TryDecode(Testing::ReadFile(slot.Scratch.Path() / "slot-1.bak"), captured).Success);
    EXPECT_EQ(captured->Revision, 1);
    EXPECT_EQ(captured->Sections[0].Payload, "{\"captures\":1}");

    auto noDocument = writer->RewriteAsync(
        1, [](Documents::SaveDocument) { return std::optional<Documents::SaveDocument>(); }, [] {});
    EXPECT_EQ(ErrorText(noDocument), "Checkpoint transform returned no document.");
    auto stolen = writer->RewriteAsync(
        1,
        [](Documents::SaveDocument document) -> std::optional<Documents::SaveDocument> {
            document.OwnerPlayerId = "thief";
            return document;
        },
        [] {});
    EXPECT_EQ(ErrorText(stolen), "Checkpoint transform cannot change store ownership.");
    EXPECT_TRUE(writer->RewriteAsync(1, nullptr, [] {}).IsFaulted());
    EXPECT_FALSE(writer->IsWriting());
}

TEST(SaveCheckpointWriterTest, AWriteInFlightOwnsWhatItTouches) {
    Testing::CheckpointSlot slot;
    auto writer = slot.MakeWriter();
    slot.Store->Hold(true);
    auto task = writer->SaveAsync(1);
    auto store = slot.Store;
    slot.Repository.reset();  // the writer's write keeps its own reference
    // The release must come from another thread, since reset blocks this one until the held write
    // ends. The delay gives reset time to start waiting first.
    std::thread release([store] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        store->Hold(false);
    });
    writer.reset();  // waits for the write
    release.join();
    EXPECT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(store->Writes(), 1);
    EXPECT_EQ(store->TryReadPrimary("slot-1").Status, SaveFileReadStatus::Read);
}

TEST(SaveCheckpointWriterTest, ClosingWaitsForTheWriteInFlightAndRefusesEveryLaterOne) {
    Testing::CheckpointSlot slot;
    auto writer = slot.MakeWriter();
    slot.Store->Hold(true);
    auto task = writer->SaveAsync(1);
    std::thread release([store = slot.Store] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        store->Hold(false);
    });
    // No Finish follows: the task must already be complete when Close returns.
    writer->Close();
    release.join();
    EXPECT_TRUE(task.IsCompletedSuccessfully()) << "the write was in the file when Close returned";
    EXPECT_EQ(slot.Store->Writes(), 1);
    EXPECT_TRUE(writer->IsClosed());
    EXPECT_EQ(writer->LastSuccessfulRevision(), 1);
    auto later = writer->SaveAsync(2);
    EXPECT_EQ(ErrorText(later), "The checkpoint writer is closed.");
    EXPECT_EQ(slot.Store->Writes(), 1);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Persistence::Storage
