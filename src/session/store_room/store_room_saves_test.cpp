// A store that is left is in its file as it was last reported saved, and the same slot opened right after it finds
// exactly that: the last write ends before the device is gone, and a device opening a slot another device still
// holds waits for that device's write and takes the slot over.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "content/persistence/serialization/persistence_json_codec.hpp"
#include "session/store_room/store_room_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Testing::Room;

class StoreRoomSaves : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(directory); }

    // The host of a room over the test's folder; every write lingers a little once staged, so a store is left while
    // its last write is still on its way to the file.
    StoreRoomSettings Host(bool restore) const {
        StoreRoomSettings settings;
        settings.BossCalls = false;
        settings.SaveDirectory = directory;
        settings.RestoreCheckpoint = restore;
        settings.SaveProtection = Testing::TestSaveProtection();
        settings.StagedWritePauseSeconds = 0.05;
        return settings;
    }

    std::optional<Persistence::Documents::SaveDocument> Stored() const {
        std::optional<Persistence::Documents::SaveDocument> document;
        const auto bytes = Persistence::Testing::ReadFile(directory / "store-1.save");
        EXPECT_TRUE(Persistence::Serialization::PersistenceJsonCodec(64, Testing::TestSaveProtection())
                        .TryDecode(bytes, document)
                        .Success);
        return document;
    }

    std::filesystem::path directory =
        std::filesystem::temp_directory_path() /
        ("store-room-saves-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(StoreRoomSaves, LeavingWaitsForTheLastWrite) {
    std::int64_t announced = 0;
    std::shared_ptr<const Persistence::Documents::SaveDocument> last;
    for (int visit = 0; visit < 4; ++visit) {
        Foundation::Subscription written;  // outlives the room: its leaving reports the last write
        {
            Room room(Host(visit > 0));
            auto& host = *room.Host;
            ASSERT_EQ(host.SavedCheckpointRevision(), announced) << "the slot opens at the last save reported";
            if (visit > 0) {
                ASSERT_TRUE(host.Restored().has_value());
                EXPECT_EQ(host.Restored()->Revision, announced);
            }
            written = host.Checkpoint()->CheckpointWritten().Subscribe(
                [&](const StoreDay::WrittenCheckpoint& checkpoint) {
                    announced = checkpoint.Revision;
                    last = checkpoint.Document;
                });
            ASSERT_TRUE(room.SaveCheckpoint()) << "visit " << visit;
            // Another write asked for and left while it is on its way to the file.
            Testing::PriceThePackagedProducts(host);
            host.Checkpoint()->RequestCheckpoint();
            ASSERT_TRUE(room.StepUntil([&] { return host.IsCheckpointWriting(); })) << "visit " << visit;
        }
        ASSERT_NE(last, nullptr);
        EXPECT_FALSE(std::filesystem::exists(directory / "store-1.tmp")) << "no write is left running";
        const auto stored = Stored();
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->Revision, announced) << "visit " << visit << ": the last write was reported";
        EXPECT_EQ(*stored, *last) << "visit " << visit << ": the file holds the save reported last";
    }
}

TEST_F(StoreRoomSaves, ASecondDeviceOfTheSlotTakesItOverOnceTheFirstsWriteIsInTheFile) {
    Room first(Host(false));
    ASSERT_TRUE(first.SaveCheckpoint());
    first.Host->Checkpoint()->RequestCheckpoint();
    ASSERT_TRUE(first.StepUntil([&] { return first.Host->IsCheckpointWriting(); }));

    Room second(Host(true));
    EXPECT_FALSE(first.Host->IsCheckpointWriting()) << "the first device's write ended before the slot was read";
    ASSERT_TRUE(second.Host->Restored().has_value());
    EXPECT_EQ(second.Host->Restored()->Revision, first.Host->SavedCheckpointRevision());
    EXPECT_TRUE(first.Host->Checkpoint()->IsSavingDisabled()) << "the slot is the second device's now";
    first.Host->Checkpoint()->RequestCheckpoint();
    ASSERT_TRUE(second.SaveCheckpoint());
    first.StepUntil([] { return false; }, 1.0);
    EXPECT_EQ(Stored()->Revision, second.Host->SavedCheckpointRevision()) << "the first device wrote nothing since";
}

// The store-day session's own request (an advert's reward or a personal change asks it) is the composition's: it
// saves at once, not at the next periodic checkpoint. A write that fails (the save folder gone, a file in its
// place) is logged with its reason and shown to the player; play goes on and the next checkpoint writes again.
TEST_F(StoreRoomSaves, AnAdvertChangeIsSavedAtOnceAndAFailedSaveIsShown) {
    Room room(Host(false));
    auto& host = *room.Host;
    // The write runs on a worker thread, whose real time the frames' clock does not wait for.
    const auto within = [&](const std::function<bool()>& done) {
        return room.StepUntil(
            [&] {
                if (done()) {
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return false;
            },
            3.0);
    };
    ASSERT_TRUE(room.SaveCheckpoint());
    const auto& request = host.Store()->RewardedAdsCheckpoint();
    ASSERT_TRUE(request) << "the host's composition hands the session its checkpoint request";
    const auto before = host.SavedCheckpointRevision();
    Testing::PriceThePackagedProducts(host);
    request();
    // Well before the 15 s of the periodic checkpoint.
    ASSERT_TRUE(within([&] { return host.SavedCheckpointRevision() > before; }));
    EXPECT_EQ(Stored()->Revision, host.SavedCheckpointRevision());

    std::filesystem::remove_all(directory);
    Persistence::Testing::WriteFile(directory, {'x'});
    ::testing::internal::CaptureStderr();
    request();
    const bool failed = within([&] { return !host.Store()->LastCheckpointFailure().empty(); });
    const auto log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(failed) << log;
    const auto& shown = host.Store()->LastCheckpointFailure();
    EXPECT_EQ(shown.rfind(StoreDay::StoreDayRuntimeSession::CheckpointFailedTip, 0), 0U) << shown;
    EXPECT_GT(shown.size(), StoreDay::StoreDayRuntimeSession::CheckpointFailedTip.size()) << "with its reason";
    EXPECT_NE(log.find("[Store] Checkpoint failed: "), std::string::npos) << log;

    std::filesystem::remove(directory);
    std::filesystem::create_directories(directory);
    const auto failedAt = host.SavedCheckpointRevision();
    request();
    ASSERT_TRUE(within([&] { return host.SavedCheckpointRevision() > failedAt; }));
    EXPECT_EQ(Stored()->Revision, host.SavedCheckpointRevision());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
