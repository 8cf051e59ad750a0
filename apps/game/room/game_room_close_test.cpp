// The window's close while a room's store is composed (a guest of an in-process bench, composed as the lobby's
// rooms compose it): the close is handed to the lobby's leave instead of quitting, the store's departure for a
// closing application runs without a question and keeps the close, and once the runtime is released a close
// quits at once again.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "room/game_room_composition_for_tests.hpp"
#include "session/store_room/store_room_for_tests.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using GameRoomCloseTest = RoomTesting::RoomGuestTest;

TEST_F(GameRoomCloseTest, AWindowCloseInARoomLeavesItInStagesFirstAndAfterTheReleaseQuitsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(RoomTesting::ComposeRoomGuest(_engine, *room, guest));
    auto* composition = guest.Composition.get();
    std::function<void()> quit;
    composition->SetLeaveOnClose([&quit](std::function<void()> then) { quit = std::move(then); });
    auto loading = composition->LoadGameplaySceneAsync(GameRoomComposition::GameplaySceneId, *guest.Handle);
    ASSERT_TRUE(Until([&] { return loading.IsCompleted(); }));
    ASSERT_TRUE(composition->GameplayLoaded());

    _engine.App().RequestClose();
    ASSERT_TRUE(quit) << "the close went to the room's leave";
    EXPECT_TRUE(_engine.App().IsPlaying());

    // The controller's shutdown then saves before leaving, as the application closes.
    App::Controller::ZadEziLeaveReason closing;
    closing.Closing = true;
    auto left = composition->PrepareToLeaveAsync(closing);
    ASSERT_TRUE(Until([&] { return left.IsCompleted(); }));
    ASSERT_TRUE(left.IsCompletedSuccessfully());
    EXPECT_TRUE(left.Result());
    ASSERT_NE(composition->Departure(), nullptr);
    const auto& result = composition->Departure()->Result();
    EXPECT_EQ(result.State, SessionDepartureState::Completed);
    EXPECT_TRUE(result.LocalSaved);
    EXPECT_TRUE(_engine.App().IsCloseRequested()) << "a closing departure keeps the close";
    EXPECT_TRUE(_engine.App().IsPlaying());

    // The room is released (its runtime stopped first): the window's close is the engine's own again.
    room->Bench.ShutdownAll();
    composition->ReleaseRuntime();
    _engine.App().WithdrawClose();
    _engine.App().RequestClose();
    EXPECT_FALSE(_engine.App().IsPlaying());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
