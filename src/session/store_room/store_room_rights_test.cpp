// The selling right a host gives a guest, through every way the guest leaves the room and comes back and through
// the host continuing the store: in a room whose transport vouches for ids (a room through the platform) the right
// stays with the player; in one that does not (the local network) it ends with the guest's leaving, and no one
// coming back under the id, nor the continued store, hands it on.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/crypto/random.hpp"
#include "features/social/server/room_player_authority.hpp"
#include "session/store_room/store_room_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Testing::Guest;
using Testing::Room;
using Stop = Foundation::Lifecycle::RuntimeStopReason;

class StoreRoomRightsTest : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(directory); }

    StoreRoomSettings Host(bool verified, bool restore = false) const {
        StoreRoomSettings settings;
        settings.BossCalls = false;
        settings.SaveDirectory = directory;
        settings.RestoreCheckpoint = restore;
        settings.SaveProtection = Testing::TestSaveProtection();
        settings.IdentitiesVerified = verified;
        return settings;
    }

    static bool HostHolds(Room& room) {
        const Pellowick::Server::Replication::AuthorityPeer* peer = nullptr;
        return room.Host->Composition()->Server()->Peers().TryGet(Guest, peer) && peer != nullptr;
    }

    // The guest's window as it shows the right: its store may sell, and the host's panel has the guest's toggle on.
    static bool GuestMaySell(Room& room, StoreRoomDevice& guest) {
        guest.Store()->RefreshLocalPlayerId(Guest);
        return guest.Store()->CanLocalSellBuildings() &&
               room.Host->Store()->Social().Players()->CanManage(Guest, StoreRoomHostPlayerId);
    }

    // After a rejoin the guest's right is what `kept` says, on the host and on the guest's device.
    static void ExpectRight(Room& room, StoreRoomDevice& guest, bool kept, const std::string& road) {
        if (kept) {
            EXPECT_TRUE(room.StepUntil([&] { return GuestMaySell(room, guest); })) << road;
        } else {
            room.StepUntil([] { return false; }, 2.0);
            EXPECT_FALSE(GuestMaySell(room, guest)) << road;
            EXPECT_FALSE(guest.Store()->CanLocalSellBuildings()) << road;
        }
        EXPECT_EQ(room.Host->Store()->Social().CanManage(Guest), kept) << road;
    }

    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("store-room-rights-" + Crypto::NewRandomHexId128());
};

// How the guest leaves and comes back; the device in the room afterwards.
struct Road {
    const char* Name;
    std::function<StoreRoomDevice&(Room&)> LeaveAndReturn;
};

// The guest's device gone (kept until the room ends, as the bench still ticks its stopped runtime), and the host
// no longer holding the guest; then a new device under the guest's id joins.
StoreRoomDevice& NewDeviceOnceGone(Room& room, const std::string& road) {
    EXPECT_TRUE(room.StepUntil(
        [&] {
            const Pellowick::Server::Replication::AuthorityPeer* peer = nullptr;
            return !room.Host->Composition()->Server()->Peers().TryGet(Guest, peer) || peer == nullptr;
        },
        60.0))
        << road << ": the host still holds the guest";
    room.MoreGuests.push_back(std::move(room.GuestDevice));
    return room.Join();
}

const Road Roads[] = {
    {"closes its window",
     [](Room& room) -> StoreRoomDevice& {
         room.GuestDevice->Composition()->Kernel()->Stop(Stop::ApplicationQuit);
         return NewDeviceOnceGone(room, "close");
     }},
    {"crashes",
     [](Room& room) -> StoreRoomDevice& {
         // Nothing reaches the host any more and the process ends without a word.
         room.Endpoints.at(Guest)->SetConnected(false);
         room.GuestDevice->Composition()->Kernel()->Stop(Stop::RuntimeFault);
         return NewDeviceOnceGone(room, "crash");
     }},
    {"is cut off",
     [](Room& room) -> StoreRoomDevice& {
         // The same device, its connection gone until the host let go of it, then back with a new handshake.
         auto& endpoint = *room.Endpoints.at(Guest);
         endpoint.SetConnected(false);
         EXPECT_TRUE(room.StepUntil(
            [&] {
                const Pellowick::Server::Replication::AuthorityPeer* peer = nullptr;
                return !room.Host->Composition()->Server()->Peers().TryGet(Guest, peer) || peer == nullptr;
            },
            60.0))
             << "the host still holds the cut guest";
         endpoint.SetConnected(true);
         auto& guest = *room.GuestDevice;
         Runtime::Testing::BenchRoom::BeginHandshake(*guest.Composition());
         EXPECT_TRUE(room.StepUntil([&] {
             return guest.Composition()->Router()->ClientGameplayStarted() && guest.Store()->Client()->IsReady();
         }));
         return guest;
     }},
    {"returns to the lobby and back",
     [](Room& room) -> StoreRoomDevice& {
         // 返回大厅: the runtime stopped as asked and the store let go of, then a new room runtime joins.
         auto& guest = *room.GuestDevice;
         guest.Composition()->Kernel()->Stop(Stop::Requested);
         room.StepUntil([] { return false; }, 0.5);
         guest.Shutdown();
         return NewDeviceOnceGone(room, "return");
     }},
};

TEST_F(StoreRoomRightsTest, AVerifiedGuestKeepsTheSellingRightThroughEveryLeavingAndAnUnverifiedOneLosesIt) {
    for (const bool verified : {true, false}) {
        for (const auto& road : Roads) {
            const std::string name = std::string(road.Name) + (verified ? " (verified)" : " (unverified)");
            std::filesystem::remove_all(directory);
            Room room(Host(verified));
            room.Join();
            room.GrantSelling();
            ASSERT_TRUE(room.StepUntil([&] { return GuestMaySell(room, *room.GuestDevice); })) << name;
            auto& back = road.LeaveAndReturn(room);
            ASSERT_TRUE(HostHolds(room)) << name << ": the guest is not back";
            ExpectRight(room, back, verified, name);
        }
    }
}

TEST_F(StoreRoomRightsTest, TheHostContinuingTheStoreGivesTheSavedRightBackOnlyWhereIdentitiesAreVerified) {
    for (const bool verified : {true, false}) {
        const std::string name = verified ? "verified" : "unverified";
        std::filesystem::remove_all(directory);
        {
            Room room(Host(true));
            room.Join();
            room.GrantSelling();
            ASSERT_TRUE(room.SaveCheckpoint()) << name;
        }
        Room continued(Host(verified, true));
        ASSERT_TRUE(continued.Host->Restored().has_value()) << name;
        EXPECT_EQ(continued.Host->Store()->Social().CanManage(Guest), verified)
            << name << ": before the guest is back";
        auto& guest = continued.Join();
        ExpectRight(continued, guest, verified, "continued, " + name);
        // The continued store saves the right again (an unverified room writes back the one it was saved with).
        ASSERT_TRUE(continued.SaveCheckpoint()) << name;
        const auto loaded = continued.Host->Repository()->Load(continued.Host->Settings().SlotId);
        ASSERT_TRUE(loaded.Success && loaded.Document) << name;
        const auto written = continued.Host->DecodeCheckpoint(*loaded.Document);
        const auto* section = written.FindOptional(Features::RoomPlayers::Shared::RoomPlayerRules::Save);
        ASSERT_NE(section, nullptr) << name;
        EXPECT_EQ(Features::RoomPlayers::Server::RoomPlayerAuthority::DecodeSave(section->Payload).Sellers,
                  (std::vector<std::string>{Guest}))
            << name;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
