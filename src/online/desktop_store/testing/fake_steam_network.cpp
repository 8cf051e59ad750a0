/*
 * Simulates signed-in users that share one set of lobbies and connection ends in memory. Create,
 * join and list calls are queued as closures that RunCallbacks runs, so they see the state at
 * answer time, not at call time. Events wait in _arrivingEvents until the receiving user's own
 * RunCallbacks moves them to _events, from where TryTakeEvent hands them out. Data writes,
 * leaving, connecting and sending change the shared maps at once, and the events they cause arrive
 * later. A connection is two Link entries, one per end, that name each other through Remote.
 */
#include "online/desktop_store/testing/fake_steam_network.hpp"

#include <algorithm>
#include <utility>

namespace Quorvane::Pellowick::Networking::Steam::Testing {

namespace {

// Doubles as the success code of a join, whose failures use the Enter codes below.
constexpr std::int32_t ResultOk = 1;
constexpr std::int32_t ResultNoConnection = 3;
constexpr std::int32_t EnterDoesNotExist = 2;
constexpr std::int32_t EnterFull = 4;
constexpr std::int32_t FakePingMilliseconds = 25;

}  // namespace

// The network keeps a weak pointer, so the caller's shared_ptr keeps the user alive; once it is
// gone, User(id) gives null and events for that id are skipped. The user refers back to this
// network, which must outlive it. Adding an id again replaces the earlier entry.
std::shared_ptr<FakeSteamUser> FakeSteamNetwork::AddUser(std::uint64_t id, std::string name) {
    auto user = std::make_shared<FakeSteamUser>(*this, id, std::move(name));
    _users[id] = user;
    return user;
}

void FakeSteamNetwork::SetFriends(std::uint64_t user, std::vector<std::uint64_t> friends) {
    _friends[user] = std::move(friends);
}

// Queues no event, and the owner need not be a registered user. Ids count up from 9001.
std::uint64_t FakeSteamNetwork::AddLobby(std::uint64_t owner, std::map<std::string, std::string> data,
                                         std::int32_t limit, SteamLobbyVisibility visibility) {
    Lobby lobby;
    lobby.Id = ++_nextLobby;
    lobby.Owner = owner;
    lobby.Members = {owner};
    lobby.Limit = limit;
    lobby.Visibility = visibility;
    lobby.Data = std::move(data);
    const auto id = lobby.Id;
    _lobbies.emplace(id, std::move(lobby));
    return id;
}

// The pointer goes into the map: adding other lobbies leaves it valid, but ExitLobby ends its life
// when the last member leaves.
FakeSteamNetwork::Lobby* FakeSteamNetwork::FindLobby(std::uint64_t id) {
    const auto found = _lobbies.find(id);
    return found == _lobbies.end() ? nullptr : &found->second;
}

// A user in several lobbies is reported in the one with the lowest id, since the map is ordered by
// id.
std::uint64_t FakeSteamNetwork::GetFriendLobbyOf(std::uint64_t user) const {
    for (const auto& [id, lobby] : _lobbies) {
        if (std::ranges::find(lobby.Members, user) != lobby.Members.end()) {
            return id;
        }
    }
    return 0;
}

// The temporary lock ends with this call, so the raw pointer is good only while someone else still
// owns the user.
FakeSteamUser* FakeSteamNetwork::User(std::uint64_t id) const {
    const auto found = _users.find(id);
    if (found == _users.end()) {
        return nullptr;
    }
    return found->second.lock().get();
}

void FakeSteamNetwork::EventToMembers(const Lobby& lobby, SteamApiEventKind kind) {
    for (const auto member : lobby.Members) {
        if (auto* user = User(member)) {
            SteamApiEvent event;
            event.Kind = kind;
            event.LobbyId = lobby.Id;
            event.Success = true;
            user->QueueEvent(event);
        }
    }
}

// Adds the member before sending, so the newcomer gets the event too. It checks neither limit nor
// duplicates; JoinLobby does that first.
void FakeSteamNetwork::EnterLobby(Lobby& lobby, std::uint64_t user) {
    lobby.Members.push_back(user);
    EventToMembers(lobby, SteamApiEventKind::LobbyChanged);
}

// The leaver is removed first and so gets no event. With members 1, 2, 3 and owner 1, the exit of
// 1 makes 2 the owner, and 2 and 3 are told.
void FakeSteamNetwork::ExitLobby(std::uint64_t lobbyId, std::uint64_t user) {
    auto* lobby = FindLobby(lobbyId);
    if (lobby == nullptr || std::ranges::find(lobby->Members, user) == lobby->Members.end()) {
        return;
    }
    std::erase(lobby->Members, user);
    lobby->MemberData.erase(user);
    if (lobby->Members.empty()) {
        // The erase destroys what lobby points to, so nothing below may run.
        _lobbies.erase(lobbyId);
        return;
    }
    if (lobby->Owner == user) {
        lobby->Owner = lobby->Members.front();
    }
    EventToMembers(*lobby, SteamApiEventKind::LobbyChanged);
}

// Finds a closed end as well, because it stays in the map until its own user closes it. With
// several links to the peer, the lowest handle wins.
std::uint32_t FakeSteamUser::ConnectionTo(std::uint64_t peer) const {
    for (const auto& [handle, link] : _network._links) {
        if (link.User == _id && link.Peer == peer) {
            return handle;
        }
    }
    return 0;
}

// Counts ends this user has not closed itself, including those the peer has already closed. The
// listen socket is not counted.
std::size_t FakeSteamUser::OpenHandleCount() const {
    return static_cast<std::size_t>(
        std::ranges::count_if(_network._links, [&](const auto& entry) { return entry.second.User == _id; }));
}

void FakeSteamUser::Start(std::uint32_t) {
    ++_starts;
    _shutdown = false;
}

// Answers requests before delivering events, so an event that an answer causes for this user, such
// as its own entry into a lobby, arrives in the same call. HoldRequests delays only the requests;
// events still flow.
void FakeSteamUser::RunCallbacks() {
    if (!HoldRequests) {
        while (!_requests.empty()) {
            auto request = std::move(_requests.front());
            _requests.pop_front();
            _completions.push_back(request.Answer());
        }
    }
    while (!_arrivingEvents.empty()) {
        auto event = _arrivingEvents.front();
        _arrivingEvents.pop_front();
        // The limit covers events not yet taken. With EventCapacity 2 and an empty _events, three
        // arrivals leave two waiting and raise _dropped by one.
        if (_events.size() >= EventCapacity) {
            ++_dropped;
            // A lost incoming connection would leave its handle unknown to the user, so the handle
            // is passed on through TryTakeRejectedConnection. Outgoing ends have ListenSocket 0
            // and are only counted, as Connect already returned their handle.
            if (event.Kind == SteamApiEventKind::ConnectionChanged &&
                event.ConnectionState == SteamConnectionState::Connecting && event.ListenSocket != 0) {
                _rejected.push_back(event.Connection);
            }
            continue;
        }
        _events.push_back(event);
    }
}

bool FakeSteamUser::TryTakeCompletion(SteamApiCompletion& completion) {
    if (_completions.empty()) {
        return false;
    }
    completion = _completions.front();
    _completions.pop_front();
    return true;
}

bool FakeSteamUser::TryTakeEvent(SteamApiEvent& event) {
    if (_events.empty()) {
        return false;
    }
    event = _events.front();
    _events.pop_front();
    return true;
}

bool FakeSteamUser::TryTakeRejectedConnection(std::uint32_t& handle) {
    if (_rejected.empty()) {
        return false;
    }
    handle = _rejected.front();
    _rejected.pop_front();
    return true;
}

void FakeSteamUser::CreateLobby(std::int64_t requestId, SteamLobbyVisibility visibility, std::int32_t maxMembers) {
    // Taken when the call is made, so the knob affects one request and can't change one already
    // held. Any forced code, even ResultOk, creates no lobby and leaves LobbyId 0.
    const auto forced = std::exchange(NextCreateResult, std::nullopt);
    _requests.push_back({requestId, [this, requestId, visibility, maxMembers, forced] {
                             SteamApiCompletion completion{
                                 requestId, SteamApiOperation::CreateLobby, false, forced.value_or(ResultOk), 0, 0};
                             if (!forced) {
                                 completion.LobbyId = _network.AddLobby(_id, {}, maxMembers, visibility);
                             }
                             return completion;
                         }});
}

void FakeSteamUser::JoinLobby(std::int64_t requestId, std::uint64_t lobbyId) {
    const auto forced = std::exchange(NextJoinResult, std::nullopt);
    _requests.push_back({requestId, [this, requestId, lobbyId, forced] {
                             SteamApiCompletion completion{
                                 requestId, SteamApiOperation::JoinLobby, false, ResultOk, lobbyId, 0};
                             auto* lobby = _network.FindLobby(lobbyId);
                             // The order of the checks matters: a forced code wins over everything
                             // and enters nobody, and membership is tested before the limit, so a
                             // member who rejoins a full lobby gets ResultOk without a second
                             // entry. A newcomer to a lobby with 4 members and Limit 4 gets
                             // EnterFull.
                             if (forced) {
                                 completion.ResultCode = *forced;
                             } else if (lobby == nullptr) {
                                 completion.ResultCode = EnterDoesNotExist;
                             } else if (std::ranges::find(lobby->Members, _id) != lobby->Members.end()) {
                                 completion.ResultCode = ResultOk;
                             } else if (static_cast<std::int32_t>(lobby->Members.size()) >= lobby->Limit) {
                                 completion.ResultCode = EnterFull;
                             } else {
                                 _network.EnterLobby(*lobby, _id);
                             }
                             return completion;
                         }});
}

void FakeSteamUser::RequestLobbyList(std::int64_t requestId, const SteamLobbyFilters& filters) {
    _requests.push_back({requestId, [this, requestId, filters] {
                             // The list is replaced when the answer is made, so GetLobbyByIndex
                             // goes on reading the previous result until then.
                             _lastList.clear();
                             for (const auto& [id, listed] : _network._lobbies) {
                                 const auto& lobby = listed;
                                 // Every filter must equal the lobby's value, and a missing key
                                 // fails. With no filters, each public lobby matches, full ones
                                 // included.
                                 const bool matches = std::ranges::all_of(filters, [&](const auto& filter) {
                                     const auto value = lobby.Data.find(filter.first);
                                     return value != lobby.Data.end() && value->second == filter.second;
                                 });
                                 if (lobby.Visibility == SteamLobbyVisibility::Public && matches) {
                                     _lastList.push_back(id);
                                 }
                             }
                             return SteamApiCompletion{requestId, SteamApiOperation::ListLobbies,
                                                       false,     ResultOk,
                                                       0,         static_cast<std::int32_t>(_lastList.size())};
                         }});
}

// Removes the request before it can be answered, and its data events from both queues. A
// completion already made stays in _completions, and data events sent to members by writes are
// told apart by RequestId.
void FakeSteamUser::CancelDirectoryRequest(std::int64_t requestId) {
    std::erase_if(_requests, [&](const Request& request) { return request.Id == requestId; });
    const auto answers = [&](const SteamApiEvent& event) {
        return event.Kind == SteamApiEventKind::LobbyDataChanged && event.RequestId == requestId;
    };
    std::erase_if(_arrivingEvents, answers);
    std::erase_if(_events, answers);
}

std::uint64_t FakeSteamUser::GetLobbyByIndex(std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < _lastList.size() ? _lastList[index] : 0;
}

bool FakeSteamUser::RequestLobbyData(std::int64_t requestId, std::uint64_t lobbyId) {
    // Reports the request as accepted although no event will follow, which lets a test exercise a
    // wait that gets no answer.
    if (WithheldLobbyData.contains(lobbyId)) {
        return true;
    }
    SteamApiEvent event;
    event.Kind = SteamApiEventKind::LobbyDataChanged;
    event.LobbyId = lobbyId;
    // Whether the lobby exists is settled here, not at delivery. The answer goes straight to the
    // event queue, so HoldRequests does not delay it and PendingRequestCount does not include it.
    event.Success = _network.FindLobby(lobbyId) != nullptr;
    event.RequestId = requestId;
    QueueEvent(event);
    return true;
}

void FakeSteamUser::LeaveLobby(std::uint64_t lobbyId) {
    // Recorded even when the user is not in the lobby, so LeftLobbies shows the calls made.
    _left.push_back(lobbyId);
    _network.ExitLobby(lobbyId, _id);
}

std::uint64_t FakeSteamUser::GetLobbyOwner(std::uint64_t lobbyId) {
    const auto* lobby = _network.FindLobby(lobbyId);
    return lobby ? lobby->Owner : 0;
}

std::vector<std::uint64_t> FakeSteamUser::GetLobbyMembers(std::uint64_t lobbyId) {
    const auto* lobby = _network.FindLobby(lobbyId);
    return lobby ? lobby->Members : std::vector<std::uint64_t>{};
}

std::int32_t FakeSteamUser::GetLobbyMemberLimit(std::uint64_t lobbyId) {
    const auto* lobby = _network.FindLobby(lobbyId);
    return lobby ? lobby->Limit : 0;
}

std::int32_t FakeSteamUser::GetLobbyMemberCount(std::uint64_t lobbyId) {
    const auto* lobby = _network.FindLobby(lobbyId);
    return lobby ? static_cast<std::int32_t>(lobby->Members.size()) : 0;
}

std::string FakeSteamUser::GetLobbyData(std::uint64_t lobbyId, const std::string& key) {
    const auto* lobby = _network.FindLobby(lobbyId);
    if (lobby == nullptr) {
        return "";
    }
    const auto value = lobby->Data.find(key);
    return value == lobby->Data.end() ? "" : value->second;
}

// Just the current owner may write, so the right moves with ownership in ExitLobby. Each accepted
// write tells all members, the writer included, even if the value is unchanged.
bool FakeSteamUser::SetLobbyData(std::uint64_t lobbyId, const std::string& key, const std::string& value) {
    auto* lobby = _network.FindLobby(lobbyId);
    if (lobby == nullptr || lobby->Owner != _id || RefuseLobbyData) {
        return false;
    }
    lobby->Data[key] = value;
    _network.EventToMembers(*lobby, SteamApiEventKind::LobbyDataChanged);
    return true;
}

std::string FakeSteamUser::GetMemberData(std::uint64_t lobbyId, std::uint64_t memberId, const std::string& key) {
    const auto* lobby = _network.FindLobby(lobbyId);
    if (lobby == nullptr) {
        return "";
    }
    const auto member = lobby->MemberData.find(memberId);
    if (member == lobby->MemberData.end()) {
        return "";
    }
    const auto value = member->second.find(key);
    return value == member->second.end() ? "" : value->second;
}

// Writes under this user's own id only. The values vanish when the user leaves, and the change is
// reported with the same event kind as lobby data.
void FakeSteamUser::SetMemberData(std::uint64_t lobbyId, const std::string& key, const std::string& value) {
    auto* lobby = _network.FindLobby(lobbyId);
    if (lobby == nullptr || std::ranges::find(lobby->Members, _id) == lobby->Members.end()) {
        return;
    }
    lobby->MemberData[_id][key] = value;
    _network.EventToMembers(*lobby, SteamApiEventKind::LobbyDataChanged);
}

std::vector<std::uint64_t> FakeSteamUser::GetFriends() {
    const auto found = _network._friends.find(_id);
    return found == _network._friends.end() ? std::vector<std::uint64_t>{} : found->second;
}

std::uint64_t FakeSteamUser::GetFriendLobby(std::uint64_t friendId, std::uint32_t) {
    return _network.GetFriendLobbyOf(friendId);
}

// Shares its counter with connection handles, so the two never have the same number. Another call
// replaces the old socket.
std::uint32_t FakeSteamUser::CreateListenSocket() {
    _listen = _network.NewHandle();
    return _listen;
}

// The event goes to the user who owns the handle's end, not to the caller, so one side can report
// for both. The link must still be in the map.
void FakeSteamUser::ConnectionEvent(std::uint32_t handle, SteamConnectionState state, std::int32_t rawCode) {
    const auto link = _network._links.find(handle);
    if (link == _network._links.end()) {
        return;
    }
    if (auto* owner = _network.User(link->second.User)) {
        SteamApiEvent event;
        event.Kind = SteamApiEventKind::ConnectionChanged;
        event.PeerId = link->second.Peer;
        event.Connection = handle;
        event.ListenSocket = link->second.ListenSocket;
        event.ConnectionState = state;
        event.RawCode = rawCode;
        owner->QueueEvent(event);
    }
}

std::uint32_t FakeSteamUser::Connect(std::uint64_t peerId) {
    auto* target = _network.User(peerId);
    if (target == nullptr || peerId == _id) {
        return 0;
    }
    const auto local = _network.NewHandle();
    const auto remote = _network.NewHandle();
    // This end has ListenSocket 0, which marks it as outgoing. If the target's listen socket was
    // the first handle, 101, this end is 102 and the other 103.
    _network._links[local] = {_id, peerId, remote, 0, false, true, {}};
    // Without a listener the caller still gets a handle, already closed, and has to release it
    // with CloseConnection. No link is made for the other end.
    if (target->_listen == 0) {
        _network._links[local].Open = false;
        ConnectionEvent(local, SteamConnectionState::Closed, 1001);
        return local;
    }
    _network._links[remote] = {peerId, _id, local, target->_listen, false, true, {}};
    ConnectionEvent(local, SteamConnectionState::Connecting);
    ConnectionEvent(remote, SteamConnectionState::Connecting);
    return local;
}

std::int32_t FakeSteamUser::Accept(std::uint32_t connection) {
    const auto link = _network._links.find(connection);
    if (link == _network._links.end() || link->second.User != _id || link->second.Connected || !link->second.Open) {
        return ResultNoConnection;
    }
    const auto remote = _network._links.find(link->second.Remote);
    if (remote == _network._links.end()) {
        return ResultNoConnection;
    }
    link->second.Connected = true;
    remote->second.Connected = true;
    ConnectionEvent(connection, SteamConnectionState::Connected);
    ConnectionEvent(remote->first, SteamConnectionState::Connected);
    return ResultOk;
}

// Erases only the caller's end. The peer's stays, marked closed, with its Inbox still readable,
// until the peer closes it too; that second close finds no remote and just erases.
void FakeSteamUser::CloseConnection(std::uint32_t connection) {
    const auto link = _network._links.find(connection);
    if (link == _network._links.end() || link->second.User != _id) {
        return;
    }
    const auto remote = _network._links.find(link->second.Remote);
    if (remote != _network._links.end() && remote->second.Open) {
        remote->second.Open = false;
        remote->second.Connected = false;
        ConnectionEvent(remote->first, SteamConnectionState::Closed, 1000);
    }
    _network._links.erase(link);
}

void FakeSteamUser::CloseListenSocket(std::uint32_t listenSocket) {
    if (listenSocket != _listen) {
        return;
    }
    _listen = 0;
    // Handles are collected first because CloseConnection erases from _links, which would
    // invalidate the loop's iterator. Accepted connections are left open.
    std::vector<std::uint32_t> incoming;
    for (const auto& [handle, link] : _network._links) {
        if (link.User == _id && link.ListenSocket == listenSocket && !link.Connected) {
            incoming.push_back(handle);
        }
    }
    for (const auto handle : incoming) {
        CloseConnection(handle);
    }
}

std::int32_t FakeSteamUser::Send(std::uint32_t connection, const std::string& bytes, Transport::TransportPriority) {
    // Unlike the Next knobs, this one stays set until the test clears it, and the message is not
    // delivered even if the code is ResultOk.
    if (SendResult) {
        return *SendResult;
    }
    const auto link = _network._links.find(connection);
    if (link == _network._links.end() || link->second.User != _id || !link->second.Connected) {
        return ResultNoConnection;
    }
    const auto remote = _network._links.find(link->second.Remote);
    if (remote == _network._links.end() || !remote->second.Open) {
        return ResultNoConnection;
    }
    // Lands in the peer's Inbox at once, without waiting for RunCallbacks or counting towards
    // EventCapacity.
    remote->second.Inbox.push_back(bytes);
    return ResultOk;
}

// Hands over all waiting messages in sending order, whatever the size argument. It does not ask
// for Connected, so messages sent before the peer closed can still be read.
std::vector<std::string> FakeSteamUser::Receive(std::uint32_t connection, std::int32_t) {
    const auto link = _network._links.find(connection);
    if (link == _network._links.end() || link->second.User != _id) {
        return {};
    }
    std::vector<std::string> messages(link->second.Inbox.begin(), link->second.Inbox.end());
    link->second.Inbox.clear();
    return messages;
}

bool FakeSteamUser::TryGetPing(std::uint32_t connection, std::int32_t& milliseconds) {
    const auto link = _network._links.find(connection);
    if (link == _network._links.end() || link->second.User != _id || !link->second.Connected) {
        return false;
    }
    milliseconds = FakePingMilliseconds;
    return true;
}

}  // namespace Quorvane::Pellowick::Networking::Steam::Testing
