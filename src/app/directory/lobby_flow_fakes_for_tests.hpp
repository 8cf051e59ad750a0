/*
 * Stands in for both sides of the lobby flow, so directory and recovery logic can run without a
 * network. The bindings answer from public fields that a test sets and note selected calls in
 * vectors and counters. The flow host does the same, and also moves its flow state when work is
 * queued or fails. Nothing advances by itself: time, pages, rooms and events change only when the
 * test or the code under test changes them.
 */
#pragma once

// A scripted lobby binding (runtime, directory and reconnect interfaces) and a
// recording lobby flow host for the directory and recovery tests.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/runtime/zadezi_lobby_flow_host.hpp"

namespace Quorvane::Pellowick::App::Directory::Testing {

namespace Z = Networking::ZadEzi;
using Runtime::ZadEziLobbyFlowState;
using Runtime::ZadEziLobbyRole;

// The runtime interface alone: no directory, no reconnect.
class ScriptedRuntimeBinding : public Runtime::IZadEziLobbyRuntimeBinding {
public:
    // Scripted answers.
    Z::ZadEziTransportState State = Z::ZadEziTransportState::Connected;
    // The optionals are returned by reference, so a change made by the test is seen at the next
    // call.
    std::optional<Z::ZadEziAccountInfo> SignedIn;
    std::string PlayerId = "p-host";
    std::optional<Z::ZadEziRoomInfo> Room;
    // When false, TryConnect is refused with QueueFull.
    bool ConnectQueues = true;
    // When false, TryCreateGameRoom is refused but its error argument is left untouched.
    bool CreateQueues = true;

    // Recorded calls.
    std::vector<double> ConnectCalls;  // the host's elapsed seconds at each
    // Supplies the time stored in ConnectCalls. Point it at the host's clock to check retry
    // delays; otherwise every entry is 0.
    std::function<double()> Now = [] { return 0.0; };
    // Room type first, then room name.
    std::vector<std::pair<std::string, std::string>> Creates;

    Z::ZadEziTransportState SessionState() const override { return State; }
    const std::optional<Z::ZadEziAccountInfo>& Account() const override { return SignedIn; }
    std::string LocalPlayerId() const override { return PlayerId; }
    const std::optional<Z::ZadEziRoomInfo>& CurrentRoom() const override { return Room; }
    bool IsAuthorityPeerOnline() const override { return true; }
    Networking::Multiplayer::NetworkSessionState RouterState() const override {
        return Networking::Multiplayer::NetworkSessionState::Lobby;
    }
    bool ClientGameplayStarted() const override { return true; }
    std::string GameplaySceneId() const override { return {}; }
    bool TryLogin(Z::ZadEziControlEnqueueError&) override { return true; }
    bool TryConnect(Z::ZadEziControlEnqueueError& error) override {
        // Recorded before the answer is chosen, so refused attempts count too.
        ConnectCalls.push_back(Now());
        if (!ConnectQueues) error = Z::ZadEziControlEnqueueError::QueueFull;
        return ConnectQueues;
    }
    bool TryCreateGameRoom(const std::string& roomType, const std::string& roomName,
                           Z::ZadEziControlEnqueueError&) override {
        Creates.emplace_back(roomType, roomName);
        return CreateQueues;
    }
    bool TryJoinGameRoom(const std::string&, Z::ZadEziControlEnqueueError&) override { return true; }
    // Never yields an event, so a test has to hand events to the code under test itself.
    bool TryDequeueEvent(Z::ZadEziTransportEvent&) override { return false; }
    void ActivateGameSessionFromCurrentRoom() override {}
    bool TryStartGameplay(const std::string&, std::string&) override { return true; }
};

// Adds the directory and reconnect interfaces to the same object. Code that holds only the runtime
// interface can reach them by a dynamic cast, which fails on the plain base class.
class ScriptedLobbyBinding final : public ScriptedRuntimeBinding,
                                   public Runtime::IZadEziLobbyDirectoryBinding,
                                   public Runtime::IZadEziRoomReconnectBinding {
public:
    std::optional<Z::ZadEziRoomPage> Page;
    std::function<bool(const Z::ZadEziRoomListing&)> Discoverable = [](const Z::ZadEziRoomListing&) { return true; };
    bool RejoinQueues = true;
    bool LeaveQueues = true;
    bool ResumeSucceeds = true;

    std::vector<std::string> Rejoins;
    int Leaves = 0;
    std::vector<bool> Resumes;  // the replacement flag of each

    const std::optional<Z::ZadEziRoomPage>& DirectoryPage() const override { return Page; }
    // Accepts every request without recording it or filling Page; the test supplies the page.
    bool TryList(const std::string&, std::int32_t, Z::ZadEziControlEnqueueError&) override { return true; }
    bool IsDiscoverable(const Z::ZadEziRoomListing* listing) const override {
        // A null listing is never discoverable, and the check comes first because Discoverable
        // takes a reference.
        return listing != nullptr && Discoverable(*listing);
    }

    // The room id is kept even when the answer is a refusal, so Rejoins counts attempts and not
    // successes.
    bool TryRejoinRoom(const std::string& roomId) override {
        Rejoins.push_back(roomId);
        return RejoinQueues;
    }
    bool TryLeaveMigratedRoom() override {
        ++Leaves;
        return LeaveQueues;
    }
    // The room and player are ignored; only the replacement flag is kept for checking.
    bool ResumeRecoveredRoom(const std::optional<Z::ZadEziRoomInfo>&, const std::string&, bool replacement) override {
        Resumes.push_back(replacement);
        return ResumeSucceeds;
    }
};

// Filled by both failure paths of the flow host. Event is set only when the failure came from a
// transport event.
struct RecordedFailure {
    std::optional<Z::ZadEziTransportEvent> Event;
    Z::ZadEziTransportOperation Operation = Z::ZadEziTransportOperation::None;
    Z::ZadEziFailureKind Kind = Z::ZadEziFailureKind::Unknown;
    std::string Message;
};

// A copy taken at queueing time, so later changes to the offset or room id do not alter it. Both
// values are stored for every operation, though each matters only to the one named beside it.
struct QueuedOperation {
    Z::ZadEziTransportOperation Operation;
    std::int32_t Offset;  // the directory offset at the time (ListRooms)
    std::string RoomId;   // the room id at the time (JoinRoom)
};

class RecordingFlowPort : public Runtime::IZadEziLobbyFlowHost {
public:
    // Not owned. Null means that nothing is bound; otherwise the binding must outlive its use
    // through this host.
    Runtime::IZadEziLobbyRuntimeBinding* BoundTo = nullptr;
    ZadEziLobbyFlowState Flow = ZadEziLobbyFlowState::Idle;
    ZadEziLobbyRole LobbyRole = ZadEziLobbyRole::Guest;
    double Elapsed = 0.0;
    bool QueueAccepts = true;
    // A callback because the directory is built over this host and so does not exist yet when the
    // host is made. A test can set it afterwards to read the live offset.
    std::function<std::int32_t()> DirectoryOffset = [] { return 0; };

    std::vector<QueuedOperation> Queued;
    std::vector<RecordedFailure> Failures;
    std::optional<Runtime::ZadEziLobbyErrorSnapshot> Error;
    int Publications = 0;
    std::string RoomId;
    std::string BrowseRoomType;

    // Independent of JoinedRecord and JoinedId: replacing the joined room does not change it, so a
    // test sets it separately.
    bool Joined = true;
    std::optional<Z::ZadEziRoomInfo> JoinedRecord;
    std::string JoinedPlayer = "p-host";
    std::string JoinedId;
    bool HadGuest = false;
    std::optional<Z::ZadEziRoomInfo> Observed;
    bool Kicked = false;

    Runtime::IZadEziLobbyRuntimeBinding* Binding() const override { return BoundTo; }
    ZadEziLobbyFlowState FlowState() const override { return Flow; }
    void EnterFlowState(ZadEziLobbyFlowState state) override { Flow = state; }
    ZadEziLobbyRole Role() const override { return LobbyRole; }
    double ElapsedSeconds() const override { return Elapsed; }
    // Only Idle allows a new flow, so a Failed state refuses as well. The reason is written only
    // on refusal.
    bool CheckNewFlow(std::string& reason) const override {
        if (Flow == ZadEziLobbyFlowState::Idle) return true;
        reason = "已有大厅操作正在进行。";
        return false;
    }
    // Does not call CheckNewFlow; it accepts from any state and moves to LoggingIn.
    bool BeginBrowseFlow(const std::string& roomType, std::string&) override {
        BrowseRoomType = roomType;
        Flow = ZadEziLobbyFlowState::LoggingIn;
        return true;
    }
    // Clears the old error and records the operation before deciding. With QueueAccepts false, a
    // ListRooms call therefore leaves one entry in Queued, one in Failures, a retryable
    // QueueOverflow error and the Failed state.
    bool QueueOperation(Z::ZadEziTransportOperation operation, std::string& reason) override {
        Error.reset();
        Queued.push_back({operation, DirectoryOffset(), RoomId});
        if (!QueueAccepts) {
            reason = "refused";
            RecordFailure(operation, Z::ZadEziFailureKind::QueueOverflow, reason, true, std::nullopt);
            return false;
        }
        // Anything other than ListRooms counts as entering a room.
        Flow = operation == Z::ZadEziTransportOperation::ListRooms ? ZadEziLobbyFlowState::LoadingRooms
                                                                    : ZadEziLobbyFlowState::EnteringRoom;
        return true;
    }
    void SetRoomId(const std::string& roomId) override { RoomId = roomId; }
    // Sets the error snapshot as well as the failure entry, then moves to Failed.
    void RecordFailure(Z::ZadEziTransportOperation operation, Z::ZadEziFailureKind kind, const std::string& message,
                       bool retryable, std::optional<std::int32_t> rawCode) override {
        Failures.push_back({std::nullopt, operation, kind, message});
        Error.emplace(kind, message, retryable, rawCode, operation);
        Flow = ZadEziLobbyFlowState::Failed;
    }
    // Adds a failure entry and moves to Failed but leaves Error as it was, unlike RecordFailure,
    // so tests of this path should look in Failures.
    void RecordFailureFromEvent(const Z::ZadEziTransportEvent* event, Z::ZadEziTransportOperation fallbackOperation,
                                const std::string& fallbackMessage) override {
        RecordedFailure failure;
        if (event != nullptr) failure.Event = *event;
        // The fallback is used for a null event and also for one whose operation is None: such an
        // event with a JoinRoom fallback is stored as JoinRoom.
        failure.Operation = event != nullptr && event->Operation != Z::ZadEziTransportOperation::None
                                ? event->Operation
                                : fallbackOperation;
        failure.Kind = event != nullptr && event->Error ? event->Error->Kind : Z::ZadEziFailureKind::Unknown;
        // The fallback text is stored even if the event carries its own error; that error can be
        // read from the copied Event.
        failure.Message = fallbackMessage;
        Failures.push_back(failure);
        Flow = ZadEziLobbyFlowState::Failed;
    }
    void SetError(std::optional<Runtime::ZadEziLobbyErrorSnapshot> error) override { Error = std::move(error); }
    void Publish() override { ++Publications; }

    bool HasJoinedRoom() const override { return Joined; }
    const std::optional<Z::ZadEziRoomInfo>& JoinedRoom() const override { return JoinedRecord; }
    const std::string& JoinedPlayerId() const override { return JoinedPlayer; }
    const std::string& JoinedRoomId() const override { return JoinedId; }
    // Keeps the record and the id in step; an empty room clears both.
    void ReplaceJoinedRoom(const std::optional<Z::ZadEziRoomInfo>& room) override {
        JoinedRecord = room;
        JoinedId = room ? room->RoomId() : std::string();
    }
    bool RoomHadGuest() const override { return HadGuest; }
    // Points into Observed, so the pointer is good only until the test resets that field.
    const Z::ZadEziRoomInfo* ObservedRoom() const override { return Observed ? &*Observed : nullptr; }
    bool WasKicked() const override { return Kicked; }
    // The host only ever sets this flag; a test that needs it cleared must do so itself.
    void MarkKicked() override { Kicked = true; }
};

}  // namespace Quorvane::Pellowick::App::Directory::Testing
