/*
 * Turns decoded packets into changes of the room, notifications for the game and packets for the
 * peers, and holds the teardown paths that the pump shares. A host alters its room info first,
 * then notifies, then sends the new roster to its members; a guest takes over the host's roster
 * and derives its notifications from the difference. Failures run through Drop, which removes one
 * member at a host but ends the join or the room at a guest. Notify can close the room when its
 * queue is full, so code after a Notify has to test _room again before using it.
 */
#include <algorithm>

#include "core/protocol/wire_codec.hpp"
#include "online/lan/lan_post.hpp"
#include "online/lan/lan_room_facade.hpp"
#include "online/lan/lan_rules.hpp"

namespace Quorvane::Pellowick::Networking::Lan {

namespace {

using namespace ZadEzi;
using Foundation::InvalidDataError;

// The exception leaves Receive and is caught in PumpConnections, which drops the sending
// connection.
[[noreturn]] void Protocol(const char* text) { throw InvalidDataError(text); }

// Whether a room message is the session's Hello: a wire envelope of that kind.
bool IsSessionHello(const std::string& message) {
    // Text that does not decode is no error here: the caller still passes it on as an ordinary
    // room message.
    static const Networking::Protocol::JsonWireCodec codec;
    std::optional<Networking::Protocol::WireEnvelope> envelope;
    return codec.TryDecode(message, envelope).Success() &&
           envelope->Kind == Networking::Protocol::WireMessageKind::Hello;
}

// The result points into the room's player list, so it must not be kept once that room info is
// replaced; null means no such member.
const ZadEziPlayerInfo* FindMember(const ZadEziRoomInfo& room, std::string_view id) {
    const auto& players = room.Players();
    const auto it = std::ranges::find_if(players, [&](const auto& p) { return p.PlayerId == id; });
    return it == players.end() ? nullptr : &*it;
}

}  // namespace

void LanRoomFacade::Receive(LanConnection& connection, const std::string& body) {
    const auto packet = DecodePacket(body);
    if (!packet.IsCompatibleProtocol()) {
        Protocol("Incompatible LAN protocol.");
    }
    // What a closing or released peer still sends is ignored, but it is decoded first, so a
    // malformed packet still gets the connection dropped.
    if (connection.Closing || connection.LeavingId) {
        return;
    }
    if (IsHost()) {
        ReceiveAtHost(connection, packet);
    } else {
        ReceiveAtGuest(connection, packet);
    }
}

void LanRoomFacade::ReceiveAtHost(LanConnection& connection, const LanPacket& packet) {
    if (!_room) {
        return;
    }
    // Until a connection has a PlayerId, its packet is judged as a hello, whatever its kind.
    if (!connection.PlayerId) {
        const auto refusal = CheckHello(packet, LanHostRoomView{*_room, _compatibility, _removedIds, &_departingIds});
        const auto cooled = _cooledAddresses.find(connection.RemoteIpv4());
        // TryCountJoin records the join it allows, so it comes last: a hello refused by CheckHello
        // or by the cooldown does not use up one of the address's joins.
        const bool tooOften = !refusal && ((cooled != _cooledAddresses.end() && Now() < cooled->second) ||
                                           !TryCountJoin(connection.RemoteIpv4(), Now()));
        if (refusal || tooOften) {
            auto reject = LanPacket::OfKind(Kinds::Reject);
            reject.Message = std::string(refusal ? *refusal : Texts::HostRefused);
            (void)connection.Queue(EncodePacket(reject));
            // Closing, not Drop, so that the reject is written before the connection ends. Without
            // a PlayerId there is no member to remove.
            connection.Closing = true;
            return;
        }
        AcceptGuest(connection, packet);
        return;
    }
    if (packet.Kind == Kinds::Ping) {
        QueuePacket(connection, LanPacket::OfKind(Kinds::Pong));
    } else if (packet.Kind == Kinds::Pong) {
    } else if (packet.Kind == Kinds::Data) {
        if (!packet.Message || packet.Message->size() > MaxDataBytes) {
            Protocol("Invalid payload.");
        }
        // Just the first Hello starts the answer clock; a repeated one finds the stage past None
        // and gains no time. The message goes on to the session below either way.
        if (_network.AwaitSessionHello && connection.Session == LanConnection::SessionStage::None &&
            IsSessionHello(*packet.Message)) {
            connection.Session = LanConnection::SessionStage::Answering;
            connection.SessionHelloAt = Now();
        }
        // The sender's id comes from the connection, not from the packet, so a guest cannot speak
        // under another id.
        auto note = Note(ZadEziSdkNotificationKind::MessageReceived, *connection.PlayerId);
        note.Message = *packet.Message;
        Notify(std::move(note));
    } else if (packet.Kind == Kinds::Status) {
        if (packet.Status != 0 && packet.Status != 1) {
            Protocol("Invalid status.");
        }
        SetStatus(*connection.PlayerId, packet.Status);
    } else {
        Protocol("Unexpected LAN message.");
    }
}

// Expects a hello that CheckHello has passed, since hello.Player is read without a test. The
// member joins the room info before the welcome is built, so the newcomer finds itself in the room
// it receives.
void LanRoomFacade::AcceptGuest(LanConnection& connection, const LanPacket& hello) {
    const auto& player = *hello.Player;
    connection.PlayerId = player.PlayerId;
    connection.Joined = Now();
    auto players = _room->Players();
    // A newcomer starts online with status 0, whatever status its hello carried.
    const ZadEziPlayerInfo member{player.PlayerId, true, 0, player.CustomProperties};
    players.push_back(member);
    _room =
        _room->WithRoomData(_room->OwnerPlayerId(), _room->RoomName(), _room->CustomProperties(), std::move(players));
    auto welcome = LanPacket::OfKind(Kinds::Welcome);
    welcome.Room = *_room;
    welcome.Compatibility = _compatibility;
    // On failure Drop has already taken the member out again, so there is no entry left to
    // announce.
    if (!QueuePacket(connection, welcome)) {
        return;
    }
    auto note = Note(ZadEziSdkNotificationKind::PlayerEntered, member.PlayerId);
    note.Player = member;
    Notify(std::move(note));
    // The newcomer is left out because its welcome held this same room.
    RosterToAll(&connection);
}

void LanRoomFacade::ReceiveAtGuest(LanConnection& connection, const LanPacket& packet) {
    if (_join) {
        if (packet.Kind == Kinds::Reject) {
            FailJoin(std::make_exception_ptr(LanRejectedError(std::string(GuestRejectionText(packet.Message)))));
            return;
        }
        // A packet that is neither a reject nor a valid welcome ends the attempt: the exception
        // leads to Drop, which finds _join set and fails it.
        if (!IsAcceptableWelcome(packet, _compatibility, _playerId)) {
            Protocol("Invalid LAN welcome.");
        }
        _room = *packet.Room;
        // The one connection of a guest stands for the owner, so room messages arriving on it are
        // reported under the owner's id.
        connection.PlayerId = _room->OwnerPlayerId();
        auto done = std::move(_join->Done);
        // Cleared before the result is posted, so a later CloseRoom finds no join to cancel.
        _join.reset();
        PostCompletion([done, room = *_room]() mutable { done.TrySetResult(std::move(room)); });
        return;
    }
    if (!_room || !connection.PlayerId) {
        Protocol("Unexpected LAN message.");
    }
    if (packet.Kind == Kinds::Ping) {
        QueuePacket(connection, LanPacket::OfKind(Kinds::Pong));
    } else if (packet.Kind == Kinds::Pong) {
    } else if (packet.Kind == Kinds::Data) {
        if (!packet.Message || packet.Message->size() > MaxDataBytes) {
            Protocol("Invalid payload.");
        }
        auto note = Note(ZadEziSdkNotificationKind::MessageReceived, *connection.PlayerId);
        note.Message = *packet.Message;
        Notify(std::move(note));
    } else if (packet.Kind == Kinds::Roster) {
        if (!IsAcceptableRoster(packet, *_room)) {
            Protocol("Invalid roster.");
        }
        ApplyRoster(*packet.Room);
    } else if (packet.Kind == Kinds::Kicked) {
        // The note is made before CloseRoom because Note reads the room id from _room.
        Notify(Note(ZadEziSdkNotificationKind::PlayerKicked, _playerId));
        CloseRoom();
    } else {
        Protocol("Unexpected LAN message.");
    }
}

// Compares the old and new player lists and notifies departures first, then status changes and
// entries in roster order. From A and B, both status 0, to A with status 1 and C, it reports B
// left, A changed, C entered.
void LanRoomFacade::ApplyRoster(const ZadEziRoomInfo& roster) {
    // A copy, since Notify may reset _room while the lists are still needed.
    const auto before = *_room;
    std::vector<ZadEziSdkNotification> notes;
    for (const auto& member : before.Players()) {
        if (FindMember(roster, member.PlayerId) == nullptr) {
            auto note = Note(ZadEziSdkNotificationKind::PlayerLeft, member.PlayerId);
            note.OwnerPlayerId = before.OwnerPlayerId();
            notes.push_back(std::move(note));
        }
    }
    for (const auto& member : roster.Players()) {
        const auto* earlier = FindMember(before, member.PlayerId);
        if (earlier != nullptr && earlier->CustomStatus != member.CustomStatus) {
            auto note = Note(ZadEziSdkNotificationKind::PlayerStatusChanged, member.PlayerId);
            note.Status = member.CustomStatus;
            notes.push_back(std::move(note));
        } else if (earlier == nullptr) {
            // A new member's status gets no note of its own; it comes within note.Player.
            auto note = Note(ZadEziSdkNotificationKind::PlayerEntered, member.PlayerId);
            note.Player = member;
            notes.push_back(std::move(note));
        }
    }
    for (auto& note : notes) {
        if (!_room) {
            return;  // an overflow ended the room
        }
        Notify(std::move(note));
    }
    // Without this test an overflow in the last Notify would be undone, and the closed room would
    // come back through the assignment.
    if (_room) {
        _room = roster;
    }
}

// The status goes to all members, including the one that sent it, through the roster at the end.
void LanRoomFacade::SetStatus(const std::string& playerId, std::int32_t status) {
    auto players = _room->Players();
    for (auto& player : players) {
        if (player.PlayerId == playerId) {
            player = player.WithStatus(status).WithOnline(true);
        }
    }
    _room =
        _room->WithRoomData(_room->OwnerPlayerId(), _room->RoomName(), _room->CustomProperties(), std::move(players));
    auto note = Note(ZadEziSdkNotificationKind::PlayerStatusChanged, playerId);
    note.Status = status;
    Notify(std::move(note));
    RosterToAll();
}

// Safe to call twice for one connection: the first call clears PlayerId and the second returns at
// once. EndMembership relies on this, as the later Drop of the closed connection comes here again.
void LanRoomFacade::RemoveMember(LanConnection& connection) {
    if (!_room || !connection.PlayerId) {
        return;
    }
    const auto playerId = *connection.PlayerId;
    connection.PlayerId.reset();
    using Stage = LanConnection::SessionStage;
    // The two tests are separate and depend on the order of the stages. Ending at None or
    // Answering cools the address for 30 s without holding the id; at Welcomed it does both; at
    // Synchronised it holds the id for 20 s and leaves the address free. With AwaitSessionHello
    // off the id is held and nothing is cooled.
    if (!_network.AwaitSessionHello || connection.Session >= Stage::Welcomed) {
        HoldDeparture(playerId);  // the session may still hold the player
    }
    if (_network.AwaitSessionHello && connection.Session != Stage::Synchronised) {
        _cooledAddresses[connection.RemoteIpv4()] = Now() + NeverJoinedCooldownSeconds;
    }
    // Reset after both tests above, which still need the stage the member had reached.
    connection.Session = Stage::None;
    auto players = _room->Players();
    std::erase_if(players, [&](const auto& p) { return p.PlayerId == playerId; });
    _room =
        _room->WithRoomData(_room->OwnerPlayerId(), _room->RoomName(), _room->CustomProperties(), std::move(players));
    auto note = Note(ZadEziSdkNotificationKind::PlayerLeft, playerId);
    note.OwnerPlayerId = _room->OwnerPlayerId();
    Notify(std::move(note));
    RosterToAll();
}

void LanRoomFacade::EndMembership(LanConnection& connection) {
    // Keeps the connection listed until its queue is written, while Receive already ignores its
    // packets and rosters pass it by.
    connection.Closing = true;
    RemoveMember(connection);
}

std::optional<Networking::Protocol::WireMessageKind> LanRoomFacade::SessionMessageKind(const std::string& message) {
    static const Networking::Protocol::JsonWireCodec codec;
    std::optional<Networking::Protocol::WireEnvelope> envelope;
    // The envelope may be read only after a successful decode; other text gives no kind.
    if (!codec.TryDecode(message, envelope).Success()) {
        return std::nullopt;
    }
    return envelope->Kind;
}

void LanRoomFacade::ObserveSessionAnswer(LanConnection& connection, Networking::Protocol::WireMessageKind kind) {
    using Stage = LanConnection::SessionStage;
    using Networking::Protocol::WireMessageKind;
    // A Welcome counts just as the answer to a Hello. Sent to a member still at None it changes
    // nothing, and the SessionHelloSeconds limit runs on.
    if (kind == WireMessageKind::Welcome && connection.Session == Stage::Answering) {
        connection.Session = Stage::Welcomed;
    } else if (kind == WireMessageKind::Reject && connection.Session == Stage::Answering) {
        EndMembership(connection);  // the session refused the Hello; the Reject still goes out first
    } else if (kind == WireMessageKind::Ready && connection.Session >= Stage::Answering) {
        // Accepted straight from Answering too. From here on the member's end no longer cools its
        // address.
        connection.Session = Stage::Synchronised;
    }
}

bool LanRoomFacade::TryAdmit(std::string_view playerId) {
    for (auto& connection : _connections) {
        if (connection->PlayerId == playerId && !connection->Closing && !connection->Disposed()) {
            // Raises None or Answering to Welcomed, which ends both session time limits, but
            // leaves Synchronised as it is: lowering it would cool the member's address when it
            // goes.
            if (connection->Session < LanConnection::SessionStage::Welcomed) {
                connection->Session = LanConnection::SessionStage::Welcomed;
            }
            return true;
        }
    }
    return false;
}

void LanRoomFacade::Release(std::string_view playerId) {
    if (!IsHost() || !_room) {
        return;
    }
    for (auto& connection : _connections) {
        if (connection->PlayerId == playerId && !connection->Closing && !connection->Disposed()) {
            // Copied because RemoveMember clears PlayerId, and the id is needed again for
            // LeavingId.
            const auto id = *connection->PlayerId;
            // RemoveMember can overflow the notifications and close the room, which empties
            // _connections. The plain pointer stays valid through _retired, whereas the loop's
            // reference does not, hence also the break.
            auto* leaving = connection.get();
            RemoveMember(*leaving);
            // LeavingId exempts the connection from the unjoined limit once PlayerId is gone.
            // Released at 40.0 s, it is set to closing at the first pump from 40.5 s on.
            leaving->LeavingId = id;
            leaving->LeaveAt = Now() + ReleaseGraceSeconds;
            break;
        }
    }
    // The session no longer keeps the player, so nothing is left to protect by holding its id.
    if (const auto held = _departingIds.find(playerId); held != _departingIds.end()) {
        // Has to follow the loop, because RemoveMember may have placed this hold just now. It also
        // serves players whose connection ended earlier. A cooldown of the address is not lifted
        // here.
        _departingIds.erase(held);
        std::erase_if(_departures, [&](const auto& entry) { return entry.first == playerId; });
    }
}

void LanRoomFacade::HoldDeparture(const std::string& playerId) {
    // Keeps one entry per id and appends the newest, so the list stays sorted by end time. An id
    // held at 10 s and again at 18 s is free at 38 s, not at 30 s.
    std::erase_if(_departures, [&](const auto& entry) { return entry.first == playerId; });
    _departures.emplace_back(playerId, Now() + DepartureHoldSeconds);
    _departingIds.insert(playerId);
}

void LanRoomFacade::ReleaseDepartures(double now) {
    // Looking at the front is enough, since each hold lasts equally long and new ones go to the
    // back.
    while (!_departures.empty() && now >= _departures.front().second) {
        _departingIds.erase(_departures.front().first);
        _departures.erase(_departures.begin());
    }
    for (auto it = _joinsByAddress.begin(); it != _joinsByAddress.end();) {
        auto& times = it->second;
        while (!times.empty() && now - times.front() >= DepartureHoldSeconds) {
            times.pop_front();
        }
        // Addresses without a recent join are removed, so the map does not grow with each address
        // ever seen.
        it = times.empty() ? _joinsByAddress.erase(it) : std::next(it);
    }
    std::erase_if(_cooledAddresses, [&](const auto& entry) { return now >= entry.second; });
}

// With eight joins at 0 to 7 s, a ninth at 15 s is refused; at 20 s the join from 0 s drops out
// and it passes. Refused tries are not recorded, so repeating them does not lengthen the wait.
bool LanRoomFacade::TryCountJoin(std::uint32_t address, double now) {
    auto& times = _joinsByAddress[address];
    while (!times.empty() && now - times.front() >= DepartureHoldSeconds) {
        times.pop_front();
    }
    if (times.size() >= MaxJoinsPerAddress) {
        return false;
    }
    times.push_back(now);
    return true;
}

void LanRoomFacade::RosterToAll(const LanConnection* except) {
    if (!_room) {
        return;
    }
    auto roster = LanPacket::OfKind(Kinds::Roster);
    roster.Room = *_room;
    // Collected first, since a failed QueuePacket drops its connection, which changes _connections
    // and sends a further roster from within this one.
    std::vector<LanConnection*> targets;
    for (auto& connection : _connections) {
        if (connection->PlayerId && !connection->Closing && !connection->Disposed() && connection.get() != except) {
            targets.push_back(connection.get());
        }
    }
    for (auto* connection : targets) {
        QueuePacket(*connection, roster);
    }
}

// False means that the connection has been dropped, along with its membership at a host or the
// join or room at a guest, so the caller must stop using them.
bool LanRoomFacade::QueuePacket(LanConnection& connection, const LanPacket& packet) {
    if (connection.Queue(EncodePacket(packet)).IsFaulted()) {
        Drop(&connection);
        return false;
    }
    return true;
}

void LanRoomFacade::Drop(LanConnection* connection) {
    // A connection already dropped is no longer listed, so a second call does nothing.
    const auto it = std::ranges::find_if(_connections, [&](const auto& c) { return c.get() == connection; });
    if (it == _connections.end()) {
        return;
    }
    // Moved to _retired, not destroyed, because callers up the stack still hold references to it,
    // as does the code below.
    _retired.push_back(std::move(*it));
    _connections.erase(it);
    connection->Dispose();
    // A host goes on without this peer. A guest has no other link, so its pending join fails or
    // its room ends.
    if (IsHost()) {
        RemoveMember(*connection);
    } else if (_join) {
        FailJoin(std::make_exception_ptr(Foundation::IoError("无法连接房主，请检查局域网。")));
    } else if (_room) {
        TerminalDisconnect();
    }
}

void LanRoomFacade::FailJoin(std::exception_ptr error) {
    if (!_join) {
        return;
    }
    // Taken out before CloseRoom, which cancels a join it still finds; the caller would then see a
    // cancellation in place of this error.
    auto done = std::move(_join->Done);
    _join.reset();
    CloseRoom();
    PostCompletion([done, error]() mutable { done.TrySetException(error); });
}

void LanRoomFacade::TerminalDisconnect() {
    // Closing comes first, so the Disconnected note carries an empty room id. Notifications queued
    // earlier stay ahead of it unless the queue overflows.
    CloseRoom();
    Notify(Note(ZadEziSdkNotificationKind::Disconnected, ""));
}

// Raises no notification itself; callers add the fitting one. Calling it on a closed room is
// harmless, which matters because Notify may have closed it just before.
void LanRoomFacade::CloseRoom() {
    _listener.Close();
    _discovery.Close();
    _connecting.Close();
    for (auto& connection : _connections) {
        connection->Dispose();
        // Kept alive because this can run inside a connection's own Pump callback.
        _retired.push_back(std::move(connection));
    }
    _connections.clear();
    _room.reset();
    _endpoint.reset();
    _removedIds.clear();
    _departures.clear();
    _departingIds.clear();
    _joinsByAddress.clear();
    _cooledAddresses.clear();
    _gameStarted = false;
    // A join or search still open is cancelled, so that nobody waits on it for ever.
    if (_join) {
        auto done = std::move(_join->Done);
        _join.reset();
        PostCompletion([done]() mutable { done.TrySetCanceled(); });
    }
    if (_search) {
        auto done = std::move(_search->Done);
        _search.reset();
        PostCompletion([done]() mutable { done.TrySetCanceled(); });
    }
}

ZadEziSdkNotification LanRoomFacade::Note(ZadEziSdkNotificationKind kind, std::string playerId) const {
    ZadEziSdkNotification note;
    note.Kind = kind;
    // Taken from the current room, so notes about a room have to be made before it closes.
    note.RoomId = _room ? _room->RoomId() : "";
    note.PlayerId = std::move(playerId);
    return note;
}

void LanRoomFacade::Notify(ZadEziSdkNotification notification) {
    // Estimates the memory an entry takes: 128 bytes fixed plus its text. A message of 72 bytes
    // counts as 200.
    std::int64_t size = static_cast<std::int64_t>(notification.Message.size()) + 128;
    if (notification.Player) {
        size += static_cast<std::int64_t>(notification.Player->CustomProperties.size());
    }
    // With 1048500 bytes queued, even an empty note of 128 exceeds 1048576. The room then closes
    // and a lone Disconnected replaces the whole queue, so the reader does not go on with a gap in
    // the messages.
    if (_notifications.size() >= MaxNotifications || _notificationBytes + size > MaxNotificationBytes) {
        // Counts overflows, not lost entries: a full queue of 1024 adds one.
        ++_dropped;
        CloseRoom();
        _notifications.clear();
        _notificationBytes = 0;
        ZadEziSdkNotification disconnected;
        disconnected.Kind = ZadEziSdkNotificationKind::Disconnected;
        _notificationBytes = 128;
        _notifications.emplace_back(std::move(disconnected), 128);
        return;
    }
    _notificationBytes += size;
    // The size is stored with the entry, so the same amount can be taken off when it leaves the
    // queue.
    _notifications.emplace_back(std::move(notification), size);
}

}  // namespace Quorvane::Pellowick::Networking::Lan
