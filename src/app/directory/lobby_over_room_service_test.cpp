// The directory with quick match over a guest's lobby binding, and the recovery over a host's, on the in-memory
// room service.

#include <gtest/gtest.h>

#include "app/directory/lobby_flow_fakes_for_tests.hpp"
#include "app/directory/zadezi_lobby_directory.hpp"
#include "app/directory/zadezi_lobby_room_recovery.hpp"
#include "app/runtime/zadezi_lobby_binding.hpp"
#include "app/runtime/zadezi_runtime_handle.hpp"
#include "core/protocol/wire_codec.hpp"
#include "core/runtime/online/online_game_room_properties.hpp"
#include "online/runtime/testing/online_room_bench_for_tests.hpp"

namespace Quorvane::Pellowick::App::Directory {
namespace {

using namespace Testing;
using Networking::ZadEzi::Testing::InMemoryRoomDirectory;

// The flow port of a guest whose operations reach the platform through the binding.
class BindingFlowPort final : public RecordingFlowPort {
public:
    // Both pointers are filled in by the fixture, since the directory needs this port in its own
    // constructor. QueueOperation dereferences them without a check, so they must be set before
    // anything is queued.
    ZadEziLobbyDirectory* Browsing = nullptr;
    Runtime::ZadEziHandleLobbyRuntimeBinding* Lobby = nullptr;

    // The recording base is asked first, so an operation it refuses never reaches the binding.
    // Anything other than ListRooms goes out as a join of the current RoomId, so this port suits
    // only flows that list and join.
    bool QueueOperation(Z::ZadEziTransportOperation operation, std::string& reason) override {
        if (!RecordingFlowPort::QueueOperation(operation, reason)) return false;
        Z::ZadEziControlEnqueueError error{};
        const bool queued = operation == Z::ZadEziTransportOperation::ListRooms
                                ? Lobby->TryList("store", Browsing->Offset(), error)
                                : Lobby->TryJoinGameRoom(RoomId, error);
        EXPECT_TRUE(queued) << Z::ToString(operation);
        return queued;
    }
};

class DirectoryOverTheRoomService : public ::testing::Test {
protected:
    // The members declared below are already built when this body runs, so their addresses can be
    // handed to the port here. The bench has to be connected before a test queues its first list.
    DirectoryOverTheRoomService() {
        port.BoundTo = &binding;
        port.Lobby = &binding;
        port.Browsing = &directory;
        port.DirectoryOffset = [this] { return directory.Offset(); };
        bench.Bench.StartAll();
        EXPECT_TRUE(bench.Connect(handle.OnlineRuntime()));
    }

    // Writes a room straight into the service's table and replaces one with the same id. Calling
    // it again with more players therefore fills up a room that a guest has already seen in a
    // list.
    void PutRoom(const std::string& id, std::int32_t players, bool publicRoom = true, std::int32_t capacity = 4) {
        const Networking::Protocol::JsonWireCodec codec;
        InMemoryRoomDirectory::Room room;
        room.RoomId = id;
        room.RoomType = "store";
        room.RoomName = "店 " + id;
        room.Properties = codec.EncodePayload(Pellowick::Runtime::Online::HostRoomProperties(
            *Pellowick::Runtime::Testing::BenchRoom::HostOptions(), "owner-" + id, publicRoom, false, ""));
        room.MaxPlayerCount = capacity;
        room.OwnerPlayerId = "owner-" + id;
        // The first player is the owner and the rest get numbered ids: three players in "e-three"
        // are "owner-e-three", "e-three-1" and "e-three-2".
        for (std::int32_t index = 0; index < players; ++index) {
            room.Players.push_back(Z::ZadEziPlayerInfo{index == 0 ? room.OwnerPlayerId : id + "-" + std::to_string(index),
                                                       true, 0, "{}"});
        }
        bench.Directory->Rooms[id] = room;
    }

    // Steps the runtime, handing the platform's events to the directory as the lobby module does.
    bool StepUntil(const std::function<bool()>& done) {
        return bench.Bench.StepUntil(
            [&] {
                Z::ZadEziTransportEvent event;
                // The queue is emptied before done() is asked, so the condition sees the flow
                // state that this step's events led to.
                while (binding.TryDequeueEvent(event)) {
                    if (event.Kind == Z::ZadEziTransportEventKind::OperationSucceeded) {
                        if (event.Operation == Z::ZadEziTransportOperation::ListRooms) directory.CompletePage();
                        if (event.Operation == Z::ZadEziTransportOperation::JoinRoom) {
                            // A join that succeeds ends the scan, and the state is set by hand
                            // because no lobby module runs here; the test waits for exactly this
                            // state.
                            directory.StopQuickMatch();
                            port.Flow = ZadEziLobbyFlowState::ConnectingAuthority;
                        }
                    } else if (event.Kind == Z::ZadEziTransportEventKind::OperationFailed &&
                               !directory.HandleFailureDuringQuickMatch(event)) {
                        // A failed ListRooms lands here too, because the quick-match hook answers
                        // true only for a JoinRoom failure.
                        ADD_FAILURE() << "unexpected failure of " << Z::ToString(event.Operation);
                    }
                }
                return done();
            },
            120);
    }

    // The order of these members matters: the handle is made from the bench's guest, the binding
    // points at the handle and the directory refers to the port. Destruction runs the other way
    // round, so each goes before what it uses.
    Pellowick::Runtime::Online::Testing::OnlineRoomBench bench;
    Runtime::ZadEziRuntimeHandle handle{bench.AddGuest("guest")};
    Runtime::ZadEziHandleLobbyRuntimeBinding binding{&handle};
    BindingFlowPort port;
    ZadEziLobbyDirectory directory{port, 3};
};

// The rooms cover the choices: "a-private" is not listed, "b-full" is listed but has no seat (4 of
// 4), and of the rest "d-one" has the fewest players, followed by "c-two".
TEST_F(DirectoryOverTheRoomService, QuickMatchJoinsTheEmptiestPublicRoomAndFallsBackWhenItFillsUp) {
    PutRoom("a-private", 1, false);
    PutRoom("b-full", 4);
    PutRoom("c-two", 2);
    PutRoom("d-one", 1);
    PutRoom("e-three", 3);

    std::string reason;
    ASSERT_TRUE(directory.BeginBrowse("store", reason));
    // The fixture has already connected and StepUntil ignores Connect successes, so the hook is
    // called directly to queue the first page.
    directory.OnConnected();
    ASSERT_TRUE(StepUntil([&] { return port.Flow == ZadEziLobbyFlowState::Browsing; }));
    std::vector<std::string> shown;
    for (const auto& listing : directory.Directory()) shown.push_back(listing.Id);
    EXPECT_EQ(shown, (std::vector<std::string>{"b-full", "c-two", "d-one", "e-three"}));

    ASSERT_TRUE(directory.RefreshDirectory(false, true, reason));
    // The emptiest room fills up while the join is on its way: it fails with RoomFull and the next best is taken.
    ASSERT_TRUE(StepUntil([&] { return port.Flow == ZadEziLobbyFlowState::EnteringRoom; }));
    EXPECT_EQ(port.RoomId, "d-one");
    PutRoom("d-one", 4);
    // "d-one" was taken out of the shown list when its join was queued, so the retry picks from
    // the rooms left on the same page, where "c-two" with 2 players beats "e-three" with 3.
    ASSERT_TRUE(StepUntil([&] { return port.Flow == ZadEziLobbyFlowState::ConnectingAuthority; }));
    EXPECT_EQ(port.RoomId, "c-two");
    ASSERT_TRUE(binding.CurrentRoom().has_value());
    EXPECT_EQ(binding.CurrentRoom()->RoomId(), "c-two");
    EXPECT_FALSE(directory.IsQuickMatching());
}

TEST(RoomRecoveryOverTheRoomService, AHostThatLosesTheServiceReconnectsRejoinsAndResumes) {
    Pellowick::Runtime::Online::Testing::OnlineRoomBench bench;
    Runtime::ZadEziRuntimeHandle handle{bench.AddHost("host")};
    Runtime::ZadEziHandleLobbyRuntimeBinding binding{&handle};
    RecordingFlowPort port;
    port.BoundTo = &binding;
    port.LobbyRole = ZadEziLobbyRole::Host;
    ZadEziLobbyRoomRecovery recovery{port};
    recovery.AllowRoomReconnect = true;
    bench.Bench.StartAll();
    ASSERT_TRUE(bench.Connect(handle.OnlineRuntime()));
    Z::ZadEziControlEnqueueError error{};
    ASSERT_TRUE(binding.TryCreateGameRoom("store", "小店", error));
    ASSERT_TRUE(bench.StepUntilInRoom(handle.OnlineRuntime()));
    binding.ActivateGameSessionFromCurrentRoom();
    // The session has to be Ready before the loss is pushed, so that the recovery starts from a
    // running game.
    ASSERT_TRUE(bench.Bench.StepUntil(
        [&] { return binding.RouterState() == Networking::Multiplayer::NetworkSessionState::Ready; }, 300));
    Z::ZadEziTransportEvent event;
    // Throws away the events of connecting and creating the room, so the loop further down handles
    // only what follows the loss.
    while (binding.TryDequeueEvent(event)) {
    }
    // Fills in by hand what the port would hold after a join. JoinedRecord is dereferenced on the
    // next line, so the binding must have a current room here.
    port.JoinedRecord = binding.CurrentRoom();
    port.JoinedId = port.JoinedRecord->RoomId();
    port.JoinedPlayer = binding.LocalPlayerId();
    port.Observed = port.JoinedRecord;
    port.Flow = ZadEziLobbyFlowState::Gameplay;

    Z::ZadEziSdkNotification lost;
    lost.Kind = Z::ZadEziSdkNotificationKind::Disconnected;
    lost.RawErrorCode = ZadEziLobbyRoomRecovery::NetworkLossCode;
    lost.RawErrorMessage = "connection lost";
    // The loss enters at the SDK facade and reaches the recovery as a Disconnected event through
    // the runtime, not as a direct call.
    ASSERT_TRUE(bench.Facades.at("host")->Push(lost));

    const bool settled = bench.Bench.StepUntil(
        [&] {
            port.Elapsed = bench.Bench.Clock()->ElapsedSeconds();
            while (binding.TryDequeueEvent(event)) {
                // Before the recovery starts, only a Disconnected event matters and it starts it;
                // from then on each event goes to HandleEvent.
                if (ZadEziLobbyRoomRecovery::IsRecoveryState(port.Flow)) {
                    recovery.HandleEvent(event);
                } else if (event.Kind == Z::ZadEziTransportEventKind::Disconnected) {
                    EXPECT_TRUE(recovery.TryStart(event)) << (event.Error ? event.Error->ToString() : "no error");
                }
            }
            // The state is read again because an event handled above may have started or ended the
            // recovery in this same step.
            if (ZadEziLobbyRoomRecovery::IsRecoveryState(port.Flow)) recovery.Step();
            // Failed ends the wait as well, so a recovery that gives up shows in the state check
            // below instead of running into the limit.
            return port.Flow == ZadEziLobbyFlowState::Synchronizing || port.Flow == ZadEziLobbyFlowState::Failed;
        },
        600);
    ASSERT_TRUE(settled);
    EXPECT_EQ(port.Flow, ZadEziLobbyFlowState::Synchronizing);
    EXPECT_TRUE(port.Failures.empty());
    EXPECT_EQ(port.JoinedId, binding.CurrentRoom()->RoomId());
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Directory
