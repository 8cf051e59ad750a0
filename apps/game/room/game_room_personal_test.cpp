// The room's personal session over the signed-in account's personal progress (a guest of an in-process bench,
// composed as the lobby's rooms compose it, its player id given by the room's handshake): the account's file made
// by the composition is the one the room's session opens, imports and writes once the store is shown, an account
// of another player is refused, a session that imported already keeps its file when another is bound, a room
// left before its store is shown leaves the account's file as it was, and a resumed room that holds the player's
// progress shows it to the personal gate once the gate bound the file.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "features/personal/storage/personal_progress_store.hpp"
#include "features/personal/sync/personal_progress_service.hpp"
#include "room/game_room_composition_for_tests.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"
#include "session/store_room/store_room_for_tests.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Features::Personal::Sync::PersonalProgressService;

class GameRoomPersonalTest : public RoomTesting::RoomGuestTest {
protected:
    // The account's personal progress as the controller makes it: the composition's file in `folder` for the
    // account's player, prepared.
    std::shared_ptr<PersonalProgressService> Account(const std::filesystem::path& folder,
                                                     const std::string& player = Session::StoreRoom::Testing::Guest) {
        auto file = guest.Composition->CreatePersonalStore(folder, "open-guest", player);
        if (!file) return nullptr;
        auto service = std::make_shared<PersonalProgressService>(std::move(file), nullptr);
        auto prepared = service->PrepareAsync();
        return Until([&] { return prepared.IsCompleted(); }) && service->Ready() ? service : nullptr;
    }
};

TEST_F(GameRoomPersonalTest, TheRoomsPersonalSessionWritesThroughTheAccountsPersonalProgress) {
    ASSERT_NO_FATAL_FAILURE(RoomTesting::ComposeRoomGuest(_engine, *room, guest));
    auto* composition = guest.Composition.get();
    ASSERT_TRUE(composition->TakesPersonalProgress());
    const auto account = Account(directory / "account" / "PersonalProgress");
    ASSERT_NE(account, nullptr);
    // Signed in before the room: the guest's player is known once the store is shown, and so is its file.
    composition->BindPersonalStore(account);
    auto& personal = composition->Device()->Store()->PersonalProgress();
    auto loading = composition->LoadGameplaySceneAsync(GameRoomComposition::GameplaySceneId, *guest.Handle);
    ASSERT_TRUE(Until([&] { return loading.IsCompleted(); }));
    ASSERT_TRUE(loading.IsCompletedSuccessfully());
    EXPECT_EQ(composition->Device()->Store()->LocalPlayerId(), Session::StoreRoom::Testing::Guest);
    EXPECT_EQ(personal.PersonalStore(), &account->Store());
    EXPECT_TRUE(composition->Device()->PersonalDirectory().empty()) << "no file of the room's own";
    account->SetInRoom(true);
    ASSERT_TRUE(Until([&] { return personal.Imported() && personal.SavedRevision().has_value(); }));

    // One file, one record: the account's file holds the room's open session and the saved profile.
    ASSERT_TRUE(std::filesystem::exists(account->Store().PrimaryPath()));
    const auto saved = account->Store().Load();
    EXPECT_EQ(saved.SessionId, personal.SessionId());
    const auto copy = composition->RoomPersonalCopy(Session::StoreRoom::Testing::Guest);
    ASSERT_TRUE(copy.has_value());
    EXPECT_TRUE(copy->Imported);

    // The live session keeps the file it imported; the composition keeps the new one for the next room.
    const auto other = Account(directory / "other" / "PersonalProgress");
    ASSERT_NE(other, nullptr);
    composition->BindPersonalStore(other);
    EXPECT_EQ(personal.PersonalStore(), &account->Store());
    EXPECT_THROW(composition->BindPersonalStore(nullptr), Foundation::ArgumentNullError);
    account->SetInRoom(false);
}

TEST_F(GameRoomPersonalTest, AnAccountOfAnotherPlayerIsNotTheGuestsPersonalFile) {
    ASSERT_NO_FATAL_FAILURE(RoomTesting::ComposeRoomGuest(_engine, *room, guest));
    auto* composition = guest.Composition.get();
    const auto account = Account(directory / "account" / "PersonalProgress", "someone-else");
    ASSERT_NE(account, nullptr);
    composition->BindPersonalStore(account);
    auto loading = composition->LoadGameplaySceneAsync(GameRoomComposition::GameplaySceneId, *guest.Handle);
    ASSERT_TRUE(Until([&] { return loading.IsCompleted(); }));
    ASSERT_TRUE(loading.IsCompletedSuccessfully());
    account->SetInRoom(true);
    Frames(30);

    const auto& personal = composition->Device()->Store()->PersonalProgress();
    EXPECT_EQ(personal.PersonalStore(), nullptr);
    EXPECT_FALSE(personal.Imported());
    EXPECT_FALSE(composition->RoomPersonalCopy(Session::StoreRoom::Testing::Guest).has_value());
    EXPECT_FALSE(account->Store().LoadPendingOperation().has_value());
    EXPECT_FALSE(account->Store().Load().SessionId.has_value()) << "the account's file opened no room session";
    account->SetInRoom(false);
}

TEST_F(GameRoomPersonalTest, ARoomLeftBeforeItsStoreIsShownLeavesTheAccountsProgressAsItWas) {
    ASSERT_NO_FATAL_FAILURE(RoomTesting::ComposeRoomGuest(_engine, *room, guest));
    auto* composition = guest.Composition.get();
    const auto account = Account(directory / "account" / "PersonalProgress");
    ASSERT_NE(account, nullptr);
    // The room gave the guest its id early: the account's file is bound before the store is shown.
    composition->Device()->RefreshLocalPlayerId(Session::StoreRoom::Testing::Guest);
    composition->BindPersonalStore(account);
    ASSERT_EQ(composition->Device()->Store()->PersonalProgress().PersonalStore(), &account->Store());
    Frames(30);

    // A browsing room, or one left at its gate: nothing was opened in the account's file, so leaving is safe.
    auto left = composition->PrepareToLeaveAsync({});
    ASSERT_TRUE(Until([&] { return left.IsCompleted(); }));
    ASSERT_TRUE(left.IsCompletedSuccessfully());
    EXPECT_TRUE(left.Result());
    EXPECT_EQ(composition->Departure()->Result().State, SessionDepartureState::Completed);
    EXPECT_FALSE(composition->Device()->Store()->PersonalProgress().SessionId().has_value());
}

TEST_F(GameRoomPersonalTest, AResumedRoomShowsThePlayersProgressItHoldsToTheGateBeforeTheStoreIsShown) {
    const auto folder = directory / "account" / "PersonalProgress";
    {
        // The first visit: the guest's progress is imported into the room and the host's checkpoint keeps it.
        ASSERT_NO_FATAL_FAILURE(RoomTesting::ComposeRoomGuest(_engine, *room, guest));
        const auto account = Account(folder);
        ASSERT_NE(account, nullptr);
        guest.Composition->BindPersonalStore(account);
        auto loading = guest.Composition->LoadGameplaySceneAsync(GameRoomComposition::GameplaySceneId, *guest.Handle);
        ASSERT_TRUE(Until([&] { return loading.IsCompleted(); }));
        ASSERT_TRUE(loading.IsCompletedSuccessfully());
        account->SetInRoom(true);
        const auto& personal = guest.Composition->Device()->Store()->PersonalProgress();
        auto& host = *room->Host;
        ASSERT_TRUE(Until([&] {
            return personal.SavedRevision().has_value() && host.Store()->PersonalProgress().Authority()->IsImported(
                                                               Session::StoreRoom::Testing::Guest);
        }));
        // A checkpoint asked for now holds the import; its write takes real time on the worker.
        const auto written = [&](const std::function<bool()>& done) {
            for (int frame = 0; frame < 1000 && !done(); ++frame) {
                room->Bench.Step();
                _engine.Step(Session::StoreRoom::Testing::FrameSeconds);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            for (int waited = 0; waited < 1000 && !done(); ++waited) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return done();
        };
        ASSERT_TRUE(written([&] { return !host.IsCheckpointWriting(); }));
        const auto revision = host.SavedCheckpointRevision();
        host.Checkpoint()->RequestCheckpoint();
        ASSERT_TRUE(written([&] { return host.SavedCheckpointRevision() > revision; }));
        account->SetInRoom(false);
    }
    room->Bench.ShutdownAll();
    guest = {};
    room = std::make_unique<Session::StoreRoom::Testing::Room>(directory / "host", true);
    ASSERT_TRUE(room->Host->Restored().has_value());

    // Back in the resumed room after the game's restart: the account's progress (the same file) was bound at
    // sign-in, before the room gave the guest its player, so the store has no file and shows no copy yet.
    ASSERT_NO_FATAL_FAILURE(RoomTesting::ComposeRoomGuest(_engine, *room, guest));
    auto* composition = guest.Composition.get();
    const auto account = Account(folder);
    ASSERT_NE(account, nullptr);
    composition->BindPersonalStore(account);
    EXPECT_FALSE(composition->RoomPersonalCopy(Session::StoreRoom::Testing::Guest).has_value());

    // The gate's binding hands the file to the room's player: the copy the room holds is the one reconciled.
    composition->BindRoomPersonal();
    EXPECT_EQ(composition->Device()->Store()->PersonalProgress().PersonalStore(), &account->Store());
    const auto copy = composition->RoomPersonalCopy(Session::StoreRoom::Testing::Guest);
    ASSERT_TRUE(copy.has_value());
    ASSERT_TRUE(copy->Profile.has_value()) << "the room's copy from the first visit";
    EXPECT_EQ(copy->Profile->PlayerId, Session::StoreRoom::Testing::Guest);
    EXPECT_FALSE(copy->Imported) << "not imported again before the gate passed";
    EXPECT_FALSE(copy->StoreKey.empty());
    EXPECT_TRUE(account->ReconcileRoom(copy->Profile, copy->StoreKey)) << "in step with what the first visit saved";
    EXPECT_FALSE(account->Conflict().has_value());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
