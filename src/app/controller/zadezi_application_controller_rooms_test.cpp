// The controller's rooms: a host and a guest controller, each on its own engine with its own runtime bridge, meet
// over the in-memory room service from the create button to the gameplay scene load; a create whose runtime
// cannot be composed shows the diagnostic; a leave the player abandons after it stopped the scene load lets the
// store load again; the game's save before leaving is told whether the leave is forced; a disposal stops a
// running room before the game releases its store, and a shutdown outlived by its controller (the engine quit
// during its departure) ends without it; the entry overlay's synchronisation percentage.

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/controller/app_controller_rooms_fixture_for_tests.hpp"
#include "app/controller/lobby_room_code.hpp"
#include "app/controller/zadezi_application_controller.hpp"
#include "app/controller/zadezi_lobby_overlay.hpp"
#include "app/services/game_online_platform_factory.hpp"
#include "app/services/game_save_policies.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "online/rooms/testing/in_memory_room_service_for_tests.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"

namespace Quorvane::Pellowick::App::Controller {
namespace {

using namespace RoomsTesting;

// One full room life on two devices: create, join by code, ready, start, scene load, then two ways
// out, a player's exit for the guest and a shutdown for the host. The steps build on each other,
// so their order matters; the ASSERT lines stop the test where a later step would have nothing to
// work on.
TEST_F(ControllerRoomsTest, AHostAndAGuestGoFromCreateToTheGameplaySceneOnBothDevices) {
    auto& host = Add("host-player");
    auto& guest = Add("guest-player");

    host.View->Events().CreateRequested.Raise();
    host.View->Events().CreateRequested.Raise();  // while the first start runs: ignored
    ASSERT_TRUE(StepUntil([&] { return host.In(ZadEziLobbyFlowState::InRoom); })) << host.Why();
    EXPECT_EQ(host.Snapshot()->RoomName(), "Corner Store");
    // A lobby start binds the composition once, so a count of 1 shows that the second press above
    // started no second lobby.
    EXPECT_EQ(host.Composition->Binds, 1);
    const std::string roomId = host.Snapshot()->RoomId();
    ASSERT_FALSE(roomId.empty());
    // The text streamed after the check is evaluated only when the check fails, which is exactly
    // when the optional holds a value, so the dereference never meets an empty one.
    EXPECT_FALSE(host.View->Transition.has_value()) << *host.View->Transition;

    // The blanks around the code stand for a sloppily pasted one; the join has to find the same
    // room all the same.
    guest.View->Events().JoinRequested.Raise(" " + LobbyRoomCode::Encode(roomId) + " ");
    ASSERT_TRUE(StepUntil([&] { return guest.In(ZadEziLobbyFlowState::InRoom); })) << guest.Why();
    // The guest being in the room and the host seeing it there are separate events, so the host's
    // snapshot is awaited on its own.
    ASSERT_TRUE(StepUntil([&] { return host.Snapshot()->Players().size() == 2U; }));
    EXPECT_EQ(guest.Snapshot()->RoomId(), roomId);

    host.View->Events().ReadyRequested.Raise();  // the host has no "ready": the module's reason is shown
    EXPECT_EQ(host.View->Tips.size(), 1U);
    guest.View->Events().ReadyRequested.Raise();
    ASSERT_TRUE(StepUntil([&] { return host.Snapshot()->CanStartGameplay(); })) << host.Why();
    // The router may still be settling the host's own client: the start is pressed again until it is taken.
    ASSERT_TRUE(StepUntil([&] {
        // The state is looked at before the press. Once a start is taken the host is no longer
        // InRoom, and the condition ends the loop without pressing again; otherwise it presses
        // once and returns false so that another step runs.
        if (!host.In(ZadEziLobbyFlowState::InRoom)) return true;
        host.View->Events().StartRequested.Raise();
        return false;
    }));
    ASSERT_TRUE(StepUntil([&] { return host.Composition->Loads == 1 && guest.Composition->Loads == 1; }))
        << host.Why() << " / " << guest.Why();
    for (auto* device : {&host, &guest}) {
        EXPECT_EQ(device->Composition->LoadedScene, "StorePrototype");
        EXPECT_TRUE(device->Controller->GameplayLoadStarted());
        EXPECT_GT(device->View->Rendered, 0);
    }
    // Closing the transition is the last thing a successful scene load does, so waiting for it
    // lets both loads finish before their count is checked once more.
    ASSERT_TRUE(StepUntil([&] { return !host.View->Transition && !guest.View->Transition; }));
    Step();
    EXPECT_EQ(host.Composition->Loads, 1) << "one load per runtime";

    // Leaving takes the scene and the room down and releases the runtime.
    guest.View->Events().ExitRequested.Raise();
    // The departure clears the handle after the scene and the network are down, and goes on to the
    // landing page without waiting in between. Once the handle is null, the unload and landing
    // checks below can be made without more steps.
    ASSERT_TRUE(StepUntil([&] { return guest.Controller->RuntimeHandle() == nullptr; }));
    EXPECT_EQ(guest.Composition->Unloads, 1);
    EXPECT_EQ(guest.Composition->Releases, 1);
    // An empty landing text means the player left by choice; a departure with a notice would show
    // that notice here.
    EXPECT_EQ(guest.View->Landings.back(), "");

    // A shutdown with the room still running leaves it as well, without the landing page.
    const auto landings = host.View->Landings.size();
    // The number of landing pages is taken just before the shutdown, because the check is that the
    // shutdown adds none, not that the host never saw one.
    const auto shutdown = host.Controller->ShutdownAsync();
    ASSERT_TRUE(StepUntil([&] { return shutdown.IsCompleted(); }));
    EXPECT_TRUE(shutdown.IsCompletedSuccessfully());
    EXPECT_EQ(host.Controller->RuntimeHandle(), nullptr);
    EXPECT_FALSE(host.Controller->Settings().RuntimeBridge->HasRuntime());
    EXPECT_EQ(host.Composition->Unloads, 1);
    EXPECT_EQ(host.View->Landings.size(), landings);
}

// Browsing runs in a room runtime of its own, so each move between the browser and the store page
// takes one runtime down or starts another. The test follows the handle and the page counts
// through these changes, then has the guest join from the directory instead of by code.
TEST_F(ControllerRoomsTest, TheMultiplayerModeBrowsesAndTheBrowsersCreateHostsTheStoreChosenOnTheStorePage) {
    auto& host = Add("host-player");
    auto& guest = Add("guest-player");
    for (auto* device : {&host, &guest}) device->View->Events().MultiplayerModeRequested.Raise(false);
    for (auto* device : {&host, &guest}) {
        ASSERT_TRUE(StepUntil([&] { return device->In(ZadEziLobbyFlowState::Browsing); })) << device->Why();
        EXPECT_EQ(device->View->BrowsersShown, 1);
        EXPECT_TRUE(device->Controller->Operations().IsBrowsingWithoutRoom());
    }

    // 创建房间: the browsing room is left for the store page; back from it browses again.
    host.View->Events().StoresRequested.Raise();
    ASSERT_TRUE(StepUntil([&] { return host.StorePages == 1; }));
    // The browsing room's runtime is already gone when the store page appears, so a create from
    // that page starts with no handle left over.
    EXPECT_EQ(host.Controller->RuntimeHandle(), nullptr);
    host.Controller->Operations().BackFromRoomStores();
    ASSERT_TRUE(StepUntil([&] { return host.In(ZadEziLobbyFlowState::Browsing); })) << host.Why();
    EXPECT_EQ(host.View->BrowsersShown, 2);

    // A store the game cannot prepare creates nothing; the one it prepares names the room.
    host.View->Events().StoresRequested.Raise();
    ASSERT_TRUE(StepUntil([&] { return host.StorePages == 2; }));
    host.StorePrepares = false;
    host.View->Events().CreateRequested.Raise();
    // That nothing happens cannot be awaited, so ten steps give a wrongly started room time to
    // show a handle.
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(host.Controller->RuntimeHandle(), nullptr);
    host.StorePrepares = true;
    // The title is changed before the create to show that the room's name comes from the prepared
    // store; the first test's room is named Corner Store.
    host.Composition->Title = "Harbour Store";
    host.View->PublicRoom = true;
    host.View->Events().CreateRequested.Raise();
    ASSERT_TRUE(StepUntil([&] { return host.In(ZadEziLobbyFlowState::InRoom); })) << host.Why();
    // The refused create and the accepted one each asked the game for the store, hence 2.
    EXPECT_EQ(host.StoresPrepared, 2);
    EXPECT_EQ(host.Snapshot()->RoomName(), "Harbour Store");

    // The browsing guest's directory lists the public room, and the listed room is joined.
    guest.View->Events().RefreshRequested.Raise(false);
    // The list has to hold a room before front() may be called on it below.
    ASSERT_TRUE(StepUntil([&] { return !guest.View->Rooms.empty(); })) << guest.Why();
    EXPECT_EQ(guest.View->Rooms.front().Id, host.Snapshot()->RoomId());
    guest.View->Events().JoinListedRequested.Raise(guest.View->Rooms.front().Id);
    ASSERT_TRUE(StepUntil([&] { return guest.In(ZadEziLobbyFlowState::InRoom); })) << guest.Why();
    EXPECT_EQ(guest.Snapshot()->RoomId(), host.Snapshot()->RoomId());
}

// Walks one browsing guest through the public directory, the friends directory, an ordinary fetch
// failure, a missing authorisation and the recovery from it. The binding count, one for each lobby
// start, tells a refresh within the same room from a restart of the room.
TEST_F(ControllerRoomsTest, TheFriendsDirectoryListsOnlyFriendsRoomsAndItsFailuresStayOnTheDirectory) {
    struct Hosted {
        const char* Player;
        bool Public, Friends;
    };
    // Filled in the order of the table: 0 is the friend's room, 1 the stranger's, 2 the public
    // one. The stranger's room is open to friends but not to this guest, so it must appear in
    // neither directory.
    std::vector<std::string> roomIds;
    for (const Hosted& hosted : {Hosted{"friend-host", false, true}, Hosted{"stranger-host", false, true},
                                 Hosted{"public-host", true, false}}) {
        auto& host = Add(hosted.Player);
        host.Platform->FriendsSupported = true;
        host.View->PublicRoom = hosted.Public;
        host.View->FriendsRoom = hosted.Friends;
        host.View->Events().CreateRequested.Raise();
        ASSERT_TRUE(StepUntil([&] { return host.In(ZadEziLobbyFlowState::InRoom); })) << host.Why();
        roomIds.push_back(host.Snapshot()->RoomId());
    }
    auto& guest = Add("guest-player");
    guest.Platform->FriendsSupported = true;
    guest.Platform->Friends = {"friend-host"};
    // The whole list of ids is compared, not just searched, so an extra room fails the check as
    // well as a missing one.
    const auto listed = [&] {
        std::vector<std::string> ids;
        for (const auto& room : guest.View->Rooms) ids.push_back(room.Id);
        return ids;
    };
    // Browsing alone is not enough: while a refresh runs, the view may still show what the one
    // before it left.
    const auto settled = [&] { return guest.In(ZadEziLobbyFlowState::Browsing) && !guest.View->Refreshing; };

    guest.View->Events().MultiplayerModeRequested.Raise(false);
    ASSERT_TRUE(StepUntil([&] { return settled() && !guest.View->Rooms.empty(); })) << guest.Why();
    EXPECT_EQ(listed(), std::vector<std::string>{roomIds[2]}) << "the public directory lists the public room";

    guest.View->Events().DirectoryModeRequested.Raise(true);
    ASSERT_TRUE(StepUntil([&] { return settled() && listed() == std::vector<std::string>{roomIds[0]}; }))
        << guest.Why();
    EXPECT_TRUE(guest.View->FriendsMode);
    // The choice of directory is held by the view, the runtime handle and the lobby module; all
    // three have to agree after a switch.
    EXPECT_TRUE(guest.Controller->RuntimeHandle()->FriendsDirectory());
    EXPECT_TRUE(guest.Controller->LobbyModule()->FriendsDirectory);
    // One fetch in total: the public listing before the switch asked for no friends, and the
    // switch asked once.
    EXPECT_EQ(guest.Platform->FriendsFetches, 1);

    guest.View->Events().DirectoryModeRequested.Raise(false);
    ASSERT_TRUE(StepUntil([&] { return listed() == std::vector<std::string>{roomIds[2]}; })) << guest.Why();
    EXPECT_FALSE(guest.View->FriendsMode);
    EXPECT_FALSE(guest.Controller->RuntimeHandle()->FriendsDirectory());

    // A failed fetch stays on the directory with its line and the log; the browsing room stays.
    const int lobbies = guest.Composition->Binds;  // one binding per lobby start
    guest.Platform->FriendsFailure = std::make_exception_ptr(std::runtime_error("friends"));
    guest.View->Events().DirectoryModeRequested.Raise(true);
    ASSERT_TRUE(StepUntil([&] { return settled() && !guest.View->RefreshError.empty(); })) << guest.Why();
    EXPECT_EQ(guest.View->RefreshError, "刷新失败，请重试。");
    // rfind with position 0 compares only at the start of the line, so this counts lines that
    // begin with the text. The count of 1 also rules out a failure reported twice.
    EXPECT_EQ(std::count_if(guest.Journal.begin(), guest.Journal.end(),
                            [](const std::string& line) {
                                return line.rfind("[LobbyDirectory] Friends refresh failed: std::runtime_error", 0) == 0;
                            }),
              1);
    EXPECT_EQ(guest.Composition->Binds, lobbies);

    // A missing authorisation restarts the browsing room in the friends directory once; that room's own
    // refresh, refused again, fails on the directory instead of restarting it again.
    guest.Platform->FriendsFailure =
        std::make_exception_ptr(Networking::Platform::FriendsAuthorizationRequiredException());
    // The error of the previous failure is still in the view. Left there, it would satisfy the
    // wait below before the restarted room had made its own refresh.
    guest.View->RefreshError.clear();
    const auto landings = guest.View->Landings.size();
    guest.View->Events().RefreshRequested.Raise(false);
    ASSERT_TRUE(StepUntil([&] {
        return guest.Composition->Binds == lobbies + 1 && settled() && !guest.View->RefreshError.empty();
    })) << guest.Why();
    EXPECT_EQ(guest.View->Landings.size(), landings) << "the restart keeps the room browser on screen";
    EXPECT_TRUE(guest.View->FriendsMode);
    // The restarted room's refresh was refused, so its directory has not been filled yet; the flag
    // turns true only after the authorised refresh further down.
    EXPECT_FALSE(guest.Controller->LobbyModule()->DirectoryReady);
    // Sixty more steps give a restart loop time to show itself as a further binding.
    for (int i = 0; i < 60; ++i) Step();
    EXPECT_EQ(guest.Composition->Binds, lobbies + 1) << "restarted once";

    // Authorised now: the player's refresh lists the friend's room in the restarted room.
    guest.Platform->FriendsFailure = nullptr;
    guest.View->Events().RefreshRequested.Raise(false);
    ASSERT_TRUE(StepUntil([&] { return settled() && listed() == std::vector<std::string>{roomIds[0]}; }))
        << guest.Why();
    EXPECT_TRUE(guest.Controller->LobbyModule()->DirectoryReady);
    EXPECT_EQ(guest.Composition->Binds, lobbies + 1);
}

// The refused room facade makes the start fail while the runtime is composed, before any room
// exists. The player gets a code to report, and nothing of the failed start may stay behind in the
// handle, the overlay or the bridge.
TEST_F(ControllerRoomsTest, ACreateWhoseRuntimeCannotBeComposedShowsTheDiagnosticAndLeavesTheControllerIdle) {
    auto& host = Add("host-player");
    host.Platform->RefuseRoomFacade = true;
    host.View->Events().CreateRequested.Raise();
    // Both conditions are needed: the landing page shows that the failure was presented, the ended
    // transition that the controller finished cleaning up and takes new requests.
    ASSERT_TRUE(StepUntil([&] { return !host.View->Landings.empty() && !host.Controller->IsTransitionInProgress(); }));
    // The code is built from flow, stage and error type, the same shape a failed scene load uses
    // with Gameplay in front.
    EXPECT_EQ(host.View->Landings.back(),
              "无法启动联机环境。请记录诊断码并检查应用配置。\n诊断码：Startup/ComposeRuntime/InvalidOperationError");
    EXPECT_EQ(host.Controller->RuntimeHandle(), nullptr);
    EXPECT_FALSE(host.View->Transition.has_value());
    EXPECT_FALSE(host.Controller->Settings().RuntimeBridge->HasRuntime());

    // Idle again: the next create builds the room.
    host.Platform->RefuseRoomFacade = false;
    host.View->Events().CreateRequested.Raise();
    EXPECT_TRUE(StepUntil([&] { return host.In(ZadEziLobbyFlowState::InRoom); })) << host.Why();
}

TEST_F(ControllerRoomsTest, AFailedEntryOffersItsAnswersAndTheReturnLeavesTheRoom) {
    auto& guest = Add("guest-player");
    // No controller in this test has created a room, so this well-formed code leads to none and
    // the entry fails.
    guest.View->Events().JoinRequested.Raise(LobbyRoomCode::Encode("4000123"));
    ASSERT_TRUE(StepUntil([&] { return guest.In(ZadEziLobbyFlowState::Failed); })) << guest.Why();
    // One more step gives the failed state a chance to be handled again; the question must still
    // have been asked once.
    Step();
    ASSERT_EQ(guest.View->Choices.size(), 1U) << "asked once, not once a snapshot";
    const auto& error = *guest.Snapshot()->Error();
    const auto& choice = guest.View->Choices.front();
    EXPECT_EQ(choice.Text, error.Message());
    EXPECT_EQ(guest.View->Transition, error.Message());
    // A retryable error offers retry first and the return second. Any other error has the return
    // as its one answer, with an empty second text.
    EXPECT_EQ(choice.Accept, error.IsRetryable() ? "重试" : "返回主菜单");
    EXPECT_EQ(choice.Decline, error.IsRetryable() ? "返回主菜单" : "");

    // The answer is chosen so that both kinds of error end in the return. Retryable: false
    // declines the retry, and the room is left. Not retryable: true accepts the only answer, which
    // is the return, and the room is left too.
    choice.Answer(!error.IsRetryable());  // "返回主菜单"
    ASSERT_TRUE(StepUntil([&] { return guest.Controller->RuntimeHandle() == nullptr; }));
    EXPECT_FALSE(guest.Controller->Settings().RuntimeBridge->HasRuntime());
    EXPECT_FALSE(guest.View->Transition.has_value());
    EXPECT_EQ(guest.View->Landings.back(), "");
}

// The exit raises the runtime generation, which makes the running scene load stale, and then waits
// for that load before it asks the game to save. Holding both the load and the save's answer lets
// the test stop between these stages and check what each one did.
TEST_F(ControllerRoomsTest, ALeaveAbandonedAfterItStoppedTheSceneLoadLetsTheStoreLoadAgain) {
    auto& player = Add("solo-player");
    player.Controller->SessionMode = GameSessionMode::SinglePlayer;
    player.Composition->HoldLoad = true;
    player.Composition->HoldLeave = true;
    player.View->Events().CreateRequested.Raise();
    // The single-player store starts its gameplay by itself once its room is ready.
    ASSERT_TRUE(StepUntil([&] { return player.Composition->Loads == 1; })) << player.Why();

    player.View->Events().ExitRequested.Raise();
    Step();
    player.Composition->HeldLoad->SetResult();  // the load ends after the leave made it stale
    // The departure reaches the game's save only once the scene load's task has ended, so a held
    // answer here proves that the stale load is over.
    ASSERT_TRUE(StepUntil([&] { return player.Composition->HeldLeave.has_value(); }));
    EXPECT_EQ(player.Composition->Unloads, 1) << "the stale load took its scene down";
    // The room is still there and ready, so thirty steps would be enough for a second load to
    // begin if the running departure did not hold it back.
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(player.Composition->Loads, 1) << "no load while the room is being left";

    player.Composition->HoldLoad = false;
    // False keeps the room. With no notice and no shutdown, the departure ends as retained: it
    // clears the load-started flag, because the store was never shown, and handles the current
    // lobby snapshot again, which starts the second load.
    player.Composition->HeldLeave->SetResult(false);  // the player stays in the room
    ASSERT_TRUE(StepUntil([&] { return player.Composition->Loads == 2; })) << player.Why();
    EXPECT_NE(player.Controller->RuntimeHandle(), nullptr);
    EXPECT_TRUE(player.Controller->GameplayLoadStarted());
    EXPECT_FALSE(player.Controller->IsTransitionInProgress());
    // The game's part of the runtime is released only when a room is torn down, and this one was
    // kept.
    EXPECT_EQ(player.Composition->Releases, 0);
}

TEST_F(ControllerRoomsTest, TheGamesSaveBeforeLeavingIsToldWhetherTheLeaveIsForced) {
    // One way of leaving and what the game should be told about it. Leave takes the controller as
    // an argument because the table is built before any player exists.
    struct Case {
        const char* Name;
        std::function<Task<void>(ZadEziApplicationController&)> Leave;
        bool Closing;
        std::string Notice;
    };
    const std::vector<Case> cases{
        {"the player's exit", [](ZadEziApplicationController& c) { return c.Operations().LeaveSession(); }, false, ""},
        {"a play-time restriction",
         [](ZadEziApplicationController& c) { return c.Operations().LeaveRestrictedSession("今日可玩时长已用完。"); },
         false, "今日可玩时长已用完。"},
        {"the application's shutdown", [](ZadEziApplicationController& c) { return c.ShutdownAsync(); }, true, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        // The row's address minus the start of the table gives its index, so the players are named
        // solo-0, solo-1 and solo-2. This needs row to be a reference; a copy would lie outside
        // the table.
        auto& player = Add(std::string("solo-") + std::to_string(&row - cases.data()));
        player.Controller->SessionMode = GameSessionMode::SinglePlayer;
        player.View->Events().CreateRequested.Raise();
        ASSERT_TRUE(StepUntil([&] { return player.Composition->Loads == 1; })) << player.Why();
        const auto left = row.Leave(*player.Controller);
        ASSERT_TRUE(StepUntil([&] { return left.IsCompleted(); })) << player.Why();
        EXPECT_TRUE(left.IsCompletedSuccessfully());
        // Exactly one reason means that the save ran once in the departure, which leaves the
        // personal progress to it and has no such stage of its own.
        ASSERT_EQ(player.Composition->LeaveReasons.size(), 1U);
        const auto& reason = player.Composition->LeaveReasons.front();
        EXPECT_EQ(reason.Closing, row.Closing);
        EXPECT_EQ(reason.Notice, row.Notice);
        // A shutdown or a notice forces the leave, so the rows give false, true and true.
        EXPECT_EQ(reason.Forced(), row.Closing || !row.Notice.empty());
        EXPECT_EQ(player.Controller->RuntimeHandle(), nullptr);
        EXPECT_EQ(player.Composition->Releases, 1);
    }
}

// Dispose finds the room's runtime still installed in the bridge, so it starts the bridge's
// shutdown and releases the game's part only when that has ended.
TEST_F(ControllerRoomsTest, ADisposalWithTheRoomsRuntimeRunningStopsItBeforeTheGameReleasesItsStore) {
    auto& host = Add("host-player");
    host.View->Events().CreateRequested.Raise();
    ASSERT_TRUE(StepUntil([&] { return host.In(ZadEziLobbyFlowState::InRoom); })) << host.Why();
    auto* bridge = host.Controller->Settings().RuntimeBridge;
    ASSERT_TRUE(bridge->HasRuntime());
    // Lets the composition look at the bridge at the moment of its release; a check made after the
    // wait would come too late to see the order.
    host.Composition->RuntimeRunning = [bridge] { return bridge->HasRuntime(); };

    host.Controller->Dispose();
    // The release follows the end of the bridge's shutdown, which may take further steps after
    // Dispose has returned.
    ASSERT_TRUE(StepUntil([&] { return host.Composition->Releases == 1; }));
    EXPECT_FALSE(bridge->HasRuntime());
    EXPECT_EQ(host.Composition->ReleasesWhileRunning, 0) << "the room's modules ran on a released store";
}

TEST_F(ControllerRoomsTest, AShutdownWhoseControllerIsDestroyedMidDepartureEndsWithoutTouchingIt) {
    // The window closed again while the shutdown leaves the room: the engine quits at once and destroys the
    // controller while the departure still waits for its scene; the scene's operation ends afterwards (the
    // engine's quit cancels it).
    auto& player = Add("solo-player");
    player.Controller->SessionMode = GameSessionMode::SinglePlayer;
    player.View->Events().CreateRequested.Raise();
    // The closed transition shows that the load has run to its end. The shutdown then has no scene
    // load to wait for and goes on to the unload, which is held from here on.
    ASSERT_TRUE(StepUntil([&] { return player.Composition->Loads == 1 && !player.View->Transition; }))
        << player.Why();
    player.Composition->HoldUnload = true;
    const auto shutdown = player.Controller->ShutdownAsync();
    // The held unload exists once the departure has reached its scene stage, the point at which
    // the controller is to be destroyed.
    ASSERT_TRUE(StepUntil([&] { return player.Composition->HeldUnload.has_value(); })) << player.Why();
    ASSERT_FALSE(shutdown.IsCompleted());

    player.Controller.reset();
    // Counted after the destruction, so that lines logged by the destruction itself do not matter,
    // only those a resumed departure would add.
    const auto journal = player.Journal.size();
    // The cancellation resumes the departure with a failure. It tests the shared alive flag before
    // it logs that failure or touches a member, so it returns at once and the journal does not
    // grow.
    player.Composition->HeldUnload->TrySetCanceled();
    for (int i = 0; i < 5; ++i) player.Machine->Step(Frame);
    EXPECT_TRUE(shutdown.IsCompleted()) << "the shutdown ends with its controller";
    EXPECT_EQ(player.Journal.size(), journal) << player.Journal.back();
}

TEST(ZadEziLobbyOverlay, TheSynchronisationPercentageIsComputedWideAndStaysBelowAHundred) {
    struct Case {
        std::int64_t Received, Total;
        std::int32_t Percent;
    };
    // 30,000,000 times 100 is 3,000,000,000, more than 32 bits hold, so the first row fails
    // without wide arithmetic. 50 of 40 million would be 125 and a full count 100; both are held
    // at 99. 39,999,999 of 40,000,000 is cut to 99, not rounded up. A negative count and a zero
    // total give 0.
    for (const Case& c : std::vector<Case>{{30'000'000, 40'000'000, 75},
                                           {50'000'000, 40'000'000, 99},
                                           {39'999'999, 40'000'000, 99},
                                           {2'147'483'647, 2'147'483'647, 99},
                                           {-5, 10, 0},
                                           {5, 0, 0}}) {
        EXPECT_EQ(ZadEziLobbyOverlay::SynchronizationPercent(c.Received, c.Total), c.Percent)
            << c.Received << " of " << c.Total;
    }

    // Sets just the fields the overlay's texts are tested with; the others keep their defaults.
    const auto snapshot = [](ZadEziLobbyFlowState flow, std::int32_t received, std::int32_t total, bool catchingUp) {
        App::Runtime::ZadEziLobbySnapshotFields fields;
        fields.FlowState = flow;
        fields.SnapshotReceivedBytes = received;
        fields.SnapshotTotalBytes = total;
        fields.IsCatchingUp = catchingUp;
        return App::Runtime::ZadEziLobbySnapshot(fields);
    };
    const auto sync = [&](std::int32_t received, std::int32_t total, bool catchingUp) {
        return ZadEziLobbyOverlay::ForEntry(snapshot(ZadEziLobbyFlowState::Synchronizing, received, total, catchingUp),
                                            false);
    };
    EXPECT_EQ(sync(30'000'000, 40'000'000, false).Text, "正在同步店铺… 75%");
    EXPECT_TRUE(sync(30'000'000, 40'000'000, false).Cancellable);
    // With all bytes received the text drops the percentage instead of standing at the capped 99.
    EXPECT_EQ(sync(40'000'000, 40'000'000, false).Text, "正在同步店铺…");
    // While catching up the byte counts are ignored, even though 30 of 40 million would give 75.
    EXPECT_EQ(sync(30'000'000, 40'000'000, true).Text, "正在同步店铺…");
    // With no total known, recovery speaks of the connection; once there are byte counts, as in
    // the next check, it speaks of the store's data and adds the percentage.
    EXPECT_EQ(ZadEziLobbyOverlay::RecoveryText(snapshot(ZadEziLobbyFlowState::RecoveringRoom, 0, 0, false)),
              "正在恢复连接…");
    EXPECT_EQ(
        ZadEziLobbyOverlay::RecoveryText(snapshot(ZadEziLobbyFlowState::RecoveringRoom, 30'000'000, 40'000'000, false)),
        "正在恢复店铺数据… 75%");
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Controller
