// The personal progress file written behind the store: a write returns before its files are written, the files
// land in the order asked, a failure is raised by the next write (or tried once more as the store is let go), and a
// session opened and ended through a writer leaves the files a store without one leaves.

#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "core/foundation/error_message_for_tests.hpp"
#include "features/personal/storage/personal_file_writer.hpp"
#include "features/personal/storage/personal_store_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {
namespace {

namespace fs = std::filesystem;
using ::Quorvane::Pellowick::Foundation::Testing::MessageOf;

// Holds the posted work until the test runs it.
class HeldWriter final : public IPersonalFileWriter {
public:
    void Post(std::function<void()> work) override { _queue.push_back(std::move(work)); }
    // Runs the held work on the calling thread until the queue is empty, including work posted
    // meanwhile. A store that waits for its writes therefore gets them done here instead of
    // blocking on a thread that does not exist.
    void Wait() override {
        while (RunOne()) {
        }
    }
    bool RunOne() {
        if (_queue.empty()) return false;
        // Taken off the queue before it runs, so work that posts more work finds the queue in
        // order.
        auto work = std::move(_queue.front());
        _queue.pop_front();
        work();
        return true;
    }
    std::size_t Held() const noexcept { return _queue.size(); }

private:
    std::deque<std::function<void()>> _queue;
};

// Labor experience serves as a marker: its value in a file tells which write produced that file.
PersonalProgressContents AtLabor(PersonalProgressSnapshot snapshot, std::int64_t labor) {
    snapshot.Profile.Statistics.LaborExperience = labor;
    return {std::move(snapshot), std::nullopt, false};
}

class PersonalFileWriterTest : public ::testing::Test {
protected:
    Persistence::Testing::ScratchDirectory _scratch;
    // One protection is shared by the stores of a test, since a file written under one random key
    // could not be opened under another.
    std::shared_ptr<const Persistence::Serialization::SaveFileProtection> _protection =
        Persistence::Testing::RandomProtection();

    std::unique_ptr<PersonalProgressStore> Open(std::shared_ptr<IPersonalFileWriter> writer) {
        return std::make_unique<PersonalProgressStore>(_scratch.Path(), "account-a", Testing::StoreWardrobe(),
                                                       Testing::StoreCareerRules(), PersonalProgressStore::BeforeReplace{},
                                                       std::nullopt, _protection, std::move(writer));
    }
    // What a store without a writer reads from the files now.
    PersonalProgressSnapshot OnDisk() { return Testing::OpenStore(_scratch.Path(), _protection)->Capture(); }
    // Decodes any file of the store, such as the backup, through a second store opened without a
    // writer.
    std::int64_t LaborIn(const fs::path& path) {
        return Testing::OpenStore(_scratch.Path(), _protection)
            ->DecodeSnapshot(Persistence::Testing::ReadFile(path))
            .Profile.Statistics.LaborExperience;
    }
};

TEST_F(PersonalFileWriterTest, AWriteReturnsBeforeItsFilesAndTheyLandInOrder) {
    const auto writer = std::make_shared<HeldWriter>();
    auto store = Open(writer);
    int saved = 0;
    auto subscription = store->Saved().Subscribe([&](bool) { ++saved; });
    // The values must differ, because contents equal to the current ones are not written.
    for (const std::int64_t labor : {1, 2, 3}) {
        EXPECT_TRUE(store->Write(AtLabor(store->Capture(), labor)));
    }
    EXPECT_EQ(writer->Held(), 3u);
    EXPECT_FALSE(fs::exists(store->PrimaryPath())) << "a write waited for its files";
    EXPECT_TRUE(store->HasFiles());
    // No file exists yet, so the store answers from memory, and Saved has already been raised for
    // the three writes.
    EXPECT_EQ(store->Load().Statistics.LaborExperience, 3);
    EXPECT_EQ(saved, 3);
    EXPECT_FALSE(store->Write(AtLabor(store->Capture(), 3))) << "unchanged contents are not written again";

    for (const std::int64_t labor : {1, 2, 3}) {
        // One posted work covers one whole write, so after each step the primary file holds
        // exactly the next value.
        ASSERT_TRUE(writer->RunOne());
        EXPECT_EQ(OnDisk().Profile.Statistics.LaborExperience, labor);
    }
    // The backup is the primary file that the last write replaced: 2, once 3 is in place.
    EXPECT_EQ(LaborIn(store->BackupPath()), 2);
    EXPECT_TRUE(store->VerifyDurableContents());
}

TEST_F(PersonalFileWriterTest, TheWorkerWritesInOrderAndTheStoreWaitsForItsLastWrite) {
    {
        // The inner scope destroys the store, which must wait for the worker's last write before
        // the files are read below.
        auto store = Open(std::make_shared<PersonalFileWorker>());
        for (std::int64_t labor = 1; labor <= 20; ++labor) store->Write(AtLabor(store->Capture(), labor));
    }
    EXPECT_EQ(OnDisk().Profile.Statistics.LaborExperience, 20);
    EXPECT_EQ(LaborIn(Testing::OpenStore(_scratch.Path(), _protection)->BackupPath()), 19);
}

TEST_F(PersonalFileWriterTest, AFailedWriteIsRaisedByTheNextAndNothingLaterIsWrittenBeforeIt) {
    const auto writer = std::make_shared<HeldWriter>();
    auto store = Open(writer);
    // A good write first, so there is a file the failed one must leave alone.
    store->Write(AtLabor(store->Capture(), 1));
    writer->Wait();
    const auto temporary = fs::path(store->PrimaryPath().string() + ".tmp");
    fs::create_directory(temporary);  // the temporary file cannot be written
    store->Write(AtLabor(store->Capture(), 2));
    store->Write(AtLabor(store->Capture(), 3));
    // Runs both held writes. The first fails on the directory, and the second must then leave the
    // files untouched, so the value stays 1.
    writer->Wait();
    EXPECT_EQ(OnDisk().Profile.Statistics.LaborExperience, 1) << "a write after the failed one went ahead";
    EXPECT_FALSE(store->VerifyDurableContents());

    fs::remove(temporary);
    // The failure surfaces here, on the caller's thread, and this call writes nothing. Once raised
    // it is cleared, so the same call succeeds on the next line.
    EXPECT_EQ(MessageOf([&] { store->Write(AtLabor(store->Capture(), 3)); }), "写入个人临时档失败");
    // Memory already holds 3 while the disk still has 1, so the usual check for unchanged contents
    // must not skip this write.
    EXPECT_TRUE(store->Write(AtLabor(store->Capture(), 3))) << "the held contents are written again though unchanged";
    store->WaitForWrites();
    EXPECT_EQ(OnDisk().Profile.Statistics.LaborExperience, 3);
    EXPECT_TRUE(store->VerifyDurableContents());
}

TEST_F(PersonalFileWriterTest, ALastWriteThatFailedIsWrittenOnceMoreWhenTheStoreIsLetGo) {
    const auto writer = std::make_shared<HeldWriter>();
    auto store = Open(writer);
    store->Write(AtLabor(store->Capture(), 1));
    writer->Wait();
    const auto temporary = fs::path(store->PrimaryPath().string() + ".tmp");

    // The cause gone by then: the second attempt writes what the failed one should have.
    fs::create_directory(temporary);
    store->Write(AtLabor(store->Capture(), 2));
    ASSERT_TRUE(writer->RunOne());
    fs::remove(temporary);
    // Nothing is left in the queue, so the value 2 can reach the disk only if the store posts the
    // failed write again.
    store->FinishWrites();
    EXPECT_EQ(OnDisk().Profile.Statistics.LaborExperience, 2);

    // Still there: the second attempt's error is raised and the file keeps the last good write.
    fs::create_directory(temporary);
    store->Write(AtLabor(store->Capture(), 3));
    // The held write has not run yet: FinishWrites has to run it, see it fail, try again and raise
    // the second error.
    EXPECT_EQ(MessageOf([&] { store->FinishWrites(); }), "写入个人临时档失败");
    EXPECT_EQ(OnDisk().Profile.Statistics.LaborExperience, 2);
    fs::remove(temporary);

    // A store dropped without FinishWrites still tries once more.
    fs::create_directory(temporary);
    // Does not throw, since FinishWrites has already raised the earlier error.
    store->Write(AtLabor(store->Capture(), 4));
    ASSERT_TRUE(writer->RunOne());
    fs::remove(temporary);
    // The destructor makes the second attempt; with the directory gone it succeeds.
    store.reset();
    EXPECT_EQ(OnDisk().Profile.Statistics.LaborExperience, 4);
}

TEST_F(PersonalFileWriterTest, ASessionThroughTheWriterLeavesTheFilesOfOneWithout) {
    const auto writer = std::make_shared<HeldWriter>();
    auto store = Open(writer);
    const auto opened = store->BeginSession(std::string(64, 'a'), 0);
    ASSERT_TRUE(opened.SessionId);
    EXPECT_GT(writer->Held(), 0u);
    writer->Wait();
    EXPECT_EQ(OnDisk().Profile.SessionId, opened.SessionId);

    PersonalDepartureEvidence evidence;
    evidence.AccountId = store->AccountId();
    evidence.StoreKey = std::string(64, 'a');
    evidence.Command = "{\"RequestId\":\"r1\"}";
    ASSERT_TRUE(store->SaveDepartureEvidence(evidence));
    store->EndSession(std::string("departure"));
    // The queue has not run since EndSession, so the departure file must still be there. Deleting
    // it at once would lose the evidence if the process ended before the copy was written.
    EXPECT_TRUE(fs::exists(store->DepartureEvidencePath())) << "the departure record went before its copy was kept";
    writer->Wait();
    EXPECT_FALSE(OnDisk().Profile.SessionId);
    EXPECT_FALSE(fs::exists(store->DepartureEvidencePath()));
    std::set<std::string> kept;
    for (const auto& entry : fs::directory_iterator(store->RecoveryDirectory())) {
        // Drops the 32 characters that start each name and differ from run to run, leaving the
        // suffix to compare.
        kept.insert(entry.path().filename().string().substr(32));
    }
    // Comparing whole sets also catches a file of an unexpected kind.
    EXPECT_EQ(kept, (std::set<std::string>{"-abandoned.json", "-reason.txt", "-departure.json"}));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Storage
