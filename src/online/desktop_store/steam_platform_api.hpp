#pragma once

// The seam between the lobby session and the desktop store's client: the calls
// the session makes, the records they hand back and the session's tuning. A
// build with the store's client supplies an implementation; every other build
// constructs the session without one. Ids are the store's unsigned 64-bit user
// and lobby ids; connection and listen-socket handles are unsigned 32-bit, 0
// meaning none. Every member is called on the session's owning thread only and
// may raise.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/runtime/transport/transport_types.hpp"

namespace Quorvane::Pellowick::Networking::Steam {

enum class SteamLobbyVisibility : std::int32_t { Public = 0, Invisible = 1 };
enum class SteamApiOperation : std::int32_t { CreateLobby = 0, JoinLobby = 1, ListLobbies = 2 };
enum class SteamApiEventKind : std::int32_t {
    LobbyChanged = 0,
    LobbyDataChanged = 1,
    ConnectionChanged = 2,
    Disconnected = 3,
    Invitation = 4,
};
enum class SteamConnectionState : std::int32_t { None = 0, Connecting = 1, Connected = 2, Closed = 3 };

// Answers one asynchronous request. ResultCode 1 is success (for a join it is the lobby enter response).
struct SteamApiCompletion {
    std::int64_t RequestId = 0;
    SteamApiOperation Operation = SteamApiOperation::CreateLobby;
    bool Failed = false;
    std::int32_t ResultCode = 0;
    std::uint64_t LobbyId = 0;
    std::int32_t LobbyCount = 0;
};

// Something that happened without a request, or the answer to a lobby data request.
struct SteamApiEvent {
    SteamApiEventKind Kind = SteamApiEventKind::LobbyChanged;
    std::uint64_t LobbyId = 0;
    bool Success = false;
    std::uint64_t PeerId = 0;
    std::uint32_t Connection = 0;
    std::uint32_t ListenSocket = 0;
    SteamConnectionState ConnectionState = SteamConnectionState::None;
    std::int32_t RawCode = 0;
    std::int64_t RequestId = 0;
};

using SteamLobbyFilters = std::map<std::string, std::string, std::less<>>;

// The session's tuning; validated at construction.
class SteamSessionOptions final {
public:
    static constexpr std::size_t MaxProductKeyBytes = 128;
    static constexpr std::int32_t MaxWireBudget = 2048;

    // Raises ArgumentError "productKey" for a blank key or one over 128 UTF-8 bytes, and
    // ArgumentOutOfRangeError naming the parameter for every other value out of its range.
    SteamSessionOptions(std::string productKey, std::int32_t maxWireUtf8Bytes, double roomTimeoutSeconds,
                        double directoryTimeoutSeconds, double friendDataTimeoutSeconds,
                        std::int32_t notificationCapacity, std::int32_t notificationByteCapacity);

    // The session's defaults around a product key.
    static SteamSessionOptions ForProduct(std::string productKey);

    const std::string& ProductKey() const noexcept { return _productKey; }
    std::int32_t MaxWireUtf8Bytes() const noexcept { return _maxWireUtf8Bytes; }
    double RoomTimeoutSeconds() const noexcept { return _roomTimeoutSeconds; }
    double DirectoryTimeoutSeconds() const noexcept { return _directoryTimeoutSeconds; }
    double FriendDataTimeoutSeconds() const noexcept { return _friendDataTimeoutSeconds; }
    std::int32_t NotificationCapacity() const noexcept { return _notificationCapacity; }
    std::int32_t NotificationByteCapacity() const noexcept { return _notificationByteCapacity; }

private:
    std::string _productKey;
    std::int32_t _maxWireUtf8Bytes;
    double _roomTimeoutSeconds;
    double _directoryTimeoutSeconds;
    double _friendDataTimeoutSeconds;
    std::int32_t _notificationCapacity;
    std::int32_t _notificationByteCapacity;
};

class ISteamPlatformApi {
public:
    virtual ~ISteamPlatformApi() = default;

    // Create, join and list requests still unanswered.
    virtual std::int32_t PendingRequestCount() = 0;
    // Completions and events dropped so far; never decreases.
    virtual std::int32_t DroppedEventCount() = 0;
    // True once handles told to close can no longer be released.
    virtual bool CleanupOverflowed() = 0;
    virtual bool IsLoggedOn() = 0;
    virtual std::uint64_t LocalUserId() = 0;
    virtual std::string PersonaName() = 0;
    virtual void Start(std::uint32_t appId) = 0;
    virtual void Shutdown() = 0;
    virtual void RunCallbacks() = 0;
    virtual bool TryTakeCompletion(SteamApiCompletion& completion) = 0;
    virtual bool TryTakeEvent(SteamApiEvent& event) = 0;
    // An incoming connection that could not be reported because the event queue was full.
    virtual bool TryTakeRejectedConnection(std::uint32_t& handle) = 0;
    virtual void CreateLobby(std::int64_t requestId, SteamLobbyVisibility visibility, std::int32_t maxMembers) = 0;
    virtual void JoinLobby(std::int64_t requestId, std::uint64_t lobbyId) = 0;
    virtual void RequestLobbyList(std::int64_t requestId, const SteamLobbyFilters& filters) = 0;
    virtual void CancelDirectoryRequest(std::int64_t requestId) = 0;
    virtual std::uint64_t GetLobbyByIndex(std::int32_t index) = 0;
    virtual bool RequestLobbyData(std::int64_t requestId, std::uint64_t lobbyId) = 0;
    virtual void LeaveLobby(std::uint64_t lobbyId) = 0;
    virtual std::uint64_t GetLobbyOwner(std::uint64_t lobbyId) = 0;
    virtual std::vector<std::uint64_t> GetLobbyMembers(std::uint64_t lobbyId) = 0;
    virtual std::int32_t GetLobbyMemberLimit(std::uint64_t lobbyId) = 0;
    virtual std::int32_t GetLobbyMemberCount(std::uint64_t lobbyId) = 0;
    virtual std::string GetLobbyData(std::uint64_t lobbyId, const std::string& key) = 0;
    virtual bool SetLobbyData(std::uint64_t lobbyId, const std::string& key, const std::string& value) = 0;
    virtual std::string GetMemberData(std::uint64_t lobbyId, std::uint64_t memberId, const std::string& key) = 0;
    virtual void SetMemberData(std::uint64_t lobbyId, const std::string& key, const std::string& value) = 0;
    virtual std::vector<std::uint64_t> GetFriends() = 0;
    virtual std::uint64_t GetFriendLobby(std::uint64_t friendId, std::uint32_t appId) = 0;
    virtual std::uint32_t CreateListenSocket() = 0;
    virtual std::uint32_t Connect(std::uint64_t peerId) = 0;
    // 1 means accepted.
    virtual std::int32_t Accept(std::uint32_t connection) = 0;
    virtual void CloseConnection(std::uint32_t connection) = 0;
    virtual void CloseListenSocket(std::uint32_t listenSocket) = 0;
    // 1 means queued; anything else is the store's result code.
    virtual std::int32_t Send(std::uint32_t connection, const std::string& bytes,
                              Transport::TransportPriority priority) = 0;
    virtual std::vector<std::string> Receive(std::uint32_t connection, std::int32_t maxBytes) = 0;
    virtual bool TryGetPing(std::uint32_t connection, std::int32_t& milliseconds) = 0;
    virtual bool IsOverlayEnabled() = 0;
    virtual void Invite(std::uint64_t lobbyId) = 0;
};

}  // namespace Quorvane::Pellowick::Networking::Steam
