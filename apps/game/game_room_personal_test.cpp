// The room's personal session over the signed-in account's personal progress (a guest of an in-process bench,
// composed as the lobby's rooms compose it, its player id given by the room's handshake): the account's file made
// by the composition is the one the room's session opens, imports and writes once the store is shown, an account
// of another player is refused, a session that imported already keeps its file when another is bound, and a room
// left before its store is shown leaves the account's file as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "features/personal/storage/personal_progress_store.hpp"
#include "features/personal/sync/personal_progress_service.hpp"
#include "game_room_composition_for_tests.hpp"
#include "session/store_day/wiring/personal_progress_wiring.hpp"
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
    for (int frame = 0; frame < 30; ++frame) Until([] { return true; });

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
    for (int frame = 0; frame < 30; ++frame) Until([] { return true; });

    // A browsing room, or one left at its gate: nothing was opened in the account's file, so leaving is safe.
    auto left = composition->PrepareToLeaveAsync({});
    ASSERT_TRUE(Until([&] { return left.IsCompleted(); }));
    ASSERT_TRUE(left.IsCompletedSuccessfully());
    EXPECT_TRUE(left.Result());
    EXPECT_EQ(composition->Departure()->Result().State, SessionDepartureState::Completed);
    EXPECT_FALSE(composition->Device()->Store()->PersonalProgress().SessionId().has_value());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
