// A host and a guest store device composed over ZadEzi room runtimes with their lobby modules, over in-memory room
// facades on one directory and one bench: the lobby makes, finds and starts the room, and the host's store takes
// the room's player id before its authority activates.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/room_store/zadezi_room_store.hpp"
#include "core/foundation/errors.hpp"
#include "online/runtime/testing/online_room_bench_for_tests.hpp"
#include "session/store_room/store_room_for_tests.hpp"

namespace Quorvane::Pellowick::App::RoomStore {
namespace {

using Networking::ZadEzi::Testing::InMemoryRoomFacade;
using Runtime::ZadEziLobbyFlowState;
using Session::StoreRoom::StoreRoomDevice;
using Session::StoreRoom::StoreRoomSettings;
using Session::StoreRoom::Testing::Packaged;

// Room player ids as a platform gives them, unlike the localhost transport's "host".
constexpr const char* HostPlayer = "open-7f3a";
constexpr const char* GuestPlayer = "open-91c2";

StoreRoomSettings SettingsOf(bool host, const std::filesystem::path& saves) {
    StoreRoomSettings settings;
    settings.Host = host;
    settings.PlayerId = host ? "alice" : "bob";
    settings.BossCalls = false;
    if (host) {
        settings.SaveDirectory = saves;
        settings.SaveProtection = Session::StoreRoom::Testing::TestSaveProtection();
    }
    return settings;
}

std::string ErrorOf(const ZadEziRoomStore& store) {
    const auto& error = store.Lobby().Snapshot()->Error();
    return error ? error->DisplayMessage() : "no error";
}

TEST(ZadEziRoomStore, AHostAndAGuestStoreMeetThroughTheirLobbiesAndPlay) {
    const auto saves = std::filesystem::path(::testing::TempDir()) / ("room-store-" + std::to_string(::getpid()));
    std::filesystem::remove_all(saves);
    // The devices outlive the bench, which stops their runtimes first.
    StoreRoomDevice hostDevice(Packaged(), SettingsOf(true, saves));
    StoreRoomDevice guestDevice(Packaged(), SettingsOf(false, saves));
    std::optional<ZadEziRoomStore> host;
    std::optional<ZadEziRoomStore> guest;
    Pellowick::Runtime::Online::Testing::OnlineRoomBench room;
    const auto settingsFor = [&](const char* player) {
        ZadEziRoomStoreSettings settings;
        settings.PlatformOptions = &Pellowick::Runtime::Online::Testing::RoomPlatformOptions();
        settings.Facade = std::make_unique<InMemoryRoomFacade>(room.Directory, player);
        settings.Clock = room.Bench.Clock();
        return settings;
    };
    host.emplace(hostDevice, settingsFor(HostPlayer));
    guest.emplace(guestDevice, settingsFor(GuestPlayer));
    EXPECT_EQ(hostDevice.Composition(), host->Composition());
    EXPECT_TRUE(host->Handle().PublicRoom());
    room.Bench.AddKernel("host", host->Composition()->Kernel());
    room.Bench.AddKernel("guest", guest->Composition()->Kernel());
    room.Bench.StartAll();
    const auto stepUntil = [&](const std::function<bool()>& condition) {
        return room.Bench.StepUntil(condition, 1200);
    };

    std::string reason;
    ASSERT_TRUE(host->Lobby().BeginHost("store", "Corner", reason)) << reason;
    ASSERT_TRUE(stepUntil([&] { return host->Lobby().Snapshot()->FlowState() == ZadEziLobbyFlowState::InRoom; }))
        << ErrorOf(*host);
    // The sessions took the room's id as the host session was prepared: refreshing with it now changes nothing
    // (the box simulation host is fixed once the authority is active).
    EXPECT_NO_THROW(hostDevice.Inventory()->RefreshLocalPlayerId(HostPlayer));

    ASSERT_TRUE(guest->Lobby().BeginBrowse("store", reason)) << reason;
    ASSERT_TRUE(stepUntil([&] {
        return guest->Lobby().Snapshot()->FlowState() == ZadEziLobbyFlowState::Browsing &&
               !guest->Lobby().Directory().empty();
    })) << ErrorOf(*guest);
    EXPECT_EQ(guest->Lobby().Directory().front().Name, "Corner");
    ASSERT_TRUE(guest->Lobby().JoinFromDirectory(guest->Lobby().Directory().front().Id, reason)) << reason;
    ASSERT_TRUE(stepUntil([&] { return guest->Lobby().Snapshot()->CanChangeReady(); })) << ErrorOf(*guest);
    ASSERT_TRUE(guest->Lobby().TryToggleReady(reason)) << reason;
    ASSERT_TRUE(stepUntil([&] {
        return host->Lobby().Snapshot()->Players().size() == 2 && host->Lobby().Snapshot()->CanStartGameplay();
    })) << ErrorOf(*host);
    ASSERT_TRUE(host->Lobby().TryStartGameplay(Session::StoreRoom::StoreRoomGameplaySceneId, reason)) << reason;
    ASSERT_TRUE(stepUntil([&] {
        return host->Lobby().Snapshot()->FlowState() == ZadEziLobbyFlowState::Gameplay &&
               guest->Lobby().Snapshot()->FlowState() == ZadEziLobbyFlowState::Gameplay;
    })) << ErrorOf(*guest);
    EXPECT_EQ(host->Composition()->Router()->AuthorityPlayerId(), HostPlayer);
    EXPECT_EQ(guest->Composition()->Router()->LocalPlayerId(), GuestPlayer);
    room.Bench.ShutdownAll();
    hostDevice.Shutdown();
    guestDevice.Shutdown();
}

TEST(ZadEziRoomStore, WithoutPlatformOptionsTheDeviceStaysUncomposed) {
    const auto saves = std::filesystem::path(::testing::TempDir()) / ("room-store-none-" + std::to_string(::getpid()));
    std::filesystem::remove_all(saves);
    StoreRoomDevice device(Packaged(), SettingsOf(true, saves));
    EXPECT_THROW(ZadEziRoomStore(device, ZadEziRoomStoreSettings{}), Foundation::ArgumentNullError);
    EXPECT_EQ(device.Composition(), nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::RoomStore
