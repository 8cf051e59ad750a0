// The ZadEzi bundle over the platform stand-in, the daemon a child process: the leaderboards sign in, take the
// store's two scores and show them; the store slots' and personal progress's clouds keep archives through the
// bundle's queue; after the account's log-out the clouds refuse to act for the old owner; a store a room played on
// one device profile is checked before another profile of the account takes it, and that profile's room resumes it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/services/game_online_platform_factory.hpp"
#include "app/slots/store_slot_fixtures_for_tests.hpp"
#include "app/slots/store_slot_library.hpp"
#include "content/persistence/serialization/save_payload_protection.hpp"
#include "core/foundation/errors.hpp"
#include "online/kit_standin/standin_kit_world_for_tests.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_import.hpp"
#include "session/store_room/store_room_saves.hpp"
#include "standin_service.hpp"

namespace Quorvane::Pellowick::App::Services {
namespace {

using Networking::Kit::Testing::StandinWorld;
using Online::Standin::StandinService;

struct StandinServicesWorld {
    StandinServicesWorld() {
        Settings.ClientId = "client";
        Settings.ClientToken = "token";
        Environment.PersistentDataDirectory = World.State / "persistent";
        Environment.ConnectKit = [port = World.Daemon.Port] {
            return ConnectStandinKit(Networking::Kit::StandinKitOptions{port, "alice", "t-a"});
        };
        Environment.Warn = [](const std::string&) {};
    }
    template <class T>
    std::string FailureOf(const Foundation::Threading::Task<T>& task) {
        if (!World.Finished(task)) return "pending";
        return task.IsFaulted() ? Foundation::ErrorMessage(task.Error()) : "";
    }

    StandinWorld World{"app-services"};
    ZadEziClientSettings Settings;
    GameOnlinePlatformEnvironment Environment;
};

TEST(GameOnlineServicesOverTheStandin, LeaderboardsSignInTakeTheTwoScoresAndShowThem) {
    StandinServicesWorld world;
    const auto services = GameOnlinePlatformFactory::Create(&world.Settings, nullptr, world.Environment);
    const auto owner = StandinService::OpenIdOf("alice");
    auto boards = services.CreateLeaderboards()();
    ASSERT_FALSE(boards->IsBusy());

    auto empty = boards->LoadAsync("daily-1", false, std::nullopt, std::nullopt, {}, true);
    ASSERT_EQ(world.FailureOf(empty), "");
    EXPECT_EQ(empty.Result().Error, std::nullopt);
    EXPECT_TRUE(empty.Result().Entries.empty());

    auto submitted = boards->SubmitAsync(owner, "daily-1", 320, "total-1", 5400, {});
    ASSERT_EQ(world.FailureOf(submitted), "");
    EXPECT_EQ(submitted.Result(), "");
    // Another owner's store is not submitted.
    auto foreign = boards->SubmitAsync("someone-else", "daily-1", 999, "total-1", 999, {});
    ASSERT_EQ(world.FailureOf(foreign), "");
    EXPECT_EQ(foreign.Result(), "账号与店铺归属不一致，已暂停成绩上报。");

    for (const auto& [board, score] : {std::pair<std::string, std::int64_t>{"daily-1", 320}, {"total-1", 5400}}) {
        auto page = boards->LoadAsync(board, false, std::nullopt, std::nullopt, {}, true);
        ASSERT_EQ(world.FailureOf(page), "") << board;
        ASSERT_EQ(page.Result().Error, std::nullopt) << board;
        ASSERT_EQ(page.Result().Entries.size(), 1u) << board;
        EXPECT_EQ(page.Result().Entries[0].Score, std::optional<std::int64_t>(score)) << board;
    }
    boards->Dispose();
}

TEST(GameOnlineServicesOverTheStandin, TheCloudsKeepArchivesAndRefuseTheOldOwnerAfterTheLogOut) {
    StandinServicesWorld world;
    const auto services = GameOnlinePlatformFactory::Create(&world.Settings, nullptr, world.Environment);
    const auto owner = StandinService::OpenIdOf("alice");
    // Signing in through a leaderboard page, as the lobby's board does.
    auto boards = services.CreateLeaderboards()();
    auto page = boards->LoadAsync("daily-1", false, std::nullopt, std::nullopt, {}, true);
    ASSERT_EQ(world.FailureOf(page), "");
    boards->Dispose();

    const auto directory = services.Saves().AccountDirectory(world.Environment.PersistentDataDirectory, owner);
    auto slots = services.CreateCloud()(owner, directory);
    auto personal = services.CreatePersonalCloud()(owner, directory);
    const std::vector<std::uint8_t> store(3000, 7);
    const std::vector<std::uint8_t> progress{1, 2, 3, 4};
    auto storeUpload = slots->UploadAsync("pellowick_persistent1_slot_1", "Day 1", store, std::nullopt);
    auto progressUpload = personal->UploadAsync(owner + "_personal_v1", "", progress, std::nullopt);
    ASSERT_EQ(world.FailureOf(storeUpload), "");
    ASSERT_EQ(world.FailureOf(progressUpload), "");

    auto listed = slots->ListAsync();
    ASSERT_EQ(world.FailureOf(listed), "");
    ASSERT_EQ(listed.Result().size(), 2u);
    for (const auto& archive : listed.Result()) {
        auto bytes = slots->DownloadAsync(archive);
        ASSERT_EQ(world.FailureOf(bytes), "") << archive.Name;
        EXPECT_EQ(bytes.Result(), archive.Name == "pellowick_persistent1_slot_1" ? store : progress) << archive.Name;
    }

    auto logout = services.Account()->LogoutAsync({});
    ASSERT_EQ(world.FailureOf(logout), "");
    EXPECT_EQ(world.FailureOf(slots->ListAsync()), "Cloud account changed.");
    EXPECT_EQ(world.FailureOf(personal->ListAsync()), "Cloud account changed.");
}

TEST(GameOnlineServicesOverTheStandin, AStoreSavedOnOneDeviceProfileIsCheckedAndTakenOnAnother) {
    StandinServicesWorld world;
    const auto services = GameOnlinePlatformFactory::Create(&world.Settings, nullptr, world.Environment);
    const auto owner = StandinService::OpenIdOf("alice");
    auto boards = services.CreateLeaderboards()();
    ASSERT_EQ(world.FailureOf(boards->LoadAsync("daily-1", false, std::nullopt, std::nullopt, {}, true)), "");
    boards->Dispose();

    // Two device profiles of one account, each with its own folder and its own cloud over the stand-in.
    const auto plain = Persistence::Serialization::PlainSavePayloadProtection::Instance();
    const auto folder = [&](const char* profile) {
        return services.Saves().AccountDirectory(world.Environment.PersistentDataDirectory / profile, owner);
    };
    Slots::StoreSlotLibrary host(folder("host"), owner, services.CreateCloud()(owner, folder("host")), nullptr, plain);
    Slots::StoreSlotLibrary guest(folder("guest"), owner, services.CreateCloud()(owner, folder("guest")), nullptr,
                                  plain);
    host.SetValidateImportedCheckpoint([](const Persistence::Documents::SaveDocument&) {});
    // The guest profile takes a copy only when its room's restore opens it.
    std::vector<std::string> checked;
    guest.SetValidateImportedCheckpoint([&](const Persistence::Documents::SaveDocument& document) {
        checked.push_back(document.SaveId);
        Session::StoreRoom::ValidateImportedStore(Session::StoreRoom::Testing::Packaged(), document, plain);
    });
    const auto roomOf = [&](const char* profile, const std::string& saveId) {
        Session::StoreRoom::StoreRoomSettings settings;
        settings.BossCalls = false;
        settings.RestoreCheckpoint = true;
        settings.SaveProtection = plain;
        Session::StoreRoom::UseAccountStore(settings, folder(profile), saveId, owner);
        return settings;
    };
    const auto resumed = [&](const std::string& saveId) -> std::int64_t {
        Session::StoreRoom::StoreRoomDevice room(Session::StoreRoom::Testing::Packaged(), roomOf("guest", saveId));
        return room.Restored() ? room.Restored()->Revision : -1;
    };

    // The host profile's room plays the slot's store; the pass uploads what it saved.
    const auto saveId = host.Select(0, "Corner").SaveId;
    std::int64_t played = 0;
    {
        Session::StoreRoom::Testing::Room room(roomOf("host", saveId));
        ASSERT_TRUE(room.SaveCheckpoint());
        played = room.Host->SavedCheckpointRevision();
    }
    ASSERT_EQ(world.FailureOf(host.SynchronizeAsync(-1, false)), "");
    ASSERT_EQ(world.FailureOf(guest.SynchronizeAsync(-1, false)), "");
    EXPECT_EQ(checked, std::vector<std::string>{saveId});
    auto card = guest.Cards()[0];
    EXPECT_EQ(card.Status, "已同步");
    EXPECT_EQ(card.Title, "Corner");
    EXPECT_EQ(card.Day, 1);
    EXPECT_EQ(resumed(saveId), played) << "the checked copy is what the guest profile's room resumes";

    // The host's copy changes to one no room could open: the guest's check refuses it, and its room resumes the
    // copy it had.
    auto broken = Slots::Testing::StoreDocument(saveId, 4, 1'000);
    broken.OwnerPlayerId = owner;
    host.Repository()->Save(saveId, broken);
    ASSERT_EQ(world.FailureOf(host.SynchronizeAsync(-1, false)), "");
    ASSERT_EQ(world.FailureOf(guest.SynchronizeAsync(-1, false)), "");
    EXPECT_EQ(checked.size(), 2u);
    card = guest.Cards()[0];
    EXPECT_EQ(card.Status, "同步失败 · 点击重试");
    EXPECT_EQ(card.Day, 1);
    EXPECT_EQ(resumed(saveId), played);
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Services
