// Pump: completions, events, peer connections, member refreshes and receiving.

#include <algorithm>
#include <utility>

#include "core/foundation/text.hpp"
#include "core/json/reader.hpp"
#include "online/desktop_store/steam_online_session.hpp"
#include "online/desktop_store/steam_session_text.hpp"

namespace Quorvane::Pellowick::Networking::Steam {

using ZadEzi::ZadEziFailureKind;
using ZadEzi::ZadEziSdkNotificationKind;
using namespace Detail;

namespace {

// Limits how many events one Pump applies; the rest wait for the next call, so a burst cannot hold
// the thread indefinitely. Completions are not limited.
constexpr int MaxEventsPerPump = 256;

// SendMessageAsync spells out the same three kinds for its own results, so a change here belongs
// there too.
bool IsRetryableKind(ZadEziFailureKind kind) {
    return kind == ZadEziFailureKind::Network || kind == ZadEziFailureKind::RateLimited ||
           kind == ZadEziFailureKind::ConcurrentOperation;
}

// A member of the room properties as lobby text: strings as they are, numbers as written.
std::string MemberText(const Json::Value& properties, const char* name) {
    // A missing name, a null, an object or an array gives empty text, so FinishCreate can publish
    // the entry without a special case.
    const auto* value = properties.Find(name);
    if (value == nullptr) {
        return "";
    }
    if (const auto* text = value->AsString()) {
        return *text;
    }
    if (value->IsNumber()) {
        return value->NumberText();
    }
    if (const auto flag = value->AsBool()) {
        return *flag ? "true" : "false";
    }
    return "";
}

bool Flag(const Json::Value& properties, const char* name) {
    const auto* value = properties.Find(name);
    return value != nullptr && value->AsBool().value_or(false);
}

}  // namespace

std::string SteamOnlineSession::LobbyText(std::uint64_t lobby, const char* key) {
    return _api->GetLobbyData(lobby, key);
}

// An empty expected value skips its comparison and avoids reading the lobby. A set value must
// match exactly, so a lobby that lacks the entry is incompatible.
bool SteamOnlineSession::IsCompatible(std::uint64_t lobby) {
    return (_protocol.empty() || _protocol == LobbyText(lobby, "protocol")) &&
           (_build.empty() || _build == LobbyText(lobby, "build")) &&
           (_content.empty() || _content == LobbyText(lobby, "content"));
}

void SteamOnlineSession::Pump() {
    if (!_initialized) {
        return;
    }
    // Stands outside the try block, so a call from the wrong thread throws to its caller instead
    // of failing the room.
    RequireOwnerThread();
    try {
        _api->RunCallbacks();
        SteamApiCompletion completion;
        // Completions go before events, so a freshly created or joined lobby is already the active
        // room when its first events are applied. _initialized is tested each time in case
        // settling a task led to a shutdown.
        while (_initialized && _api->TryTakeCompletion(completion)) {
            ApplyCompletion(completion);
        }
        if (!_initialized) {
            return;
        }
        const auto drops = _api->DroppedEventCount();
        if (drops != _observedNativeDrops) {
            // A count that moved adds at least one: from 5 to 8 adds 3, and from 5 to 2 adds 1
            // rather than subtracting.
            _droppedNotifications += std::max(1, drops - _observedNativeDrops);
            _observedNativeDrops = drops;
            std::uint32_t rejected = 0;
            while (_api->TryTakeRejectedConnection(rejected)) {
                CloseHandle(rejected);
            }
            // A lost event may have been a departure or a closed connection, so the room's state
            // can no longer be relied on and the room is given up.
            FailLease("Steam native control ingress overflowed.");
            if (_api->CleanupOverflowed()) {
                const std::string text =
                    "Steam native control and handle-cleanup capacities exhausted; recreate the application platform "
                    "service.";
                _lastFaultReason = text;
                // Shutdown must come before SetTerminalError, because Dispose clears the pending
                // terminal notification and would erase the reason. The return keeps the rest of
                // this call away from a platform that has been shut down.
                Shutdown();
                SetTerminalError({ZadEziFailureKind::QueueOverflow, text, false, std::nullopt});
                return;
            }
        }
        SteamApiEvent event;
        for (int taken = 0; taken < MaxEventsPerPump && _initialized && _api->TryTakeEvent(event); ++taken) {
            ApplyEvent(event);
        }
        if (!_initialized) {
            return;
        }
        TimeOutRoomOperation();
        AdvanceDirectory();
        if (_roomActive) {
            if (_api->IsLoggedOn()) {
                ReceiveMessages();
            } else {
                // Lost login ends the room without an error attached, unlike the Disconnected
                // event, which passes on the platform's code.
                LoseAuthority(std::nullopt);
            }
        }
    } catch (...) {
        // Whatever fails while pumping ends the room with a mapped error instead of escaping into
        // the game's loop.
        const auto error = MapException(std::current_exception(), ZadEzi::ZadEziTransportOperation::None);
        try {
            FailLease(error);
        } catch (...) {
            // The lease is failed already; a close failure has nowhere further to go.
        }
    }
}

void SteamOnlineSession::TimeOutRoomOperation() {
    // Reaching the limit exactly counts as expired: started at 10.0 with a limit of 15, the
    // operation ends at 25.0.
    if (!_roomOperation || Now() - _roomOperation->Started < _options.RoomTimeoutSeconds()) {
        return;
    }
    // With the slot empty, a late success matches nothing, and ApplyCompletion leaves the lobby
    // then.
    auto operation = std::exchange(_roomOperation, std::nullopt);
    operation->Completion.TrySetException(
        std::make_exception_ptr(Foundation::TimeoutError("Steam lobby operation timed out.")));
    CloseRoom();
}

void SteamOnlineSession::ApplyCompletion(const SteamApiCompletion& completion) {
    // Lobby lists belong to the directory query, which has its own slot, so they must not reach
    // the room matching below.
    if (completion.Operation == SteamApiOperation::ListLobbies) {
        ApplyDirectoryList(completion);
        return;
    }
    const bool success = !completion.Failed && completion.ResultCode == 1;
    if (_roomOperation && _roomOperation->Id == completion.RequestId && _roomOperation->Generation == _generation) {
        // Moved out and the slot cleared before the task is settled, so code that reacts to the
        // result can begin another room operation.
        auto operation = std::move(*_roomOperation);
        _roomOperation.reset();
        if (!success) {
            // Lobbies kept only because this pending join wanted them are no longer needed once it
            // has failed.
            LeaveDeferredLobbies();
            // ResultCode holds a join answer only when the join call itself went through. A join
            // answered with 4 gives RoomFull, while a create or a failed call uses the native
            // table.
            const auto kind = operation.Join && !completion.Failed ? ClassifyJoinFailure(completion.ResultCode)
                                                                   : ClassifyNativeFailure(completion.ResultCode);
            operation.Completion.TrySetException(std::make_exception_ptr(SteamOperationException(
                kind, "Steam lobby operation failed.", IsRetryableKind(kind), completion.ResultCode)));
            return;
        }
        try {
            if (operation.Create) {
                FinishCreate(operation, completion.LobbyId);
            } else {
                FinishJoin(operation, completion.LobbyId);
            }
            // The final RefreshMembers in FinishCreate can close the room without throwing, so
            // success is judged by the room still being active.
            if (_roomActive) {
                operation.Completion.TrySetResult(RoomSnapshot());
            } else {
                operation.Completion.TrySetException(std::make_exception_ptr(
                    SteamOperationException(ZadEziFailureKind::Network, "Steam room closed during admission.", true)));
            }
        } catch (...) {
            // Captured before CloseRoom runs, because that call may throw as well and the task
            // must still receive the original cause.
            const auto failure = std::current_exception();
            try {
                CloseRoom();
            } catch (...) {
                // The admission failure is the one the caller needs.
            }
            operation.Completion.TrySetException(failure);
        }
        return;
    }
    // From here on the completion belongs to a request nobody waits for. A successful one has
    // still put the player into a lobby, which must be left unless it is the current room.
    if (!success || completion.LobbyId == 0 || (_roomActive && completion.LobbyId == _lobby)) {
        return;
    }
    // The pending join targets this very lobby, so leaving now could undo it. If a join to 42
    // timed out and was repeated, the first answer only marks 42; FinishJoin removes the mark on
    // success, and a failure leaves the lobby.
    if (_roomOperation && _roomOperation->Join && _roomOperation->Join->RoomId == Decimal(completion.LobbyId)) {
        _deferredLobbyLeaves.insert(completion.LobbyId);
    } else {
        _api->LeaveLobby(completion.LobbyId);
    }
}

void SteamOnlineSession::FinishCreate(RoomOperation& operation, std::uint64_t lobby) {
    const auto& request = *operation.Create;
    // The room is recorded before the platform calls that can fail, so when one throws, the
    // CloseRoom in ApplyCompletion knows which lobby to close.
    _roomActive = true;
    _lobby = lobby;
    _deferredLobbyLeaves.erase(lobby);
    _authority = _local;
    // Root is used unchecked because CreateRoomAsync accepted this text only as a JSON object.
    const auto properties = Json::Read(request.RoomProperties());
    const auto& root = *properties.Root;
    // PublicRoom wins when both flags are true.
    const char* discovery = Flag(root, "PublicRoom") ? "public" : Flag(root, "FriendsRoom") ? "friends" : "private";
    // FinishJoin compares "project" and "authority" before admitting a guest, and RoomSnapshot
    // reads back the type, name and metadata. The protocol, build and content come from the room
    // properties, not from the values given to ConfigureCompatibility.
    const std::pair<const char*, std::string> data[] = {
        {"project", _options.ProductKey()},
        {"metadata", request.RoomProperties()},
        {"authority", Decimal(_local)},
        {"name", request.RoomName()},
        {"type", request.RoomType()},
        {"discovery", discovery},
        {"protocol", MemberText(root, "ProtocolVersion")},
        {"build", MemberText(root, "BuildVersion")},
        {"content", MemberText(root, "AssetCatalogHash")},
    };
    for (const auto& [key, value] : data) {
        if (!_api->SetLobbyData(lobby, key, value)) {
            throw SteamOperationException(ZadEziFailureKind::InvalidConfiguration, "Steam lobby metadata rejected.",
                                          false);
        }
    }
    WriteMemberData(request.PlayerStatus(), request.PlayerProperties());
    // Needed before guests can be accepted, since ApplyConnectionChanged compares each incoming
    // connection with this socket. Zero means that it could not be opened.
    _listen = _api->CreateListenSocket();
    if (_listen == 0) {
        throw SteamOperationException(ZadEziFailureKind::Network, "Steam listen failed.", true);
    }
    RefreshMembers();
}

void SteamOnlineSession::FinishJoin(RoomOperation& operation, std::uint64_t lobby) {
    const auto& request = *operation.Join;
    _roomActive = true;
    _lobby = lobby;
    _deferredLobbyLeaves.erase(lobby);
    // The checks come before the guest writes member data or connects. Throwing from here on makes
    // ApplyCompletion close the room and fail the join task.
    const auto authority = ParseUnsigned(LobbyText(lobby, "authority"));
    if (LobbyText(lobby, "project") != _options.ProductKey() || !authority || !IsCompatible(lobby)) {
        throw SteamOperationException(ZadEziFailureKind::PermissionDenied,
                                      "Steam lobby belongs to an incompatible product or build.", false);
    }
    _authority = *authority;
    // The published authority must still be the lobby's owner, so a lobby that passed to another
    // member is refused, as is a player whose kick marker is set.
    if (_api->GetLobbyOwner(lobby) != _authority || !LobbyText(lobby, ("kick_" + Decimal(_local)).c_str()).empty()) {
        throw SteamUnauthorizedAccessError();
    }
    WriteMemberData(request.PlayerStatus, request.PlayerProperties);
    RefreshMembers();
    // The refresh may have closed the room, and a host missing from the member list leaves nobody
    // to connect to.
    if (!_roomActive || !_members.contains(_authority)) {
        throw SteamUnauthorizedAccessError();
    }
    const auto handle = _api->Connect(_authority);
    if (handle == 0) {
        throw SteamOperationException(ZadEziFailureKind::Network, "Steam connect failed.", true);
    }
    // Recorded as not yet connected. The join task completes without waiting for the connection,
    // so a reliable send to the host fails as retryable until ApplyConnectionChanged sees it open.
    _connections[_authority] = Connection{handle, _generation, false};
}

ZadEzi::ZadEziRoomInfo SteamOnlineSession::RoomSnapshot() {
    std::vector<ZadEzi::ZadEziPlayerInfo> players;
    // The map is ordered by id, so players are listed by ascending id, not by the order in which
    // they joined.
    for (const auto& [id, info] : _members) {
        players.push_back(info);
    }
    return ZadEzi::ZadEziRoomInfo(Decimal(_lobby), Decimal(_authority), LobbyText(_lobby, "type"),
                                  LobbyText(_lobby, "name"), 0, LobbyText(_lobby, "metadata"),
                                  _api->GetLobbyMemberLimit(_lobby), std::move(players), "");
}

// A guest has a connection only to the host, so it takes other guests as online while they are in
// the lobby. With host 7, guest 9 reports member 8 online at once but 7 only through an open
// connection, while the host needs one for each guest.
bool SteamOnlineSession::MemberOnline(std::uint64_t member) const {
    if (member == _local) {
        return true;
    }
    if (_authority != _local && member != _authority) {
        return true;
    }
    const auto connection = _connections.find(member);
    return connection != _connections.end() && connection->second.Connected &&
           connection->second.Generation == _generation;
}

// Compares the lobby's current members with the stored ones and turns the differences into
// notifications. Repeating it without a change in the lobby or the connections adds none.
void SteamOnlineSession::RefreshMembers() {
    if (!_roomActive) {
        return;
    }
    // A room does not survive a change of owner: when the host goes, guests close theirs rather
    // than follow a new one. The player's own kick marker has the same effect.
    if (_api->GetLobbyOwner(_lobby) != _authority || !LobbyText(_lobby, ("kick_" + Decimal(_local)).c_str()).empty()) {
        LoseAuthority(std::nullopt);
        return;
    }
    std::set<std::uint64_t> present;
    for (const auto member : _api->GetLobbyMembers(_lobby)) {
        if (!_roomActive) {
            return;
        }
        // The banned set is filled where the kick was made; other members recognise it by the
        // marker. Skipped members stay out of "present", so the second pass removes one that is
        // still listed.
        if (_banned.contains(member) || !LobbyText(_lobby, ("kick_" + Decimal(member)).c_str()).empty()) {
            continue;
        }
        present.insert(member);
        ZadEzi::ZadEziPlayerInfo info;
        info.PlayerId = Decimal(member);
        info.CustomStatus = ParseStatus(_api->GetMemberData(_lobby, member, "ready"));
        info.CustomProperties = _api->GetMemberData(_lobby, member, "properties");
        // This text was written by another member's client, so the size limit is enforced again on
        // reading.
        if (info.CustomProperties.size() > MaxPropertiesBytes) {
            info.CustomProperties = "{}";
        }
        info.IsOnline = MemberOnline(member);
        std::vector<ZadEzi::ZadEziSdkNotification> notes;
        const auto known = _members.find(member);
        // On the host a newcomer is usually first reported with IsOnline false, because the
        // connection is still missing, and reported as PlayerEntered again once it opens.
        if (known == _members.end()) {
            auto note = MemberNote(ZadEziSdkNotificationKind::PlayerEntered, member);
            note.Player = info;
            notes.push_back(std::move(note));
        } else {
            const auto before = known->second;
            if (before.IsOnline != info.IsOnline) {
                auto note = MemberNote(
                    info.IsOnline ? ZadEziSdkNotificationKind::PlayerEntered : ZadEziSdkNotificationKind::PlayerOffline,
                    member);
                note.Player = info;
                notes.push_back(std::move(note));
            }
            if (before.CustomStatus != info.CustomStatus) {
                auto note = MemberNote(ZadEziSdkNotificationKind::PlayerStatusChanged, member);
                note.Status = info.CustomStatus;
                notes.push_back(std::move(note));
            }
            if (before.CustomProperties != info.CustomProperties) {
                auto note = MemberNote(ZadEziSdkNotificationKind::PlayerPropertiesChanged, member);
                note.Properties = info.CustomProperties;
                notes.push_back(std::move(note));
            }
        }
        // Stored before notifying, so the list is already current if a notification leads to
        // another look at the members.
        _members[member] = info;
        for (auto& note : notes) {
            Notify(std::move(note));
            // Notify can end the room, after which the remaining members no longer matter.
            if (!_roomActive) {
                return;
            }
        }
    }
    // Gathered first because erasing from the map while looping over it would invalidate the
    // iterator.
    std::vector<std::uint64_t> missing;
    for (const auto& [member, info] : _members) {
        if (!present.contains(member)) {
            missing.push_back(member);
        }
    }
    for (const auto member : missing) {
        if (!_roomActive) {
            return;
        }
        _members.erase(member);
        if (const auto connection = _connections.find(member); connection != _connections.end()) {
            const auto handle = connection->second.Handle;
            _connections.erase(connection);
            // Closed after its entry is gone, so the connection no longer counts as the peer's
            // current one while it is being closed.
            CloseHandle(handle);
        }
        Notify(MemberNote(ZadEziSdkNotificationKind::PlayerLeft, member));
    }
}

void SteamOnlineSession::ApplyEvent(const SteamApiEvent& event) {
    switch (event.Kind) {
        case SteamApiEventKind::LobbyChanged:
            if (_roomActive && event.LobbyId == _lobby) {
                RefreshMembers();
            }
            break;
        case SteamApiEventKind::LobbyDataChanged:
            if (_roomActive && event.LobbyId == _lobby) {
                RefreshMembers();
            }
            // Passed on for every lobby, since a directory query waits for data of lobbies other
            // than the current room.
            ApplyDirectoryData(event);
            break;
        case SteamApiEventKind::ConnectionChanged:
            ApplyConnectionChanged(event);
            break;
        case SteamApiEventKind::Disconnected:
            LoseAuthority(MapSdkError(event.RawCode, "", ZadEzi::ZadEziTransportOperation::None));
            break;
        case SteamApiEventKind::Invitation:
            // Goes into the same inbox as an invitation from the launch arguments; an event
            // without a lobby is ignored.
            if (event.LobbyId != 0) {
                _invites.Offer(Decimal(event.LobbyId));
            }
            break;
    }
}

void SteamOnlineSession::ApplyConnectionChanged(const SteamApiEvent& event) {
    const auto peer = event.PeerId;
    const auto recorded = _connections.find(peer);
    // Peer, handle and generation must all match. If handle 5 is recorded and a close arrives for
    // handle 4, only 4 is closed and the peer stays connected.
    const bool current = recorded != _connections.end() && recorded->second.Handle == event.Connection &&
                         recorded->second.Generation == _generation;
    switch (event.ConnectionState) {
        case SteamConnectionState::Connecting: {
            // A guest's own outgoing connection passes through this state too. Without this return
            // it would fail the host's test below and be closed.
            if (_roomActive && _authority != _local && current) {
                return;
            }
            // The guest may connect before its lobby event was applied, so the member list is
            // brought up to date first. This can erase the entry behind "recorded", which is why
            // the test below looks the peer up again.
            RefreshMembers();
            // Only the host accepts, only on its own socket, and only one connection per member: a
            // second one is refused while the first is recorded.
            const bool acceptable = _roomActive && _authority == _local && _listen != 0 &&
                                    event.ListenSocket == _listen && peer != _authority && _members.contains(peer) &&
                                    !_banned.contains(peer) && !_connections.contains(peer);
            if (acceptable && _api->Accept(event.Connection) == 1) {
                _connections[peer] = Connection{event.Connection, _generation, false};
            } else {
                CloseHandle(event.Connection);
            }
            return;
        }
        case SteamConnectionState::Connected:
        case SteamConnectionState::Closed:
            break;
        default:
            return;
    }
    if (!current) {
        CloseHandle(event.Connection);
        return;
    }
    const bool connected = event.ConnectionState == SteamConnectionState::Connected;
    if (connected) {
        recorded->second.Connected = true;
    } else {
        const auto handle = recorded->second.Handle;
        _connections.erase(recorded);
        CloseHandle(handle);
        // For a guest the host's connection is the room, so losing it ends the room. On the host a
        // guest's closed connection only marks that guest offline.
        if (peer == _authority && peer != _local) {
            LoseAuthority(ZadEzi::ZadEziTransportError{ZadEziFailureKind::Network, "Steam authority connection closed.",
                                                       true, event.RawCode});
            return;
        }
    }
    const auto member = _members.find(peer);
    // RefreshMembers may already have reported this change, so an unchanged state sends no second
    // note.
    if (member == _members.end() || member->second.IsOnline == connected) {
        return;
    }
    member->second.IsOnline = connected;
    auto note = MemberNote(
        connected ? ZadEziSdkNotificationKind::PlayerEntered : ZadEziSdkNotificationKind::PlayerOffline, peer);
    note.Player = member->second;
    Notify(std::move(note));
}

void SteamOnlineSession::ReceiveMessages() {
    // Works on a copy because handling a message can erase entries or close the room while the
    // loop is running.
    const auto connections = _connections;
    const auto budget = static_cast<std::size_t>(_options.MaxWireUtf8Bytes());
    for (const auto& [peer, connection] : connections) {
        if (!_roomActive) {
            return;
        }
        if (!connection.Connected || connection.Generation != _generation) {
            continue;
        }
        for (auto& message : _api->Receive(connection.Handle, _options.MaxWireUtf8Bytes())) {
            if (!_roomActive) {
                return;
            }
            // Messages that break the sending rules, or whose sender has left or been banned, are
            // dropped without a count or an error.
            if (message.empty() || message.size() > budget || !_members.contains(peer) || _banned.contains(peer) ||
                !Foundation::Text::IsValidUtf8(message)) {
                continue;
            }
            ZadEzi::ZadEziSdkNotification note;
            note.Kind = ZadEziSdkNotificationKind::MessageReceived;
            note.RoomId = Decimal(_lobby);
            note.PlayerId = Decimal(peer);
            note.Message = std::move(message);
            // A guest receives from the host alone and uses Notify, so it does not get the gentler
            // treatment of a full queue that follows.
            if (_authority != _local) {
                Notify(std::move(note));
                continue;
            }
            // The host never closes its room for what one guest sends: a guest whose messages the queue cannot
            // take any more loses its connection (it sees the authority gone) and the room goes on.
            if (!TryNotify(note)) {
                ++_droppedNotifications;
                if (const auto flooded = _connections.find(peer); flooded != _connections.end()) {
                    const auto handle = flooded->second.Handle;
                    _connections.erase(flooded);
                    CloseHandle(handle);
                }
                // Drops the rest of this guest's batch only; the outer loop goes on with the next
                // peer.
                break;
            }
        }
    }
}

}  // namespace Quorvane::Pellowick::Networking::Steam
