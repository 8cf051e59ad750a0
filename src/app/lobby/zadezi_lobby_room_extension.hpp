#pragma once

// The seam between the lobby runtime module and its room directory and room
// recovery. The module implements IZadEziLobbyFlowHost (its flow state,
// queueing, failure recording and the room it entered) and owns at most one
// IZadEziLobbyRoomExtension, made by a factory the controller gives it. The
// module forwards its directory requests (after its own running and thread
// checks), its browse-flow hooks and, in the recovery states, its events and
// ticks to the extension. Without an extension the module browses nothing and
// never recovers a room: a network loss in gameplay is an ordinary failure.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/runtime/zadezi_lobby_binding.hpp"
#include "app/runtime/zadezi_lobby_snapshot.hpp"
#include "core/foundation/event.hpp"
#include "online/rooms/contract/room_records.hpp"
#include "online/rooms/transport/transport_event.hpp"

namespace Quorvane::Pellowick::App::Lobby {

// What the module offers its directory and recovery.
class IZadEziLobbyFlowHost {
public:
    virtual ~IZadEziLobbyFlowHost() = default;

    // The module's binding, or null before it is bound.
    virtual Runtime::IZadEziLobbyRuntimeBinding* Binding() const = 0;
    virtual Runtime::ZadEziLobbyFlowState FlowState() const = 0;
    // Sets the flow state only (no publication, the error record kept).
    virtual void EnterFlowState(Runtime::ZadEziLobbyFlowState state) = 0;
    virtual Runtime::ZadEziLobbyRole Role() const = 0;
    // The runtime's elapsed seconds at the last tick.
    virtual double ElapsedSeconds() const = 0;

    // The module's new-flow check; false with its refusal text.
    virtual bool CheckNewFlow(std::string& reason) const = 0;
    // Starts a guest browse flow for `roomType` (kept as given) and queues Login.
    virtual bool BeginBrowseFlow(const std::string& roomType, std::string& reason) = 0;
    // The module's queueing of one platform operation (ListRooms lists the extension's Offset, JoinRoom the room id
    // set last); false with the reason, a refusal already recorded as the module's failure.
    virtual bool QueueOperation(Networking::ZadEzi::ZadEziTransportOperation operation, std::string& reason) = 0;
    // The room a JoinRoom queues next (kept as given).
    virtual void SetRoomId(const std::string& roomId) = 0;

    // Records a failure; the flow becomes Failed.
    virtual void RecordFailure(Networking::ZadEzi::ZadEziTransportOperation operation,
                               Networking::ZadEzi::ZadEziFailureKind kind, const std::string& message, bool retryable,
                               std::optional<std::int32_t> rawCode) = 0;
    // Records the failure an event stands for, or the fallbacks without its error or operation (a null event uses
    // the fallbacks alone); the flow becomes Failed.
    virtual void RecordFailureFromEvent(const Networking::ZadEzi::ZadEziTransportEvent* event,
                                        Networking::ZadEzi::ZadEziTransportOperation fallbackOperation,
                                        const std::string& fallbackMessage) = 0;
    // Shows (or clears, with none) an error record without changing the flow state.
    virtual void SetError(std::optional<Runtime::ZadEziLobbyErrorSnapshot> error) = 0;
    // Publishes a snapshot when something shown has changed.
    virtual void Publish() = 0;

    // A room creation or join has succeeded in this flow.
    virtual bool HasJoinedRoom() const = 0;
    // The room record, the local player id and the room id when the room was entered.
    virtual const std::optional<Networking::ZadEzi::ZadEziRoomInfo>& JoinedRoom() const = 0;
    virtual const std::string& JoinedPlayerId() const = 0;
    virtual const std::string& JoinedRoomId() const = 0;
    // A recovered room replaces the joined room record, and its id becomes the joined room id.
    virtual void ReplaceJoinedRoom(const std::optional<Networking::ZadEzi::ZadEziRoomInfo>& room) = 0;
    // A player other than the local one has been in the room.
    virtual bool RoomHadGuest() const = 0;
    // The room record observed at the last publication, or null.
    virtual const Networking::ZadEzi::ZadEziRoomInfo* ObservedRoom() const = 0;
    virtual bool WasKicked() const = 0;
    virtual void MarkKicked() = 0;
};

// The module's settings that the directory and recovery read; the module's public members of the same names.
struct ZadEziLobbyRoomSettings {
    bool FriendsDirectory = false;
    bool DirectoryReady = true;
    double DirectoryCacheSeconds = 15.0;
    bool AllowRoomReconnect = false;
    std::function<bool()> IsPresentingRewardedAd;
};

// The room directory and room recovery as the module calls them. Every request is called on the owning thread
// after the module's running check; `Apply` comes first with the module's current settings.
class IZadEziLobbyRoomExtension {
public:
    virtual ~IZadEziLobbyRoomExtension() = default;

    virtual void Apply(const ZadEziLobbyRoomSettings& settings) = 0;

    // Directory requests; each false with its refusal text.
    virtual bool BeginBrowse(const std::string& roomType, std::string& reason) = 0;
    virtual bool RefreshDirectory(bool nextPage, bool quickMatch, std::string& reason) = 0;
    virtual bool JoinFromDirectory(const std::string& roomId, std::string& reason) = 0;
    virtual void CancelQuickMatch() = 0;
    // Shows the cached page and answers whether it is fresh.
    virtual bool RestoreDirectoryCache() = 0;
    virtual void InvalidateFriendsDirectoryCache() = 0;

    virtual const std::vector<Networking::ZadEzi::ZadEziRoomListing>& Directory() const = 0;
    virtual bool DirectoryHasMore() const = 0;
    virtual bool IsQuickMatching() const = 0;
    // This flow is a browse flow.
    virtual bool IsBrowseFlow() const = 0;
    // The offset of the page ListRooms lists next.
    virtual std::int32_t Offset() const = 0;
    // Raised after the shown list changed.
    virtual Foundation::Event<>& DirectoryChanged() = 0;
    // Drops every subscriber of DirectoryChanged (the module's disposal).
    virtual void DropSubscribers() = 0;

    // Hooks of the module's event handling.
    // A browse flow's Connect success.
    virtual void OnConnected() = 0;
    // A ListRooms success.
    virtual void CompletePage() = 0;
    // A ListRooms failure in a browse flow: true when handled, false to record it as a flow failure.
    virtual bool HandleListRoomsFailure(const Networking::ZadEzi::ZadEziTransportEvent& event) = 0;
    // Any other operation failure: true when quick match handled it.
    virtual bool HandleFailureDuringQuickMatch(const Networking::ZadEzi::ZadEziTransportEvent& event) = 0;
    // A room was created or joined.
    virtual void StopQuickMatch() = 0;

    // Recovery.
    // A Disconnected event in Gameplay: true when recovery started.
    virtual bool TryStartRecovery(const Networking::ZadEzi::ZadEziTransportEvent& event) = 0;
    // The tick in a recovery state.
    virtual void RecoveryStep() = 0;
    // One platform event in a recovery state.
    virtual void HandleRecoveryEvent(const Networking::ZadEzi::ZadEziTransportEvent& event) = 0;
    // The player's answer in AwaitingRoomReopen.
    virtual void ChooseRoomReopen(bool reopen) = 0;
    virtual bool DeclinedRoomReopen() const = 0;
};

// Makes the module's extension; called once, when the module is constructed. The host outlives the extension.
using ZadEziLobbyRoomExtensionFactory = std::function<std::unique_ptr<IZadEziLobbyRoomExtension>(IZadEziLobbyFlowHost&)>;

}  // namespace Quorvane::Pellowick::App::Lobby
