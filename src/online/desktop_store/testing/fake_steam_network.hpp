#pragma once

// An in-process stand-in for the desktop store's network: lobbies with lobby
// and member data, friend lists, peer-to-peer connections and several signed-in
// users, each an ISteamPlatformApi. Requests are answered and events delivered
// at the user's next RunCallbacks, in order. Knobs give failure codes, held
// answers, withheld lobby data, dropped events, a bounded event queue and a
// handle-cleanup overflow on demand. Single-threaded.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "online/desktop_store/steam_platform_api.hpp"

namespace Quorvane::Pellowick::Networking::Steam::Testing {

class FakeSteamUser;

class FakeSteamNetwork final {
public:
    struct Lobby {
        std::uint64_t Id = 0;
        std::uint64_t Owner = 0;
        std::vector<std::uint64_t> Members;
        std::int32_t Limit = 0;
        SteamLobbyVisibility Visibility = SteamLobbyVisibility::Public;
        std::map<std::string, std::string> Data;
        std::map<std::uint64_t, std::map<std::string, std::string>> MemberData;
    };
    struct Link {
        std::uint64_t User = 0;  // the end's owner
        std::uint64_t Peer = 0;
        std::uint32_t Remote = 0;  // the other end's handle
        std::uint32_t ListenSocket = 0;
        bool Connected = false;
        bool Open = true;
        std::deque<std::string> Inbox;
    };

    std::shared_ptr<FakeSteamUser> AddUser(std::uint64_t id, std::string name = "player");
    void SetFriends(std::uint64_t user, std::vector<std::uint64_t> friends);
    // A lobby created directly (for directories): the owner is its only member.
    std::uint64_t AddLobby(std::uint64_t owner, std::map<std::string, std::string> data, std::int32_t limit = 4,
                           SteamLobbyVisibility visibility = SteamLobbyVisibility::Public);
    Lobby* FindLobby(std::uint64_t id);
    // The lobby the user is a member of, 0 when none.
    std::uint64_t GetFriendLobbyOf(std::uint64_t user) const;

private:
    friend class FakeSteamUser;

    FakeSteamUser* User(std::uint64_t id) const;
    void EnterLobby(Lobby& lobby, std::uint64_t user);
    void ExitLobby(std::uint64_t lobbyId, std::uint64_t user);
    void EventToMembers(const Lobby& lobby, SteamApiEventKind kind);
    std::uint32_t NewHandle() { return ++_nextHandle; }

    std::map<std::uint64_t, std::weak_ptr<FakeSteamUser>> _users;
    std::map<std::uint64_t, std::vector<std::uint64_t>> _friends;
    std::map<std::uint64_t, Lobby> _lobbies;
    std::map<std::uint32_t, Link> _links;
    std::uint64_t _nextLobby = 9000;
    std::uint32_t _nextHandle = 100;
};

class FakeSteamUser final : public ISteamPlatformApi {
public:
    FakeSteamUser(FakeSteamNetwork& network, std::uint64_t id, std::string name)
        : _network(network), _id(id), _name(std::move(name)) {}

    // Knobs.
    bool LoggedOn = true;
    bool OverlayEnabled = true;
    // Requests stay unanswered while set; clearing it answers them at the next RunCallbacks.
    bool HoldRequests = false;
    // The result code of the next create (general result) or join (enter response); none answers normally.
    std::optional<std::int32_t> NextCreateResult;
    std::optional<std::int32_t> NextJoinResult;
    // Lobbies whose data requests are never answered.
    std::set<std::uint64_t> WithheldLobbyData;
    // Most events waiting to be taken; later ones are dropped and counted.
    std::size_t EventCapacity = 100000;
    bool CleanupOverflow = false;
    std::optional<std::int32_t> SendResult;
    // Lobby data writes are refused.
    bool RefuseLobbyData = false;

    void DropEvents(std::int32_t count) { _dropped += count; }
    void QueueEvent(const SteamApiEvent& event) { _arrivingEvents.push_back(event); }
    // This user's connection handle towards the peer, 0 when none.
    std::uint32_t ConnectionTo(std::uint64_t peer) const;
    std::int32_t StartCount() const noexcept { return _starts; }
    bool IsShutDown() const noexcept { return _shutdown; }
    std::uint64_t Id() const noexcept { return _id; }
    const std::vector<std::uint64_t>& LeftLobbies() const noexcept { return _left; }
    std::size_t OpenHandleCount() const;

    std::int32_t PendingRequestCount() override { return static_cast<std::int32_t>(_requests.size()); }
    std::int32_t DroppedEventCount() override { return _dropped; }
    bool CleanupOverflowed() override { return CleanupOverflow; }
    bool IsLoggedOn() override { return LoggedOn; }
    std::uint64_t LocalUserId() override { return _id; }
    std::string PersonaName() override { return _name; }
    void Start(std::uint32_t appId) override;
    void Shutdown() override { _shutdown = true; }
    void RunCallbacks() override;
    bool TryTakeCompletion(SteamApiCompletion& completion) override;
    bool TryTakeEvent(SteamApiEvent& event) override;
    bool TryTakeRejectedConnection(std::uint32_t& handle) override;
    void CreateLobby(std::int64_t requestId, SteamLobbyVisibility visibility, std::int32_t maxMembers) override;
    void JoinLobby(std::int64_t requestId, std::uint64_t lobbyId) override;
    void RequestLobbyList(std::int64_t requestId, const SteamLobbyFilters& filters) override;
    void CancelDirectoryRequest(std::int64_t requestId) override;
    std::uint64_t GetLobbyByIndex(std::int32_t index) override;
    bool RequestLobbyData(std::int64_t requestId, std::uint64_t lobbyId) override;
    void LeaveLobby(std::uint64_t lobbyId) override;
    std::uint64_t GetLobbyOwner(std::uint64_t lobbyId) override;
    std::vector<std::uint64_t> GetLobbyMembers(std::uint64_t lobbyId) override;
    std::int32_t GetLobbyMemberLimit(std::uint64_t lobbyId) override;
    std::int32_t GetLobbyMemberCount(std::uint64_t lobbyId) override;
    std::string GetLobbyData(std::uint64_t lobbyId, const std::string& key) override;
    bool SetLobbyData(std::uint64_t lobbyId, const std::string& key, const std::string& value) override;
    std::string GetMemberData(std::uint64_t lobbyId, std::uint64_t memberId, const std::string& key) override;
    void SetMemberData(std::uint64_t lobbyId, const std::string& key, const std::string& value) override;
    std::vector<std::uint64_t> GetFriends() override;
    std::uint64_t GetFriendLobby(std::uint64_t friendId, std::uint32_t appId) override;
    std::uint32_t CreateListenSocket() override;
    std::uint32_t Connect(std::uint64_t peerId) override;
    std::int32_t Accept(std::uint32_t connection) override;
    void CloseConnection(std::uint32_t connection) override;
    void CloseListenSocket(std::uint32_t listenSocket) override;
    std::int32_t Send(std::uint32_t connection, const std::string& bytes,
                      Transport::TransportPriority priority) override;
    std::vector<std::string> Receive(std::uint32_t connection, std::int32_t maxBytes) override;
    bool TryGetPing(std::uint32_t connection, std::int32_t& milliseconds) override;
    bool IsOverlayEnabled() override { return OverlayEnabled; }
    void Invite(std::uint64_t lobbyId) override { _invited.push_back(lobbyId); }

    const std::vector<std::uint64_t>& Invited() const noexcept { return _invited; }

private:
    friend class FakeSteamNetwork;

    struct Request {
        std::int64_t Id = 0;
        std::function<SteamApiCompletion()> Answer;
    };

    void ConnectionEvent(std::uint32_t handle, SteamConnectionState state, std::int32_t rawCode = 0);

    FakeSteamNetwork& _network;
    std::uint64_t _id;
    std::string _name;
    std::deque<Request> _requests;
    std::deque<SteamApiCompletion> _completions;
    std::deque<SteamApiEvent> _arrivingEvents;
    std::deque<SteamApiEvent> _events;
    std::deque<std::uint32_t> _rejected;
    std::vector<std::uint64_t> _lastList;
    std::vector<std::uint64_t> _left;
    std::vector<std::uint64_t> _invited;
    std::uint32_t _listen = 0;
    std::int32_t _dropped = 0;
    std::int32_t _starts = 0;
    bool _shutdown = false;
};

}  // namespace Quorvane::Pellowick::Networking::Steam::Testing
