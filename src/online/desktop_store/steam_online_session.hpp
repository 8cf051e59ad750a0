#pragma once

// The desktop store's platform session and, at the same time, the room facade
// over its lobbies. The creator of a lobby is the room's host and the lobby's
// owner; it opens a listen socket and every guest opens one connection to it,
// so guests talk only to the host. The room's description lives in lobby data,
// each member's readiness and properties in member data, a kick in a lobby
// data marker. Everything runs on the thread that started the session and
// advances in Pump; room and directory tasks complete there.

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/foundation/scheduling/monotonic_clock.hpp"
#include "core/foundation/threading/task.hpp"
#include "core/runtime/transport/wire_transport.hpp"
#include "online/desktop_store/steam_platform_api.hpp"
#include "online/rooms/contract/invite_inbox.hpp"
#include "online/rooms/contract/room_facade.hpp"

namespace Quorvane::Pellowick::Networking::Steam {

// The session's own failure: a kind, a message, the store's code when it gave one, and whether a retry may help.
class SteamOperationException : public Foundation::Error {
public:
    SteamOperationException(ZadEzi::ZadEziFailureKind kind, std::string message, bool retryable,
                            std::optional<std::int32_t> rawCode = std::nullopt)
        : Foundation::Error(std::move(message)), _kind(kind), _retryable(retryable), _rawCode(rawCode) {}
    ZadEzi::ZadEziFailureKind Kind() const noexcept { return _kind; }
    bool Retryable() const noexcept { return _retryable; }
    const std::optional<std::int32_t>& RawCode() const noexcept { return _rawCode; }

private:
    ZadEzi::ZadEziFailureKind _kind;
    bool _retryable;
    std::optional<std::int32_t> _rawCode;
};

// A right the caller does not have (only the host kicks; a kicked player stays out).
class SteamUnauthorizedAccessError : public Foundation::Error {
public:
    explicit SteamUnauthorizedAccessError(std::string message = "Attempted to perform an unauthorized operation.")
        : Foundation::Error(std::move(message)) {}
};

class SteamPlatformNotSupportedError : public Foundation::Error {
public:
    using Foundation::Error::Error;
};

ZadEzi::ZadEziFailureKind ClassifyNativeFailure(std::int32_t resultCode) noexcept;
ZadEzi::ZadEziFailureKind ClassifyJoinFailure(std::int32_t enterResponse) noexcept;

class SteamOnlineSession final : public ZadEzi::IOnlineRoomFacade,
                                 public ZadEzi::IOnlineSessionFacade,
                                 public ZadEzi::IZadEziRoomDirectoryFacade,
                                 public ZadEzi::IZadEziPlayerStatusFacade,
                                 public ZadEzi::IZadEziRoomModerationFacade,
                                 public ZadEzi::IPrioritizedMessageFacade,
                                 public Transport::IWireResponseTiming {
public:
    using CommandLine = std::vector<std::string>;

    // Without a platform interface (these two forms) Start fails: the store is not available on this build.
    explicit SteamOnlineSession(const std::string& productKey);
    explicit SteamOnlineSession(const SteamSessionOptions& options);
    // A missing clock raises ArgumentNullError "clock". The command line is read at Start for a launch
    // through an invitation; none reads the process's own.
    SteamOnlineSession(const SteamSessionOptions& options, std::shared_ptr<ISteamPlatformApi> api,
                       std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock,
                       std::optional<CommandLine> commandLine = std::nullopt);
    ~SteamOnlineSession() override;
    SteamOnlineSession(const SteamOnlineSession&) = delete;
    SteamOnlineSession& operator=(const SteamOnlineSession&) = delete;

    void Start(std::uint32_t appId);
    void ConfigureCompatibility(const std::string& protocolVersion, const std::string& buildVersion,
                                const std::string& contentHash);
    void Shutdown();

    // IOnlineSessionFacade
    ZadEzi::OnlinePlatform Platform() const override { return ZadEzi::OnlinePlatform::Steam; }
    void Pump() override;
    bool TryTakeInvitation(std::string& roomId) override;
    std::string Invite(const std::string& roomId) override;

    // IOnlineRoomFacade
    std::int32_t DroppedNotificationCount() const override { return _droppedNotifications; }
    void Initialize(const ZadEzi::ZadEziRuntimeOptions& options) override;
    ZadEzi::RoomTask<ZadEzi::ZadEziAccountInfo> LoginAsync() override;
    ZadEzi::RoomTask<std::string> ConnectAsync() override;
    ZadEzi::RoomTask<ZadEzi::ZadEziRoomInfo> CreateRoomAsync(const ZadEzi::ZadEziCreateRoomRequest& request) override;
    ZadEzi::RoomTask<ZadEzi::ZadEziRoomInfo> JoinRoomAsync(const ZadEzi::ZadEziJoinRoomRequest& request) override;
    ZadEzi::RoomTask<> LeaveRoomAsync() override;
    ZadEzi::RoomTask<> DisconnectAsync() override;
    ZadEzi::RoomTask<> SendCustomMessageAsync(const std::string& message, ZadEzi::ZadEziRecipientMode mode,
                                              const std::vector<std::string>& receivers) override;
    bool TryDequeueNotification(ZadEzi::ZadEziSdkNotification& notification) override;
    ZadEzi::ZadEziTransportError MapException(std::exception_ptr error,
                                              ZadEzi::ZadEziTransportOperation operation) const override;
    ZadEzi::ZadEziTransportError MapSdkError(std::int32_t rawCode, const std::string& rawMessage,
                                             ZadEzi::ZadEziTransportOperation operation) const override;
    // Ends the room and the queries; the store session keeps running.
    void Dispose() override;

    ZadEzi::RoomTask<ZadEzi::ZadEziRoomPage> GetRoomsAsync(const std::string& roomType, std::int32_t offset,
                                                           std::int32_t limit) override;
    ZadEzi::RoomTask<> UpdatePlayerStatusAsync(std::int32_t status) override;
    ZadEzi::RoomTask<> KickPlayerAsync(const std::string& playerId) override;
    ZadEzi::RoomTask<> SendMessageAsync(const std::string& message, ZadEzi::ZadEziRecipientMode mode,
                                        const std::vector<std::string>& receivers,
                                        Transport::TransportPriority priority) override;
    bool TryGetResponseMilliseconds(std::int32_t& milliseconds, double& ageSeconds) const override;

    std::int32_t SkippedEphemeralTargetCount() const noexcept { return _skippedEphemeralTargets; }
    std::int32_t FailedTargetCount() const noexcept { return _failedTargets; }
    const std::string& LastFaultReason() const noexcept { return _lastFaultReason; }
    bool RequiresServiceRecreation() const noexcept { return _shutdown; }
    bool IsStarted() const noexcept { return _initialized; }
    bool IsRoomActive() const noexcept { return _roomActive; }
    std::uint64_t LobbyId() const noexcept { return _lobby; }

private:
    struct Connection {
        std::uint32_t Handle = 0;
        std::int64_t Generation = 0;
        bool Connected = false;
    };
    struct RoomOperation {
        std::int64_t Id = 0;
        std::int64_t Generation = 0;
        double Started = 0.0;
        std::optional<ZadEzi::ZadEziCreateRoomRequest> Create;
        std::optional<ZadEzi::ZadEziJoinRoomRequest> Join;
        Foundation::Threading::TaskCompletionSource<ZadEzi::ZadEziRoomInfo> Completion;
    };
    struct DirectoryOperation {
        std::int64_t Id = 0;
        double Started = 0.0;
        double FriendDeadline = 0.0;
        std::string Type;
        std::int32_t Offset = 0;
        std::int32_t Limit = 0;
        bool Listed = false;
        std::set<std::uint64_t> Friends;
        std::set<std::uint64_t> Pending;
        std::map<std::uint64_t, ZadEzi::ZadEziRoomListing> Rooms;
        Foundation::Threading::TaskCompletionSource<ZadEzi::ZadEziRoomPage> Completion;
    };
    struct QueuedNotification {
        ZadEzi::ZadEziSdkNotification Notification;
        std::int64_t Bytes = 0;
    };

    double Now() const { return _clock->ElapsedSeconds(); }
    void RequireNotShutdown() const;
    void RequireStarted() const;
    void RequireOwnerThread() const;
    std::int64_t BeginRoomOperation();
    bool IsCompatible(std::uint64_t lobby);
    std::string LobbyText(std::uint64_t lobby, const char* key);

    // Completions, events and connections (steam_online_session_pump.cpp).
    void ApplyCompletion(const SteamApiCompletion& completion);
    void FinishCreate(RoomOperation& operation, std::uint64_t lobby);
    void FinishJoin(RoomOperation& operation, std::uint64_t lobby);
    ZadEzi::ZadEziRoomInfo RoomSnapshot();
    void ApplyEvent(const SteamApiEvent& event);
    void ApplyConnectionChanged(const SteamApiEvent& event);
    void RefreshMembers();
    bool MemberOnline(std::uint64_t member) const;
    void ReceiveMessages();
    void TimeOutRoomOperation();

    // Room state (steam_online_session_room.cpp).
    void CloseRoom();
    void LoseAuthority(std::optional<ZadEzi::ZadEziTransportError> error);
    void FailLease(const ZadEzi::ZadEziTransportError& error);
    void FailLease(const std::string& text);
    void SetTerminalError(const ZadEzi::ZadEziTransportError& error);
    void Notify(ZadEzi::ZadEziSdkNotification notification);
    // Whether the notification fits the queue; queues it when it does (a full queue changes nothing).
    bool TryNotify(ZadEzi::ZadEziSdkNotification& notification);
    ZadEzi::ZadEziSdkNotification MemberNote(ZadEzi::ZadEziSdkNotificationKind kind, std::uint64_t member) const;
    void CloseHandle(std::uint32_t handle);
    void LeaveDeferredLobbies();
    void WriteMemberData(std::int32_t status, const std::string& properties);

    // The lobby directory (steam_lobby_directory.cpp).
    void ApplyDirectoryList(const SteamApiCompletion& completion);
    void ApplyDirectoryData(const SteamApiEvent& event);
    void AddListedRoom(std::uint64_t lobby, bool throughFriend);
    void TryCompleteDirectory(bool force);
    void AdvanceDirectory();
    void DropDirectory(std::optional<std::exception_ptr> failure, bool cancelAtStore);

    SteamSessionOptions _options;
    std::shared_ptr<ISteamPlatformApi> _api;
    std::shared_ptr<Foundation::Scheduling::IMonotonicClock> _clock;
    std::optional<CommandLine> _commandLine;
    bool _initialized = false;
    bool _shutdown = false;
    std::thread::id _ownerThread;
    std::uint32_t _appId = 0;
    std::uint64_t _local = 0;
    std::int32_t _observedNativeDrops = 0;
    std::string _protocol;
    std::string _build;
    std::string _content;
    bool _roomActive = false;
    std::uint64_t _lobby = 0;
    std::uint64_t _authority = 0;
    std::uint32_t _listen = 0;
    std::map<std::uint64_t, ZadEzi::ZadEziPlayerInfo> _members;
    std::map<std::uint64_t, Connection> _connections;
    std::set<std::uint64_t> _banned;
    std::set<std::uint64_t> _deferredLobbyLeaves;
    std::optional<RoomOperation> _roomOperation;
    std::optional<DirectoryOperation> _directory;
    std::int64_t _nextRequestId = 0;
    std::int64_t _generation = 0;
    std::deque<QueuedNotification> _notifications;
    std::int64_t _notificationBytes = 0;
    std::optional<ZadEzi::ZadEziSdkNotification> _terminalNotification;
    ZadEzi::ZadEziInviteInbox _invites;
    std::int32_t _droppedNotifications = 0;
    std::int32_t _skippedEphemeralTargets = 0;
    std::int32_t _failedTargets = 0;
    std::string _lastFaultReason;
};

}  // namespace Quorvane::Pellowick::Networking::Steam
