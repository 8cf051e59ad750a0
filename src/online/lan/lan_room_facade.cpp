/*
 * Offers a room service on the local network, where one player's device acts as the host. Calls
 * build on one another: Initialize, then ConnectAsync, then creating, joining or searching; the
 * Require checks guard this order and their errors come back as failed tasks. Creating a room
 * opens its sockets and finishes at once, while joining and searching hand out tasks kept in _join
 * and _search with a deadline. _room and _join together tell whether the facade is taken, and
 * CloseRoom is the shared way out for leaving, disconnecting, disposing and a failed creation.
 */
#include "online/lan/lan_room_facade.hpp"

#include <algorithm>
#include <chrono>

#include "core/crypto/random.hpp"
#include "core/foundation/text.hpp"
#include "online/lan/lan_address.hpp"
#include "online/lan/lan_rules.hpp"

namespace Quorvane::Pellowick::Networking::Lan {

namespace {

using namespace ZadEzi;
using Foundation::ArgumentError;
using Foundation::InvalidOperationError;
using Foundation::IoError;
using Foundation::Threading::Task;

// Read from the steady clock, so setting the system time does not shift a deadline.
double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Overload resolution prefers this form for an exception_ptr, so a caught error is passed on as it
// is instead of being wrapped as a value.
template <class T>
Task<T> Failed(std::exception_ptr error) {
    return Task<T>::FromError(std::move(error));
}

template <class T, class E>
Task<T> Failed(E error) {
    return Task<T>::FromException(std::move(error));
}

Task<> Done() { return Foundation::Threading::CompletedTask(); }

}  // namespace

LanRoomFacade::LanRoomFacade(std::optional<ZadEziAccountInfo> account, std::string playerId, std::string compatibility,
                             std::int32_t port, LanNetworkOptions network)
    : _playerId(std::move(playerId)), _compatibility(std::move(compatibility)), _network(std::move(network)) {
    // Checked before the account is dereferenced below.
    if (!account) {
        throw Foundation::ArgumentNullError("account");
    }
    // Looks at the member _playerId because the parameter has already been moved from.
    if (Foundation::Text::IsNullOrWhiteSpace(account->OpenId()) || Foundation::Text::IsNullOrWhiteSpace(_playerId) ||
        _playerId.size() > MaxPlayerIdBytes) {
        throw InvalidOperationError("Prepared identity is required.");
    }
    // Tested at full width before the cast to 16 bits, which would turn 65537 into port 1.
    if (port < 1 || port > 65535) {
        throw Foundation::ArgumentOutOfRangeError("port", port, "LAN port must be 1..65535.");
    }
    _account = std::move(*account);
    _port = static_cast<std::uint16_t>(port);
    // The default clock counts from 0 at construction. It captures the origin by value and so does
    // not depend on this object.
    if (!_network.Clock) {
        const auto origin = SteadySeconds();
        _network.Clock = [origin] { return SteadySeconds() - origin; };
    }
    // Stands for "no interface list", so later code can call Interfaces without checking for an
    // empty function.
    if (!_network.Interfaces) {
        _network.Interfaces = [] { return std::optional<std::vector<LanInterfaceAddress>>(); };
    }
    // Has to follow the defaults above: Now calls Clock, and calling an empty std::function
    // throws.
    _lastPump = Now();
}

LanRoomFacade::~LanRoomFacade() { Dispose(); }

const Platform::OnlineRuntimeProfile& LanRoomFacade::Profile() {
    // Built on the first call and shared by all facades, so the returned reference stays valid
    // after a facade is gone.
    static const Platform::OnlineRuntimeProfile profile(
        Transport::TransportLimits(4096, 4000, 200.0, 8.0, 16, 1024, 1048576, 256, 524288, 256), 20.0, 20.0, 0.05);
    return profile;
}

bool LanRoomFacade::TryParseAddress(const std::string& text, std::string& address, std::int32_t& port,
                                    std::string& roomId) {
    const auto parsed = ParseLanAddress(text);
    // On failure the three output arguments keep their old values.
    if (!parsed) {
        return false;
    }
    address = parsed->Host;
    port = parsed->Port;
    roomId = parsed->RoomId;
    return true;
}

double LanRoomFacade::Now() const { return _network.Clock(); }

// The three checks nest: RequireRoom calls RequireConnected, which calls this one. The earliest
// missing step is therefore the one reported, and a disposed facade says so even if it was
// initialised.
void LanRoomFacade::RequireInitialized() const {
    if (_disposed) {
        throw Foundation::ObjectDisposedError("LanRoomFacade");
    }
    if (!_initialized) {
        throw InvalidOperationError("Initialize first.");
    }
}

void LanRoomFacade::RequireConnected() const {
    RequireInitialized();
    if (!_connected) {
        throw InvalidOperationError("Connect first.");
    }
}

void LanRoomFacade::RequireRoom() const {
    RequireConnected();
    if (!_room) {
        throw InvalidOperationError("No LAN room.");
    }
}

// The options are not used, and a second call changes nothing.
void LanRoomFacade::Initialize(const ZadEziRuntimeOptions&) {
    if (_disposed) {
        throw Foundation::ObjectDisposedError("LanRoomFacade");
    }
    _initialized = true;
}

RoomTask<ZadEziAccountInfo> LanRoomFacade::LoginAsync() {
    // The throw is turned into a failed task, so the caller meets the error where it awaits the
    // result.
    try {
        RequireInitialized();
    } catch (...) {
        return Failed<ZadEziAccountInfo>(std::current_exception());
    }
    return Foundation::Threading::FromResult(_account);
}

RoomTask<std::string> LanRoomFacade::ConnectAsync() {
    try {
        RequireInitialized();
    } catch (...) {
        return Failed<std::string>(std::current_exception());
    }
    // No traffic takes place here; the flag merely opens the way to the room calls.
    _connected = true;
    return Foundation::Threading::FromResult(_playerId);
}

RoomTask<ZadEziRoomInfo> LanRoomFacade::CreateRoomAsync(const ZadEziCreateRoomRequest& request) {
    try {
        RequireConnected();
        // A join still under way blocks a new room too. This check stands outside the inner try,
        // so a refused second call does not reach CloseRoom and end the room in use.
        if (_room || _join) {
            throw InvalidOperationError("Already in a room.");
        }
        if (request.MaxPlayerCount() < 1 || request.MaxPlayerCount() > MaxRoomPlayers) {
            throw ArgumentError("LAN capacity is 1–4.", "request");
        }
        // If the UDP socket cannot be opened, the TCP listener already is; CloseRoom releases what
        // was set up before the error goes on to the outer catch.
        try {
            _listener = LanSocket::Listen({_network.BindAddress, _port}, static_cast<int>(MaxUnjoinedConnections));
            // UDP uses the same number as the TCP listener. GetRoomsAsync sends its question to
            // the searcher's own _port, so both sides must be set to the same port to find each
            // other.
            _discovery = LanSocket::OpenUdp({_network.BindAddress, _port}, false);
            // With a bind address of 0 the sockets are not tied to one interface, so an address to
            // show others has to be chosen.
            const auto host =
                _network.BindAddress != 0 ? FormatIpv4(_network.BindAddress) : BestLocalAddress(_network.Interfaces());
            _endpoint = host + ":" + std::to_string(_port);
            // Set last, so a room exists only once both sockets are open. The creator is its owner
            // and first member.
            _room = ZadEziRoomInfo(
                Crypto::NewGuidHex(), _playerId, request.RoomType(), request.RoomName(), 0, request.RoomProperties(),
                request.MaxPlayerCount(),
                std::vector{ZadEziPlayerInfo{_playerId, true, request.PlayerStatus(), request.PlayerProperties()}}, "");
        } catch (...) {
            CloseRoom();
            throw;
        }
        return Foundation::Threading::FromResult(*_room);
    } catch (...) {
        return Failed<ZadEziRoomInfo>(std::current_exception());
    }
}

RoomTask<ZadEziRoomInfo> LanRoomFacade::JoinRoomAsync(const ZadEziJoinRoomRequest& request) {
    try {
        RequireConnected();
        if (_room || _join) {
            throw InvalidOperationError("Already in a room.");
        }
        const auto address = ParseLanAddress(request.RoomId);
        if (!address) {
            throw ArgumentError("请输入有效的局域网 IP 地址。", "request");
        }
        // From here LocalAddress reports the host's address instead of this device's own.
        _endpoint = address->Host + ":" + std::to_string(address->Port);
        _join.emplace();
        _join->Request = request;
        _join->ExpectedRoom = address->RoomId;
        _join->Deadline = Now() + JoinSeconds;
        // Fetched before connecting, so the task is in hand whatever FailJoin does with _join.
        auto task = _join->Done.GetTask();
        try {
            _connecting = LanSocket::StartConnect({address->Ipv4, address->Port});
        } catch (...) {
            // The failure travels through the task already fetched, and the facade's join state is
            // settled with it.
            FailJoin(std::current_exception());
        }
        return task;
    } catch (...) {
        return Failed<ZadEziRoomInfo>(std::current_exception());
    }
}

RoomTask<ZadEziRoomPage> LanRoomFacade::GetRoomsAsync(const std::string& roomType, std::int32_t, std::int32_t) {
    try {
        RequireConnected();
        // A call during a running search gets that search's task, with the room type it was
        // started with.
        if (_search) {
            return _search->Task;
        }
        // Assembled in a local and moved into _search at the end; a throw on the way leaves no
        // half-built search to block the next call.
        Search search;
        // Port 0 lets the system pick a free one, so searching does not compete for _port with a
        // room hosted on this device.
        search.Socket = LanSocket::OpenUdp({_network.BindAddress, 0}, true);
        auto nonce = Crypto::NewGuidHex();
        const auto datagram = EncodePacket(MakeDiscover(nonce));
        const auto targets =
            _network.DiscoveryTargets ? *_network.DiscoveryTargets : DiscoveryBroadcastTargets(_network.Interfaces());
        bool sent = false;
        for (const auto target : targets) {
            // The send stands to the left of || on purpose: the other way round, the first success
            // would skip the remaining targets.
            sent = search.Socket.TrySendTo(datagram, {target, _port}) || sent;
        }
        // One successful target is enough. An empty target list also ends here.
        if (!sent) {
            throw IoError("无法搜索局域网，请检查 Wi-Fi。");
        }
        search.Rows = std::make_unique<LanSearchCollector>(std::move(nonce), roomType, _compatibility);
        search.Task = search.Done.GetTask();
        search.Deadline = Now() + SearchSeconds;
        _search = std::move(search);
        return _search->Task;
    } catch (...) {
        return Failed<ZadEziRoomPage>(std::current_exception());
    }
}

RoomTask<> LanRoomFacade::UpdatePlayerStatusAsync(std::int32_t status) {
    try {
        RequireRoom();
        if (status != 0 && status != 1) {
            throw ArgumentError("Invalid ready status.", "status");
        }
        // The host changes its own status directly. A guest only sends a request and leaves its
        // copy of the room as it is.
        if (IsHost()) {
            SetStatus(_playerId, status);
            return Done();
        }
        // A guest's first connection is the one to the host.
        if (_connections.empty()) {
            throw IoError("LAN recipient disconnected.");
        }
        auto packet = LanPacket::OfKind(Kinds::Status);
        packet.Status = status;
        auto task = _connections.front()->Queue(EncodePacket(packet));
        // The connection is dropped, but the faulted task is still returned so the caller learns
        // of the failure.
        if (task.IsFaulted()) {
            Drop(_connections.front().get());
        }
        return Foundation::Threading::WhenAll(std::vector{std::move(task)});
    } catch (...) {
        return Failed<void>(std::current_exception());
    }
}

RoomTask<> LanRoomFacade::KickPlayerAsync(const std::string& playerId) {
    try {
        RequireRoom();
        if (!IsHost() || playerId == _playerId) {
            throw InvalidOperationError("Only the host may remove guests.");
        }
        // Remembered even when the player is not connected right now.
        _removedIds.insert(playerId);
        for (auto& connection : _connections) {
            // LeavingId is compared too, because a member the session has let go may still have an
            // open connection.
            const bool named = connection->PlayerId == playerId || connection->LeavingId == playerId;
            if (named && !connection->Closing && !connection->Disposed()) {
                (void)connection->Queue(EncodePacket(LanPacket::OfKind(Kinds::Kicked)));
                // Set after the notice is queued. The connection stays in the list for now, and
                // the flag keeps it from being kicked again or given further messages.
                connection->Closing = true;
                RemoveMember(*connection);
                break;
            }
        }
        // Success even if no connection matched, since the id has been recorded either way.
        return Done();
    } catch (...) {
        return Failed<void>(std::current_exception());
    }
}

RoomTask<> LanRoomFacade::SendCustomMessageAsync(const std::string& message, ZadEziRecipientMode mode,
                                                 const std::vector<std::string>& receivers) {
    return SendMessageAsync(message, mode, receivers, Transport::TransportPriority::Reliable);
}

RoomTask<> LanRoomFacade::SendMessageAsync(const std::string& message, ZadEziRecipientMode mode,
                                           const std::vector<std::string>& receivers,
                                           Transport::TransportPriority priority) {
    try {
        RequireRoom();
        // Counts the bytes of the message itself, before JSON escaping and the other packet
        // members add to them.
        if (message.size() > MaxDataBytes) {
            throw ArgumentError("LAN payload too large.", "message");
        }
        auto packet = LanPacket::OfKind(Kinds::Data);
        packet.Message = message;
        const auto body = EncodePacket(packet);
        std::optional<std::string> key;
        // Other priorities are queued without a key.
        if (priority == Transport::TransportPriority::Ephemeral) {
            key = RealtimeKey;
        }
        // Session stages matter only to a host set to wait for the session's hello; otherwise the
        // stage checks below hold nothing back.
        const bool followSession = IsHost() && _network.AwaitSessionHello;
        std::vector<Task<bool>> sends;
        std::vector<LanConnection*> refused;
        std::vector<LanConnection*> answered;  // members the session is still taking in
        for (auto& connection : _connections) {
            // A member the session let go hears only what is meant for it, until its connection closes.
            const auto& id = connection->PlayerId ? connection->PlayerId : connection->LeavingId;
            if (!id || connection->Closing || connection->Disposed() ||
                (!connection->PlayerId && mode != ZadEziRecipientMode::SelectedPlayers)) {
                continue;
            }
            const auto stage = connection->Session;
            if (mode != ZadEziRecipientMode::SelectedPlayers && followSession &&
                stage < LanConnection::SessionStage::Welcomed) {
                continue;  // no room traffic for a member the session has not welcomed
            }
            // receivers is consulted in this mode alone; in other modes its content has no effect.
            if (mode == ZadEziRecipientMode::SelectedPlayers &&
                std::find(receivers.begin(), receivers.end(), *id) == receivers.end()) {
                continue;
            }
            sends.push_back(connection->Queue(body, key));
            // Refused connections are gathered and dropped after the loop, because taking an entry
            // out of _connections here would upset the iteration.
            if (sends.back().IsFaulted()) {
                refused.push_back(connection.get());
            } else if (followSession && mode == ZadEziRecipientMode::SelectedPlayers &&
                       stage >= LanConnection::SessionStage::Answering &&
                       stage < LanConnection::SessionStage::Synchronised) {
                answered.push_back(connection.get());
            }
        }
        for (auto* connection : refused) {
            Drop(connection);
        }
        // The message is examined only if some member is still being taken in.
        const auto kind = answered.empty() ? std::nullopt : SessionMessageKind(message);
        for (auto* connection : answered) {
            // An earlier Drop or answer may have removed the connection, so its address is looked
            // up in the list before the pointer is used.
            if (kind && std::ranges::any_of(_connections, [&](const auto& c) { return c.get() == connection; })) {
                ObserveSessionAnswer(*connection, *kind);
            }
        }
        // A message to chosen players that reached nobody is an error, while one to the whole room
        // succeeds, as for a host still alone.
        if (sends.empty()) {
            if (mode == ZadEziRecipientMode::SelectedPlayers) {
                throw IoError("LAN recipient disconnected.");
            }
            return Done();
        }
        // The refused sends are still among these, so their failure reaches the caller.
        return Foundation::Threading::WhenAll(std::move(sends));
    } catch (...) {
        return Failed<void>(std::current_exception());
    }
}

RoomTask<> LanRoomFacade::LeaveRoomAsync() {
    try {
        // Asks for no room or connection, so leaving twice or without a room is not an error.
        RequireInitialized();
    } catch (...) {
        return Failed<void>(std::current_exception());
    }
    CloseRoom();
    return Done();
}

RoomTask<> LanRoomFacade::DisconnectAsync() {
    try {
        RequireInitialized();
    } catch (...) {
        return Failed<void>(std::current_exception());
    }
    CloseRoom();
    _connected = false;
    return Done();
}

bool LanRoomFacade::TryDequeueNotification(ZadEziSdkNotification& notification) {
    if (_notifications.empty()) {
        return false;
    }
    notification = std::move(_notifications.front().first);
    // Takes off the size stored with the entry when it was queued, keeping the total equal to what
    // is left. It must be read before pop_front destroys the entry.
    _notificationBytes -= _notifications.front().second;
    _notifications.pop_front();
    return true;
}

ZadEziTransportError LanRoomFacade::MapException(std::exception_ptr error, ZadEziTransportOperation) const {
    // Peels off wrappers holding a single error, such as one failed send, until the real cause
    // shows. With several inner errors the aggregate itself is mapped and gets the general network
    // text.
    while (const auto* aggregate = Foundation::ErrorAs<Foundation::AggregateError>(error)) {
        if (aggregate->InnerErrors().size() != 1) {
            break;
        }
        // Copied out first: inner lives inside the object that error keeps alive, and assigning to
        // error directly could release it during the copy.
        auto inner = aggregate->InnerErrors().front();
        error = std::move(inner);
    }
    ZadEziTransportError mapped;
    mapped.Kind = Foundation::ErrorAs<ArgumentError>(error) != nullptr ? ZadEziFailureKind::InvalidConfiguration
                                                                       : ZadEziFailureKind::Network;
    mapped.IsRetryable = true;
    if (const auto* rejected = Foundation::ErrorAs<LanRejectedError>(error)) {
        // The host's own answer: asking again at once gets the same one.
        mapped.Message = rejected->Message();
        mapped.IsRetryable = false;
    } else if (Foundation::ErrorAs<Foundation::TimeoutError>(error) != nullptr) {
        mapped.Message = "连接超时，请检查局域网和房主地址。";
    } else if (const auto* socket = Foundation::ErrorAs<LanSocketError>(error); socket && socket->IsAddressInUse()) {
        mapped.Message = "本地房间端口被占用，请关闭其他房间后重试。";
    } else {
        mapped.Message = "局域网连接失败，请检查 Wi-Fi 和房主地址。";
    }
    return mapped;
}

// The code and text are not looked at; each such error is reported as a lost, retryable
// connection.
ZadEziTransportError LanRoomFacade::MapSdkError(std::int32_t, const std::string&, ZadEziTransportOperation) const {
    return ZadEziTransportError{ZadEziFailureKind::Network, "局域网连接已断开。", true, std::nullopt};
}

void LanRoomFacade::Dispose() {
    // The destructor calls this as well, so a second run must do nothing.
    if (_disposed) {
        return;
    }
    // The queue is emptied after the room is closed, so notifications added while closing do not
    // remain.
    CloseRoom();
    _disposed = true;
    _notifications.clear();
    _notificationBytes = 0;
}

std::string LanRoomFacade::LocalAddress() const {
    // Set by creating or joining a room. Without it the address is worked out anew on each call,
    // so it follows a change of network.
    if (_endpoint) {
        return *_endpoint;
    }
    const auto host =
        _network.BindAddress != 0 ? FormatIpv4(_network.BindAddress) : BestLocalAddress(_network.Interfaces());
    return host + ":" + std::to_string(_port);
}

}  // namespace Quorvane::Pellowick::Networking::Lan
