// The host's store checkpoint: written every 15 s of play and as soon as the day moves on, sealed with the host's
// save keys; an unsealed checkpoint of an older build still opens and is written sealed from then on.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "content/persistence/serialization/persistence_json_codec.hpp"
#include "features/store_day/shared/store_day_records.hpp"
#include "session/store_room/store_room_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Persistence::Serialization::PersistenceJsonCodec;
using Persistence::Serialization::SaveDecodeError;
using Persistence::Serialization::SaveFileProtection;
using Testing::Room;

class StoreRoomCheckpointTest : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(directory); }

    std::vector<std::uint8_t> Slot() const { return Persistence::Testing::ReadFile(directory / "store-1.save"); }

    // Plays at most `seconds` until the host has written a checkpoint of at least `revision`; a write captured in
    // that time may finish on its worker afterwards (it takes real time, which the bench's frames do not).
    static bool PlayUntilSaved(Room& room, std::int64_t revision, double seconds) {
        const auto saved = [&] { return room.Host->SavedCheckpointRevision() >= revision; };
        for (double played = 0.0; played < seconds && !saved(); played += Testing::FrameSeconds) {
            room.Bench.Step();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        for (int waited = 0; waited < 1000 && !saved(); ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return saved();
    }

    static SaveDecodeError DecodeWith(std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> keys,
                                      const std::vector<std::uint8_t>& bytes) {
        std::optional<Persistence::Documents::SaveDocument> document;
        return PersistenceJsonCodec(64, std::move(keys)).TryDecode(bytes, document).Error;
    }

    std::filesystem::path directory =
        std::filesystem::temp_directory_path() /
        ("store-room-checkpoint-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(StoreRoomCheckpointTest, AHostSavesEveryFifteenSecondsOfPlayAndAtOnceWhenTheDayMovesOn) {
    Room room(directory);
    auto& host = *room.Host;
    const auto saved = [&] { return host.SavedCheckpointRevision(); };
    ASSERT_TRUE(PlayUntilSaved(room, 1, 16.0)) << "nothing asked: the interval saves";
    ASSERT_TRUE(PlayUntilSaved(room, 2, 16.0)) << "and again 15 s later";

    // Right after a periodic save (the interval starts again there), the opening is saved long before the next.
    Testing::PriceThePackagedProducts(host);
    ASSERT_TRUE(PlayUntilSaved(room, saved() + 1, 16.0));
    const auto beforeOpening = saved();
    ASSERT_TRUE(host.Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128()));
    ASSERT_TRUE(PlayUntilSaved(room, beforeOpening + 1, 3.0));
    EXPECT_EQ(host.Store()->Replica()->Phase(), Features::StoreDay::Shared::StoreDayPhase::Open);
    const auto loaded = host.Repository()->Load(host.Settings().SlotId);
    ASSERT_TRUE(loaded.Success);
    EXPECT_EQ(loaded.Document->Revision, saved());
}

TEST_F(StoreRoomCheckpointTest, TheCheckpointIsSealedWithTheHostsKeysAndAnUnsealedOneStillOpens) {
    {
        // An older build's checkpoint: the envelope unsealed.
        Room older(directory, false, Persistence::Serialization::PlainSavePayloadProtection::Instance());
        older.Host->Checkpoint()->RequestCheckpoint();
        ASSERT_TRUE(PlayUntilSaved(older, 1, 2.0));
    }
    ASSERT_FALSE(SaveFileProtection::IsProtected(Slot()));

    Room room(directory, true);
    ASSERT_TRUE(room.Host->Restored().has_value()) << "the unsealed checkpoint opens";
    const auto restored = room.Host->Restored()->Revision;
    room.Host->Checkpoint()->RequestCheckpoint();
    ASSERT_TRUE(PlayUntilSaved(room, restored + 1, 2.0));
    const auto sealed = Slot();
    EXPECT_TRUE(SaveFileProtection::IsProtected(sealed)) << "written sealed from then on";
    EXPECT_EQ(DecodeWith(Testing::TestSaveProtection(), sealed), SaveDecodeError::None);
    EXPECT_EQ(DecodeWith(Persistence::Testing::RandomProtection(), sealed), SaveDecodeError::ChecksumMismatch)
        << "other keys do not open it";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
