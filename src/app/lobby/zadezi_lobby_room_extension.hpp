#pragma once

// The seam between the lobby runtime module and its room directory and room
// recovery. The module implements Runtime::IZadEziLobbyFlowHost (its flow
// state, queueing, failure recording and the room it entered) and owns at most
// one IZadEziLobbyRoomExtension, made by a factory the controller gives it. The
// module forwards its directory requests (after its own running and thread
// checks), its browse-flow hooks and, in the recovery states, its events and
// ticks to the extension. Without an extension the module browses nothing and
// never recovers a room: a network loss in gameplay is an ordinary failure.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/runtime/zadezi_lobby_flow_host.hpp"
#include "core/foundation/event.hpp"
#include "online/rooms/contract/room_records.hpp"
#include "online/rooms/transport/transport_event.hpp"

namespace Quorvane::Pellowick::App::Lobby {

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
using ZadEziLobbyRoomExtensionFactory =
    std::function<std::unique_ptr<IZadEziLobbyRoomExtension>(Runtime::IZadEziLobbyFlowHost&)>;

}  // namespace Quorvane::Pellowick::App::Lobby
