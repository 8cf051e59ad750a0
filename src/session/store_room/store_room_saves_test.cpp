// A store that is left is in its file as it was last reported saved, and the same slot opened right after it finds
// exactly that: the last write ends before the device is gone, and a device opening a slot another device still
// holds waits for that device's write and takes the slot over.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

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

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
