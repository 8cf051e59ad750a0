#pragma once

// What the lobby runtime module offers the room directory and the room
// recovery it owns: its binding, flow state, role and clock, its operation
// queueing and failure recording, and the record of the room it entered. The
// module implements it once; the directory and the recovery reach the
// platform only through the binding it returns.

#include <cstdint>
#include <optional>
#include <string>

#include "app/runtime/zadezi_lobby_binding.hpp"
#include "app/runtime/zadezi_lobby_snapshot.hpp"
#include "online/rooms/contract/room_records.hpp"
#include "online/rooms/transport/transport_event.hpp"

namespace Quorvane::Pellowick::App::Runtime {

class IZadEziLobbyFlowHost {
public:
    virtual ~IZadEziLobbyFlowHost() = default;

    // The module's binding, or null before it is bound; the directory and reconnect interfaces are looked up on it.
    virtual IZadEziLobbyRuntimeBinding* Binding() const = 0;
    virtual ZadEziLobbyFlowState FlowState() const = 0;
    // Sets the flow state only (no publication, the error record kept).
    virtual void EnterFlowState(ZadEziLobbyFlowState state) = 0;
    virtual ZadEziLobbyRole Role() const = 0;
    // The runtime's elapsed seconds at the last tick.
    virtual double ElapsedSeconds() const = 0;

    // The module's new-flow check; false with its refusal text.
    virtual bool CheckNewFlow(std::string& reason) const = 0;
    // Starts a guest browse flow for `roomType` (kept as given): role Guest, the room type, then queues Login.
    virtual bool BeginBrowseFlow(const std::string& roomType, std::string& reason) = 0;
    // The module's queueing of one platform operation (ListRooms lists the directory's Offset, JoinRoom the room id
    // set last); false with the reason, a refusal already recorded as the module's failure.
    virtual bool QueueOperation(Networking::ZadEzi::ZadEziTransportOperation operation, std::string& reason) = 0;
    // The room a JoinRoom queues next (kept as given).
    virtual void SetRoomId(const std::string& roomId) = 0;

    // Records a failure; the flow becomes Failed.
    virtual void RecordFailure(Networking::ZadEzi::ZadEziTransportOperation operation,
                               Networking::ZadEzi::ZadEziFailureKind kind, const std::string& message, bool retryable,
                               std::optional<std::int32_t> rawCode) = 0;
    // Records the failure an event stands for (the friendly message for its error's kind), or the fallbacks when it
    // has no error or operation; the flow becomes Failed. A null event uses the fallbacks alone.
    virtual void RecordFailureFromEvent(const Networking::ZadEzi::ZadEziTransportEvent* event,
                                        Networking::ZadEzi::ZadEziTransportOperation fallbackOperation,
                                        const std::string& fallbackMessage) = 0;
    // Shows (or clears, with none) an error record without changing the flow state.
    virtual void SetError(std::optional<ZadEziLobbyErrorSnapshot> error) = 0;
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

}  // namespace Quorvane::Pellowick::App::Runtime
