// A room lost under the controller, on the rooms fixture: a guest whose host left goes back to the landing page
// with the lobby's message; a guest lost to a network error is asked whether to rejoin and rejoins the same room;
// a player the host removed is told so and offered nothing; a host's "继续" while its store is still being synchronised is
// asked again until the synchronisation ends, then reopens a room from the store's last save.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/controller/app_controller_rooms_fixture_for_tests.hpp"
#include "app/controller/lobby_room_code.hpp"
#include "app/controller/zadezi_application_controller.hpp"
#include "app/slots/store_slot_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::App::Controller {
namespace {

using namespace RoomsTesting;
using Networking::ZadEzi::ZadEziFailureKind;
using Networking::ZadEzi::ZadEziSdkNotification;
using Networking::ZadEzi::ZadEziSdkNotificationKind;

constexpr const char* HostLeftText = "房主已关闭房间或离开，已返回大厅。";

// Personal progress that is always ready; its synchronisation after a departure can be held.
class SyncHeldPersonal final : public IZadEziPersonalAccount {
public:
    // While false a synchronisation finishes at once. Once true, the next one stays pending until
    // the test completes HeldSync.
    bool HoldSync = false;
    // Empty until a held synchronisation begins, so has_value() also proves that the controller
    // asked for one.
    std::optional<TaskCompletionSource<void>> HeldSync;

    bool Ready() const override { return true; }
    std::optional<Features::Personal::Sync::PersonalSaveConflict> Conflict() const override { return std::nullopt; }
    std::string Message() const override { return {}; }
    Task<void> PrepareAsync() override { return CompletedTask(); }
    Task<void> ResolveCloudAsync(bool, std::string, std::string) override { return CompletedTask(); }
    void Dispose() override {}
    // A held call puts a new source into HeldSync, so the test can complete only the latest one
    // through it.
    Task<void> SynchronizeAsync() override {
        if (!HoldSync) return CompletedTask();
        HeldSync.emplace();
        return HeldSync->GetTask();
    }
    // A synchronisation still held at the end is cancelled, so that whoever awaits it is not left
    // waiting. TrySetCanceled changes nothing when the test has already set the result.
    ~SyncHeldPersonal() override {
        if (HeldSync) HeldSync->TrySetCanceled();
    }
};

class ControllerLostRoomTest : public ControllerRoomsTest {
protected:
    // The host creates a room, the guest joins it by its code; the room's id.
    std::string Meet(RoomsDevice& host, RoomsDevice& guest) {
        // The steps use EXPECT rather than ASSERT because gtest's fatal checks need a function
        // returning void. The flow therefore goes on after a failure, and the room id is read
        // through a null check.
        host.View->Events().CreateRequested.Raise();
        EXPECT_TRUE(StepUntil([&] { return host.In(ZadEziLobbyFlowState::InRoom); })) << host.Why();
        const std::string roomId = host.Snapshot() != nullptr ? host.Snapshot()->RoomId() : std::string();
        guest.View->Events().JoinRequested.Raise(LobbyRoomCode::Encode(roomId));
        EXPECT_TRUE(StepUntil([&] { return guest.In(ZadEziLobbyFlowState::InRoom); })) << guest.Why();
        // The guest being in the room does not mean the host has heard of it yet, so the host's
        // own player list is awaited too.
        EXPECT_TRUE(StepUntil([&] { return host.Snapshot()->Players().size() == 2U; }));
        return roomId;
    }
    // The platform drops the player's connection with a network error.
    void LoseConnection(const std::string& playerId) {
        // The fatal check below leaves this helper only; the calling test carries on after it.
        const auto connected = _directory->Connected.find(playerId);
        ASSERT_NE(connected, _directory->Connected.end()) << playerId;
        ZadEziSdkNotification lost;
        lost.Kind = ZadEziSdkNotificationKind::Disconnected;
        lost.Error = Networking::ZadEzi::ZadEziTransportError{ZadEziFailureKind::Network, "connection reset", true, 6};
        connected->second->Push(lost);
    }
    // Back on the landing page with no room and nothing running.
    static bool Returned(const RoomsDevice& device) {
        // A missing handle is not enough. While a recovery question is open the lost room is
        // already gone but the transition flag is still set, and that state must not count as
        // returned.
        return device.Controller->RuntimeHandle() == nullptr && !device.Controller->IsTransitionInProgress() &&
               !device.View->Landings.empty();
    }
};

// The host closes the room in the ordinary way, which offers no recovery, so the reason has to
// appear on the landing page itself.
TEST_F(ControllerLostRoomTest, AGuestWhoseHostLeftIsReturnedToTheLandingPageWithTheLobbysMessage) {
    auto& host = Add("host-player");
    auto& guest = Add("guest-player");
    Meet(host, guest);
    host.View->Events().ExitRequested.Raise();
    std::string told;
    ASSERT_TRUE(StepUntil([&] {
        // The message is caught while stepping, because the departure drops the room and its
        // snapshot with it. After the return it could no longer be read.
        if (guest.In(ZadEziLobbyFlowState::Failed) && guest.Snapshot()->Error()) {
            told = guest.Snapshot()->Error()->Message();
        }
        return !told.empty() && Returned(guest);
    })) << guest.Why();
    EXPECT_EQ(told, HostLeftText);
    EXPECT_EQ(guest.View->Landings.back(), told);
    // The front() in the failure text is evaluated only when the check fails, which is when there
    // is a choice to print.
    EXPECT_TRUE(guest.View->Choices.empty()) << "no recovery offered: " << guest.View->Choices.front().Text;
    EXPECT_FALSE(guest.Controller->Settings().RuntimeBridge->HasRuntime());
}

// Here the order is departure first, question second: the room is left without a message on the
// landing page, then the choice explains the loss and offers the same room again.
TEST_F(ControllerLostRoomTest, AGuestLostToANetworkErrorIsOfferedTheRejoinAndRejoinsTheSameRoom) {
    auto& host = Add("host-player");
    auto& guest = Add("guest-player");
    const auto roomId = Meet(host, guest);
    LoseConnection("guest-player");
    ASSERT_TRUE(StepUntil([&] { return !guest.View->Choices.empty(); })) << guest.Why();
    const auto choice = guest.View->Choices.back();
    EXPECT_EQ(choice.Text, "与联机服务的网络连接已断开。\n可以尝试重新加入原房间。");
    EXPECT_EQ(choice.Accept, "重进原房");
    EXPECT_EQ(choice.Decline, "返回主菜单");
    EXPECT_EQ(guest.Controller->RuntimeHandle(), nullptr) << "the lost room is left before the question";
    ASSERT_FALSE(guest.View->Landings.empty());
    EXPECT_EQ(guest.View->Landings.back(), "") << "the question says why, the landing page behind it does not";
    // ConfirmLostRoomRecoveryAsync keeps the transition flag set for as long as the question is
    // open and clears it once the loop ends.
    EXPECT_TRUE(guest.Controller->IsTransitionInProgress());

    // Accepting completes the task the controller awaits. For a guest no store is involved, so the
    // answer is confirmed directly and the lobby starts with the room id captured before the
    // departure.
    choice.Answer(true);
    ASSERT_TRUE(StepUntil([&] { return guest.In(ZadEziLobbyFlowState::InRoom); })) << guest.Why();
    EXPECT_EQ(guest.Snapshot()->RoomId(), roomId);
    EXPECT_TRUE(StepUntil([&] { return host.Snapshot()->Players().size() == 2U; }));
}

// Refused before any store was shown (another content), the join is an entry failure: the reason with only
// "返回主菜单", which leaves the room for the landing page.
TEST_F(ControllerLostRoomTest, AJoinTheHostRefusesAsIncompatibleEndsInTheEntryFailureBackToTheMainMenu) {
    auto& host = Add("host-player");
    auto& guest = Add("guest-player");
    // Changed before the join, so the host compares two different contents from the same build.
    guest.Settings.SetBalanceTableHash("other balance");
    host.View->Events().CreateRequested.Raise();
    ASSERT_TRUE(StepUntil([&] { return host.In(ZadEziLobbyFlowState::InRoom); })) << host.Why();
    guest.View->Events().JoinRequested.Raise(LobbyRoomCode::Encode(host.Snapshot()->RoomId()));
    ASSERT_TRUE(StepUntil([&] { return !guest.View->Choices.empty(); })) << guest.Why();
    const auto choice = guest.View->Choices.back();
    EXPECT_EQ(choice.Text, Lobby::ZadEziLobbyRuntimeModule::ContentMismatchMessage)
        << "the same build: the content differs";
    EXPECT_EQ(choice.Accept, "返回主菜单");
    // An empty decline text means there is a single button: nothing can be retried here.
    EXPECT_EQ(choice.Decline, "");
    // Unlike a lost room, the failed one is still held while the reason is shown. It is left only
    // when the button is pressed.
    EXPECT_TRUE(guest.In(ZadEziLobbyFlowState::Failed));
    choice.Answer(true);
    ASSERT_TRUE(StepUntil([&] { return Returned(guest); })) << guest.Why();
    // The choice has already given the reason, so the landing page does not repeat it.
    EXPECT_EQ(guest.View->Landings.back(), "");
    EXPECT_EQ(guest.View->Choices.size(), 1U) << "asked once";
}

TEST_F(ControllerLostRoomTest, ARemovedPlayerIsToldSoAndOfferedNothing) {
    auto& host = Add("host-player");
    auto& guest = Add("guest-player");
    const auto roomId = Meet(host, guest);
    // The directory removes the member and reports it as a kick. That reason leads to no offer, so
    // the message goes straight to the landing page.
    _directory->RemoveMember(roomId, "guest-player", ZadEziSdkNotificationKind::PlayerKicked);
    ASSERT_TRUE(StepUntil([&] { return Returned(guest); })) << guest.Why();
    EXPECT_EQ(guest.View->Landings.back(), "你已被房主移出房间。");
    EXPECT_TRUE(guest.View->Choices.empty()) << "no recovery offered: " << guest.View->Choices.front().Text;
}

TEST_F(ControllerLostRoomTest, AHostsContinueWhileTheStoreSyncsIsAskedAgainThenReopensFromTheLastSave) {
    const auto personal = std::make_shared<SyncHeldPersonal>();
    // Built by hand so that the personal account and the store operations are replaced before
    // Login() runs.
    auto& host = *_devices.emplace_back(std::make_unique<RoomsDevice>(_directory, "host-player", _clock));
    auto& controller = *host.Controller;
    auto& stores = controller.Stores();
    // The same object is returned for every snapshot, so the test keeps hold of the
    // synchronisation across the lost room and the reopened one.
    controller.Operations().CreatePersonalAccount = [personal](const App::Runtime::ZadEziLobbySnapshot&) {
        return std::static_pointer_cast<IZadEziPersonalAccount>(personal);
    };
    controller.Operations().ShowRoomStores = [&controller] { controller.Stores().BeginStorePage(); };
    controller.Operations().PrepareRoomStore = [&controller] { return controller.Stores().PrepareRoomStore(); };
    controller.Login();
    ASSERT_TRUE(StepUntil([&] { return controller.AccountReady(); }));

    // The store in the first slot has been played before: it has a checkpoint to reopen from.
    controller.Operations().OpenMultiplayerStores();
    ASSERT_TRUE(StepUntil([&] { return stores.StoresReady() && stores.StoreTask().IsCompleted(); }));
    const auto played = stores.Library()->Select(0, "Night Market");
    auto checkpoint = Slots::Testing::StoreDocument(played.SaveId, 4, 900);
    checkpoint.OwnerPlayerId = played.Owner;
    // Saved before the slot is chosen, so that the selection finds a checkpoint and the check on
    // RequiresCheckpoint below holds.
    stores.Library()->Repository()->Save(played.SaveId, checkpoint);
    host.StoreView->StoreEvents().StoreChosen.Raise(0);
    host.StoreView->RoomName = "Night Market";
    // Made public so that the reopened room can be seen to keep the visibility of the lost one.
    host.View->PublicRoom = true;
    controller.Operations().CreateRoom();
    ASSERT_TRUE(StepUntil([&] { return host.In(ZadEziLobbyFlowState::InRoom); })) << host.Why();
    const std::string lostRoom = host.Snapshot()->RoomId();
    ASSERT_TRUE(stores.Selection() && stores.Selection()->RequiresCheckpoint);

    // Switched on only now: earlier synchronisations finish at once, and the one started by the
    // departure is the one that hangs.
    personal->HoldSync = true;
    LoseConnection("host-player");
    ASSERT_TRUE(StepUntil([&] { return !host.View->Choices.empty(); })) << host.Why();
    auto choice = host.View->Choices.back();
    EXPECT_EQ(choice.Text, "与联机服务的网络连接已断开。\n从这家店最近一次本机存档重开联机房，保留原可见范围。");
    EXPECT_EQ(choice.Accept, "继续");
    EXPECT_EQ(choice.Decline, "返回主菜单");
    ASSERT_TRUE(personal->HeldSync.has_value()) << "the departure synchronises the personal progress";
    ASSERT_TRUE(stores.SyncPending());

    // The first "继续" meets a pending synchronisation, so the loop changes the text and asks again.
    // The count of choices goes from 1 to 2 and no room is opened.
    choice.Answer(true);
    Step();
    ASSERT_EQ(host.View->Choices.size(), 2U);
    // The new choice has to be fetched, since every question has its own answer. Answering the
    // first one a second time would change nothing.
    choice = host.View->Choices.back();
    EXPECT_EQ(choice.Text, "存档正在同步，请稍后继续。");
    EXPECT_EQ(choice.Accept, "继续");
    EXPECT_EQ(controller.RuntimeHandle(), nullptr);

    personal->HeldSync->SetResult();
    // Awaited before answering, because an answer given while the synchronisation is pending would
    // only bring up the question again.
    ASSERT_TRUE(StepUntil([&] { return !stores.SyncPending(); })) << host.Why();
    // Now the loop reaches ResumeSavedStore for the remembered slot and, when that succeeds, a
    // host lobby is begun.
    choice.Answer(true);
    ASSERT_TRUE(StepUntil([&] { return host.In(ZadEziLobbyFlowState::InRoom); })) << host.Why();
    EXPECT_NE(host.Snapshot()->RoomId(), lostRoom) << "a new room";
    EXPECT_EQ(host.Snapshot()->RoomName(), "Night Market");
    // The visibility was read from the old handle before the departure destroyed it, then passed
    // on to the new lobby.
    EXPECT_TRUE(controller.RuntimeHandle()->PublicRoom()) << "the lost room's visibility";
    EXPECT_EQ(stores.Selection()->SaveId, played.SaveId);
    EXPECT_EQ(stores.SelectedSlot(), 0);
    // Still two: the second answer was taken without a further question.
    EXPECT_EQ(host.View->Choices.size(), 2U);
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Controller
